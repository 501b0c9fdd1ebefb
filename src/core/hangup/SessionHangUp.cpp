#include "hangup/SessionHangUp.h"

#include "collect/UnitType.h"
#include "hangup/HangUp.h"
#include "hangup/Telnet.h"
#include "snmp/Snmp.h"

int CSessionHangUp::GetUnitType(const QString& host, const CSnmpCredentials& snmp) {
    oid_var item[] = {{".1.3.6.1.2.1.1.1.0", &m_strSysDescr}};
    const bool answered = SnmpGet(item, 1, host, snmp, timeoutMs, retries) == 1;
    m_nUnitType = answered ? UnitMakeFromDescription(m_strSysDescr) : int(MakeNone);
    // As the hang-up command decides: a unit that answered and names no make may be accel-ppp.
    if (answered && m_nUnitType == MakeNone && IsAccelPppUnit(host, snmp, timeoutMs, retries))
        m_nUnitType = MakeAccelPpp;
    return m_nUnitType;
}

int CSessionHangUp::HangUpAscend(const Row& row, const QString& host,
                                 const CSnmpCredentials& snmp) {
    return ::HangUpAscend(row.session, host, snmp, timeoutMs, retries);
}

int CSessionHangUp::HangUpLucent(const Row& row, const QString& host, const CSnmpCredentials&,
                                 const QString& credentials) {
    // A failed connect or login is told; the request itself stays silent.
    QString message;
    const int result = ResetPortMasterPort(host, credentials, row.modem, &message);
    if (!message.isEmpty())
        say(message);
    return result;
}

int CSessionHangUp::HangUpPatton(const Row& row, const QString& host,
                                 const CSnmpCredentials& snmp) {
    return ::HangUpPatton(row.session, host, snmp, timeoutMs, retries);
}

int CSessionHangUp::HangUpVersaNet(const Row& row, const QString& host,
                                   const CSnmpCredentials& snmp) {
    return ::HangUpVersaNet(row.session, host, snmp, timeoutMs, retries);
}

int CSessionHangUp::HangUpCisco(const Row& row, const QString& host, const CSnmpCredentials& snmp) {
    return ::HangUpCisco(row.modem, row.service, host, snmp, timeoutMs, retries, debugLog);
}

int CSessionHangUp::HangUpThreeCom(const Row&, const QString&, const CSnmpCredentials&) {
    return ::HangUpThreeCom();
}

int CSessionHangUp::HangUp(int make, const Row& row, const QString& host,
                           const CSnmpCredentials& snmp, const QString& credentials) {
    switch (make) {
    case MakeAscend:
        return HangUpAscend(row, host, snmp);
    case MakePortMaster:
        return HangUpLucent(row, host, snmp, credentials);
    case MakePatton:
        return HangUpPatton(row, host, snmp);
    case MakeVersaNet:
        return HangUpVersaNet(row, host, snmp);
    case MakeCisco:
        return HangUpCisco(row, host, snmp);
    case MakeThreeCom:
        return HangUpThreeCom(row, host, snmp);
    case MakeAccelPpp:
        return ::HangUpAccelPpp(row.session, row.user, host, snmp, timeoutMs, retries);
    default:
        return 0;
    }
}

int CSessionHangUp::HangUpSession(const Row& row, const QString& host, const CSnmpCredentials& snmp,
                                  const QString& credentials) {
    const int make = GetUnitType(host, snmp);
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
