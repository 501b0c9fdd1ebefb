/*
 * Ends a session on a NAS with a RADIUS Disconnect-Request and puts the outcome into words.
 * RowSession turns the texts of a listed row into the names of a session, BuildRequest writes
 * those the unit is set to send into a packet, and Disconnect sends it and reads the reply. When
 * BuildRequest refuses, Disconnect returns its reason before anything is sent.
 */
#include "radius/DynAuth.h"

#include "app/SettingsStore.h"

namespace {

struct Cause {
    quint32 number;
    const char* words;
};

// RFC 5176's Error-Cause values.
constexpr Cause Causes[] = {
    {201, "Residual Session Context Removed"},
    {202, "Invalid EAP Packet (Ignored)"},
    {401, "Unsupported Attribute"},
    {402, "Missing Attribute"},
    {403, "NAS Identification Mismatch"},
    {404, "Invalid Request"},
    {405, "Unsupported Service"},
    {406, "Unsupported Extension"},
    {407, "Invalid Attribute Value"},
    {501, "Administratively Prohibited"},
    {502, "Request Not Routable (Proxy)"},
    {503, "Session Context Not Found"},
    {504, "Session Context Not Removable"},
    {505, "Other Proxy Processing Error"},
    {506, "Resources Unavailable"},
    {507, "Request Initiated"},
    {508, "Multiple Session Selection Unsupported"},
};

// The whole name must match but its case does not matter: "user-name" in the unit's list selects
// User-Name.
bool Chosen(const CRadiusUnit& unit, const char* name) {
    return unit.attributes.contains(QLatin1String(name), Qt::CaseInsensitive);
}

// The host part of a unit's address text "host[:port]".
QString HostPart(const QString& address) {
    QString host;
    int port = 0;
    // The 1 only fills the default port argument, as the port is dropped here. Text that cannot be
    // split is returned trimmed.
    return SplitRadiusServer(address, 1, &host, &port) ? host : address.trimmed();
}

} // namespace

CDynAuthSession CDynAuth::RowSession(UnitMake make, const QString& user, const QString& session,
                                     const QString& ip, const QString& unitAddress,
                                     const CRadiusUnit& unit) {
    CDynAuthSession s;
    s.user = user.trimmed();
    // For other makes the id stays empty, so BuildRequest can name their sessions only by address.
    if (make == MakeAccelPpp && session.trimmed() != QLatin1String("N/A"))
        s.acctSessionId = session.trimmed();
    // Units list addresses zero-padded ("010.064.000.011").
    s.framedIp = RadiusIPv4Text(ip);
    s.nasIp = unit.nasIp;
    // The unit's address is resolved only when no NAS-IP is configured. If that gives no IPv4
    // address, nasIp stays empty and BuildRequest leaves the attribute out instead of refusing.
    if (s.nasIp.isEmpty()) {
        const QHostAddress nas = CRadiusClient::Resolve(HostPart(unitAddress));
        if (nas.protocol() == QAbstractSocket::IPv4Protocol)
            s.nasIp = nas.toString();
    }
    return s;
}

CRadiusResult CDynAuth::Disconnect(const CDynAuthSession& session, const QString& host,
                                   const CRadiusUnit& unit, const std::atomic<bool>* cancel) {
    return Disconnect(session, host, unit, Value(Setting::AcctTimeout), Value(Setting::AcctRetries),
                      cancel);
}

QString CDynAuth::ErrorCauseText(quint32 cause) {
    for (const Cause& c : Causes)
        if (c.number == cause)
            return QStringLiteral("%1 (%2)").arg(QLatin1String(c.words)).arg(cause);
    return QStringLiteral("Error-Cause %1").arg(cause);
}

bool CDynAuth::BuildRequest(const CDynAuthSession& session, const CRadiusUnit& unit,
                            CRadiusPacket* packet, QString* why) {
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    CRadiusPacket p;
    p.code = RadiusCode::DisconnectRequest;
    // What names this one session: its accounting session id or its address. The user name
    // only narrows it; alone it would end all of the user's sessions.
    bool named = false;
    if (Chosen(unit, "User-Name") && !session.user.trimmed().isEmpty())
        p.addText(RadiusAttr::UserName, session.user.trimmed());
    if (Chosen(unit, "Acct-Session-Id") && !session.acctSessionId.trimmed().isEmpty()) {
        p.addText(RadiusAttr::AcctSessionId, session.acctSessionId.trimmed());
        named = true;
    }
    if (Chosen(unit, "Framed-IP-Address") && !session.framedIp.trimmed().isEmpty() &&
        session.framedIp.trimmed() != QLatin1String("N/A")) {
        // Text that is no address stops the request even if the session id has already named the
        // session. An empty text or "N/A" is merely skipped by the condition above.
        const std::optional<quint32> framed = RadiusIPv4(session.framedIp);
        if (!framed)
            return fail(QStringLiteral("Not an IPv4 address for the session: \"%1\"")
                            .arg(session.framedIp));
        // 0.0.0.0 is how units list a session without an address: it names none.
        if (*framed != 0) {
            p.addInteger(RadiusAttr::FramedIpAddress, *framed);
            named = true;
        }
    }
    if (Chosen(unit, "NAS-IP-Address") && !session.nasIp.trimmed().isEmpty() &&
        !p.addAddress(RadiusAttr::NasIpAddress, session.nasIp))
        return fail(QStringLiteral("Not an IPv4 NAS-IP-Address: \"%1\"").arg(session.nasIp));
    if (!named)
        return fail(QStringLiteral("Disconnect-Request not sent: nothing but the user name would "
                                   "name the session (send its Acct-Session-Id or "
                                   "Framed-IP-Address)"));
    *packet = p;
    return true;
}

CRadiusResult CDynAuth::Disconnect(const CDynAuthSession& session, const QString& host,
                                   const CRadiusUnit& unit, int timeoutMs, int retries,
                                   const std::atomic<bool>* cancel) {
    CRadiusResult result;
    CRadiusPacket packet;
    // The reason for a refusal goes straight into result.text, and the caller gets it with the
    // result's other fields at their defaults.
    if (!BuildRequest(session, unit, &packet, &result.text))
        return result;
    const QString nas = HostPart(host);
    result = CRadiusClient::Send(packet, nas, unit.port, unit.secret.toUtf8(), true, timeoutMs,
                                 retries, cancel);
    // Only an answer is examined further. A missing reply gets a text that names the NAS, and any
    // other end keeps the result as Send returned it.
    switch (result.end) {
    case CRadiusResult::End::Answered:
        break;
    case CRadiusResult::End::NoReply:
        result.text = CRadiusClient::NoReplyText(nas, QStringLiteral("NAS"));
        return result;
    default:
        return result;
    }
    // The reply code decides the outcome: this function sets ok only for an ACK, while a NAK or an
    // unexpected code just gets a text.
    if (result.reply.code == RadiusCode::DisconnectAck) {
        result.ok = true;
        result.text = QStringLiteral("Hung up");
    } else if (result.reply.code == RadiusCode::DisconnectNak) {
        const std::optional<quint32> cause = result.reply.integer(RadiusAttr::ErrorCause);
        // An errorCause of 0 stands for a NAK that carried no Error-Cause; the text then says so.
        result.errorCause = cause.value_or(0);
        result.text = cause ? ErrorCauseText(*cause)
                            : QStringLiteral("Disconnect-NAK without an Error-Cause");
    } else {
        result.text = QStringLiteral("%1 answered with code %2, not a Disconnect-ACK or -NAK")
                          .arg(nas)
                          .arg(result.reply.code);
    }
    return result;
}
