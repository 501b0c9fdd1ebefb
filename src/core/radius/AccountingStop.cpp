#include "radius/AccountingStop.h"

bool BuildAccountingStop(const CAcctStop& stop, CRadiusPacket* packet, QString* why) {
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (stop.acctSessionId.isEmpty())
        return fail(QStringLiteral("The record has no accounting session id"));
    CRadiusPacket p;
    p.code = RadiusCode::AccountingRequest;
    p.addInteger(RadiusAttr::AcctStatusType, AcctStatusStop);
    p.addText(RadiusAttr::AcctSessionId, stop.acctSessionId);
    if (!stop.user.isEmpty())
        p.addText(RadiusAttr::UserName, stop.user);
    if (!p.addAddress(RadiusAttr::NasIpAddress, stop.nasIp))
        return fail(QStringLiteral("Not an IPv4 NAS-IP-Address: \"%1\"").arg(stop.nasIp));
    if (!stop.framedIp.isEmpty() && !p.addAddress(RadiusAttr::FramedIpAddress, stop.framedIp))
        return fail(QStringLiteral("Not an IPv4 Framed-IP-Address: \"%1\"").arg(stop.framedIp));
    // The record's port column holds the Start's NAS-Port-Id, or its NAS-Port where it had
    // none. The Stop names the port the way the Start did, so that a server that finds the
    // record by a key made of the request's attributes (FreeRADIUS's acct_unique policy:
    // user, session id, NAS address, NAS-Port-Id and NAS-Port) finds this one.
    bool number = false;
    const quint32 port = stop.nasPortId.toUInt(&number);
    if (number)
        p.addInteger(RadiusAttr::NasPort, port);
    else if (!stop.nasPortId.isEmpty())
        p.addText(RadiusAttr::NasPortId, stop.nasPortId);
    p.addInteger(RadiusAttr::AcctTerminateCause, stop.terminateCause);
    const QDateTime when =
        stop.eventTime.isValid() ? stop.eventTime : QDateTime::currentDateTimeUtc();
    p.addInteger(RadiusAttr::EventTimestamp, quint32(when.toSecsSinceEpoch()));
    *packet = p;
    return true;
}

CRadiusResult SendAccountingStop(const CAcctStop& stop, const QString& server,
                                 const QString& secret, int timeoutMs, int retries,
                                 const std::atomic<bool>* cancel) {
    CRadiusResult result;
    QString host;
    int port = 0;
    if (!SplitRadiusServer(server, 1813, &host, &port)) {
        result.text = server.trimmed().isEmpty()
                          ? QStringLiteral("No accounting server is set")
                          : QStringLiteral("Not a server address: \"%1\"").arg(server);
        return result;
    }
    CRadiusPacket packet;
    if (!BuildAccountingStop(stop, &packet, &result.text))
        return result;
    result =
        CRadiusClient::Send(packet, host, port, secret.toUtf8(), false, timeoutMs, retries, cancel);
    if (result.end != CRadiusResult::End::Answered)
        return result;
    if (result.reply.code == RadiusCode::AccountingResponse) {
        result.ok = true;
        result.text = QStringLiteral("Closed");
    } else {
        result.text = QStringLiteral("%1 answered with code %2, not an Accounting-Response")
                          .arg(host)
                          .arg(result.reply.code);
    }
    return result;
}
