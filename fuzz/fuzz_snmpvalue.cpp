// What the collectors make of a unit's values: the formatting of every value type, the
// identifiers as text, and the decoding helpers that turn values into cells.
#include "FuzzInput.h"
#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "collect/UnitType.h"
#include "document/TimeText.h"
#include "snmp/Snmp.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <vector>

namespace {
// A first byte with its high bit set: the rest is a response PDU as it comes off the wire,
// parsed by the library, and every binding it yields is formatted.
void parsedResponse(const uint8_t* data, size_t size) {
    SnmpInitialize();
    std::vector<u_char> wire(data, data + size);
    size_t length = wire.size();
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
    pdu->version = SNMP_VERSION_1;
    if (snmp_pdu_parse(pdu, wire.data(), &length) == 0)
        for (const netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
            QString text;
            SnmpPrettyPrint(text, v);
            VisibleText(text);
        }
    snmp_free_pdu(pdu);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    if (data[0] & 0x80) {
        parsedResponse(data + 1, size - 1);
        return 0;
    }
    static const u_char kTypes[] = {ASN_INTEGER,   ASN_OCTET_STR, ASN_NULL,  ASN_OBJECT_ID,
                                    ASN_IPADDRESS, ASN_COUNTER,   ASN_GAUGE, ASN_TIMETICKS,
                                    ASN_OPAQUE,    ASN_COUNTER64, 0x47};
    const u_char type = kTypes[data[0] % sizeof kTypes];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // A binding as the library hands it over after parsing a response.
    netsnmp_variable_list var{};
    const oid name[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    snmp_set_var_objid(&var, name, sizeof name / sizeof name[0]);
    QString text;
    if (snmp_set_var_typed_value(&var, type, rest.constData(), size_t(rest.size())) == 0) {
        SnmpPrettyPrint(text, &var);
        VisibleText(text);
    }
    snmp_reset_var_buffers(&var);

    // Identifiers and cells as the collectors build and read them.
    const QString asText = QString::fromLatin1(rest);
    CVarBindList list;
    AddVariableBindingList(list, asText);
    AddVariableBindingListSet(1, list, asText, asText);
    SnmpPeerName(asText);
    quint32 hours = 0;
    NormaliseTicksText(asText, &hours);
    DecimalTextToInt(asText);
    CodeName(asText, {"None", "PPP", "SLIP"}, "Other");
    TextAfterMarker(asText, QStringLiteral("Version"));
    UnitMakeFromDescription(asText);
    return 0;
}
