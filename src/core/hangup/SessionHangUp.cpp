#include "hangup/SessionHangUp.h"

#include "collect/Makes.h"
#include "radius/DynAuth.h"

UnitMake CSessionHangUp::GetUnitType(const QString& host, const CSnmpCredentials& snmp) {
    // As the hang-up command decides: a unit that answered and names no make may be accel-ppp.
    const UnitMake make =
        ReadUnitMake(host, snmp, timeoutMs, retries, {&m_strSysDescr}, MakeRule::LastWord);
    m_nUnitType = make;
    return make;
}

int CSessionHangUp::HangUpAscend(const Row& row, const QString& host,
                                 const CSnmpCredentials& snmp) {
    return HangUp(MakeAscend, row, host, snmp, QString());
}

int CSessionHangUp::HangUpPortMaster(const Row& row, const QString& host,
                                     const CSnmpCredentials& snmp, const QString& credentials) {
    return HangUp(MakePortMaster, row, host, snmp, credentials);
}

int CSessionHangUp::HangUpPatton(const Row& row, const QString& host,
                                 const CSnmpCredentials& snmp) {
    return HangUp(MakePatton, row, host, snmp, QString());
}

int CSessionHangUp::HangUpVersaNet(const Row& row, const QString& host,
                                   const CSnmpCredentials& snmp) {
    return HangUp(MakeVersaNet, row, host, snmp, QString());
}

int CSessionHangUp::HangUpCisco(const Row& row, const QString& host, const CSnmpCredentials& snmp) {
    return HangUp(MakeCisco, row, host, snmp, QString());
}

int CSessionHangUp::HangUpThreeCom(const Row& row, const QString& host,
                                   const CSnmpCredentials& snmp) {
    return HangUp(MakeThreeCom, row, host, snmp, QString());
}

int CSessionHangUp::HangUp(UnitMake make, const Row& row, const QString& host,
                           const CSnmpCredentials& snmp, const QString& credentials) {
    const CMakeDescription& d = MakeDescription(make);
    if (!d.hangUp)
        return 0;
    CHangUpRequest request;
    request.user = row.user;
    request.session = row.session;
    request.modem = row.modem;
    request.service = row.service;
    request.host = host;
    request.snmp = snmp;
    request.password = credentials;
    request.timeoutMs = timeoutMs;
    request.retries = retries;
    request.debugLog = debugLog;
    const CHangUpResult result = d.hangUp(request);
    // A PortMaster console that could not be reached or refused the login is told; the
    // request itself stays silent.
    if (!result.reason.isEmpty())
        say(result.reason);
    return result.done() ? 1 : 0;
}

int CSessionHangUp::HangUpSession(const Row& row, const QString& host, const CSnmpCredentials& snmp,
                                  const QString& credentials) {
    const UnitMake make = GetUnitType(host, snmp);
    // The table may be minutes old and the unit may have given the session number to
    // someone else since: that user is not the one to throw off.
    const QString changed =
        SessionUserChangedText(make, row.session, row.user, host, snmp, timeoutMs, retries);
    if (!changed.isEmpty()) {
        say(changed);
        if (debugLog)
            debugLog(changed);
        return 0;
    }
    return HangUp(make, row, host, snmp, credentials);
}

int CSessionHangUp::HangUpSession(const Row& row, const QString& host, const CSnmpCredentials& snmp,
                                  const QString& credentials, const CRadiusUnit& radius) {
    if (!radius.disconnect)
        return HangUpSession(row, host, snmp, credentials);
    m_strDynAuthError.clear();
    // The NAS itself checks the user name against the session the request names, so no
    // re-read of the session's user is needed here.
    const UnitMake make = GetUnitType(host, snmp);
    const CDynAuthSession session =
        CDynAuth::RowSession(make, row.user, row.session, row.ip, host, radius);
    const CRadiusResult result = CDynAuth::Disconnect(session, host, radius, cancel);
    if (debugLog)
        debugLog(QStringLiteral("Disconnect-Request %1 [%2] %3: %4")
                     .arg(host, row.user, session.acctSessionId, result.text));
    if (result.ok)
        return 1;
    m_strDynAuthError = result.text;
    say(result.text);
    return 0;
}
