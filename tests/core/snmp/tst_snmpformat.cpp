// Value formatting and request building, without a network.
#include "app/TextConvert.h"
#include "snmp/Snmp.h"

#include <QtTest>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {
// One binding of the given type and raw value, formatted.
QString format(u_char type, const void* value, size_t len) {
    // Each call of this helper initializes again, so a single test may go through here a dozen
    // times; the library has to be ready before a binding is built.
    SnmpInitialize();
    const oid name[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    // The add call appends to the list it is given, so a null head makes the new binding the whole
    // list, which the free below then releases.
    netsnmp_variable_list* v = nullptr;
    // The 9 counts the name's sub-identifiers, not bytes, and must match the array above; len is
    // in bytes. The library stores its own copy of the value.
    snmp_varlist_add_variable(&v, name, 9, type, value, len);
    // A marker rather than an empty string, so a formatter that writes nothing cannot pass where
    // the expected text is empty.
    QString out = "unchanged";
    SnmpPrettyPrint(out, v);
    snmp_free_varbind(v);
    return out;
}
// The value travels as a long because the library keeps integers in one; numbers above 2147483647,
// as used below, need a 64-bit long.
QString formatInt(u_char type, long value) {
    return format(type, &value, sizeof value);
}
} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so a new case
// in those tables needs no new code.
class TestSnmpFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void types() {
        QCOMPARE(formatInt(ASN_INTEGER, 42), QString("42"));
        // Integers are shown as unsigned 32-bit numbers: -1 becomes 2^32 - 1.
        QCOMPARE(formatInt(ASN_INTEGER, -1), QString("4294967295"));
        QCOMPARE(formatInt(ASN_COUNTER, 4000000000L), QString("4000000000"));
        QCOMPARE(formatInt(ASN_GAUGE, 28800), QString("28800"));
        QCOMPARE(format(ASN_OCTET_STR, "Max 4048", 8), QString("Max 4048"));
        // Exactly the value's length: embedded NUL and high bytes stay.
        QCOMPARE(format(ASN_OCTET_STR, "a\0\xE9", 3), QString::fromLatin1("a\0\xE9", 3));
        QCOMPARE(format(ASN_OCTET_STR, "", 0), QString(""));
        // A display string's 255 bytes come whole; past them the text is cut and marked.
        const QByteArray full(255, 'x'), longer = full + "yz";
        QCOMPARE(format(ASN_OCTET_STR, full.constData(), 255), QString(full));
        // 257 bytes go in: the first 255 are kept, the "yz" is dropped and the mark is added after
        // them.
        QCOMPARE(format(ASN_OCTET_STR, longer.constData(), 257), QString(full) + "[cut]");
        QCOMPARE(format(ASN_NULL, nullptr, 0), QString("<null>"));
        const oid id[] = {1, 3, 6, 1, 4, 1, 529, 1, 4294967295u};
        // The length is the array's size in bytes, not its number of arcs. The last arc is the
        // largest 32-bit value and must not turn negative.
        QCOMPARE(format(ASN_OBJECT_ID, id, sizeof id), QString(".1.3.6.1.4.1.529.1.4294967295"));
        const u_char ip[] = {192, 168, 1, 5};
        // Every octet is padded to three digits, so 1 becomes 001.
        QCOMPARE(format(ASN_IPADDRESS, ip, 4), QString("192.168.001.005"));
        const u_char ip2[] = {10, 0, 1, 5};
        QCOMPARE(format(ASN_IPADDRESS, ip2, 4), QString("010.000.001.005"));
        QCOMPARE(format(ASN_OPAQUE, "\x01\x02", 2), QString("---?~--"));
        const long long big = 5;
        QCOMPARE(format(ASN_COUNTER64, &big, sizeof big), QString("<undefined>"));
    }

    // Ticks are hundredths of a second: 360000 / 100 = 3600 s, one hour.
    void timeTicks_data() {
        QTest::addColumn<qulonglong>("ticks");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0ull << "0:00:00";
        QTest::newRow("hour") << 360000ull << "1:00:00";
        // 86399.99 s: the fraction is dropped, not rounded up into the next day.
        QTest::newRow("last of day") << 8639999ull << "23:59:59";
        QTest::newRow("one day") << 8640000ull << "1 day, 0:00:00";
        QTest::newRow("day and hour") << 9000000ull << "1 day, 1:00:00";
        QTest::newRow("two days") << 17280000ull << "2 days, 0:00:00";
        // The 32-bit maximum is 42949672 s, which is 497 days (42940800 s) and 8872 s, or 2:27:52.
        QTest::newRow("largest") << 4294967295ull << "497 days, 2:27:52";
    }
    void timeTicks() {
        QFETCH(qulonglong, ticks);
        QFETCH(QString, text);
        // The same ticks go through a binding and straight to the text function, so the two ways
        // cannot drift apart.
        QCOMPARE(formatInt(ASN_TIMETICKS, long(ticks)), text);
        QCOMPARE(SnmpTimeTicksText(ticks), text);
    }

    void bindingLists() {
        CVarBindList list;
        QCOMPARE(AddVariableBindingList(list, ".1.3.6.1.2.1.1.1.0"), 1);
        // The first argument picks the type: 1 builds an INTEGER from the leading digits, so "12x"
        // gives 12, and 0 builds an octet string.
        QCOMPARE(AddVariableBindingListSet(1, list, ".1.3.6.1.4.1.529.12.3.1.4.7", "12x"), 1);
        QCOMPARE(AddVariableBindingListSet(0, list, ".1.3.6.1.4.1.307.1", "res"), 1);
        QCOMPARE(AddVariableBindingListSet(1, list, ".1.3.6.1.4.1.307.2", "abc"), 1);
        QCOMPARE(list.size(), 4);
        // Bindings come out in the order they were added, so this walk meets the four above one by
        // one.
        const variable_list* v = list.head();
        QCOMPARE(int(v->type), ASN_NULL);
        v = v->next_variable;
        QCOMPARE(int(v->type), ASN_INTEGER);
        QCOMPARE(*v->val.integer, 12L);
        v = v->next_variable;
        QCOMPARE(int(v->type), ASN_OCTET_STR);
        // Compared by the stored length, since an octet string need not end in a NUL.
        QCOMPARE(QByteArray(reinterpret_cast<char*>(v->val.string), int(v->val_len)),
                 QByteArray("res"));
        QCOMPARE(*v->next_variable->val.integer, 0L); // not a number gives 0

        // Identifiers are numeric text with a leading dot.
        for (const char* bad : {"1.3.6.1", ".1.3.x", "", ".1", ".1..3", ".1.3.4294967296"})
            QCOMPARE(AddVariableBindingList(list, bad), 0);
        // A refused identifier returns 0 and adds nothing, so the four earlier bindings are still
        // all there is.
        QCOMPARE(list.size(), 4);
    }

    // A host without a port gets 161, the standard SNMP port. An empty peer means the text was
    // refused, as with 70000, which is above 65535.
    void peerNames_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("peer");
        QTest::newRow("address") << "10.0.0.1"
                                 << "udp:10.0.0.1:161";
        QTest::newRow("address port") << "127.0.0.1:16100"
                                      << "udp:127.0.0.1:16100";
        QTest::newRow("name") << "max1.example.net"
                              << "udp:max1.example.net:161";
        QTest::newRow("name port") << "localhost:1161"
                                   << "udp:localhost:1161";
        QTest::newRow("bad port") << "10.0.0.1:70000"
                                  << "";
        QTest::newRow("no port") << "10.0.0.1:"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void peerNames() {
        QFETCH(QString, host);
        QFETCH(QString, peer);
        QCOMPARE(SnmpPeerName(host), peer);
    }

    // Leading blanks are skipped and reading stops at the first character that is not a digit;
    // text without a number gives 0, so 0 alone does not tell "abc" from "0".
    void decimalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "3000" << 3000;
        QTest::newRow("blanks") << "  5" << 5;
        QTest::newRow("trailing") << "12abc" << 12;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("word") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void decimalText() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(DecimalTextToInt(text), value);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestSnmpFormat)
#include "tst_snmpformat.moc"
