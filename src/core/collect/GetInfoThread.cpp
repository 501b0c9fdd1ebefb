#include "GetInfoThread.h"

#include "QuorviaDoc.h"
#include "Snmp.h"
#include "UnitType.h"
#include "app/HostParams.h"
#include "app/TextConvert.h"

#include <QHostAddress>
#include <QHostInfo>

#include <ctime>

CGetInfoThread::CGetInfoThread(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent)
    : QObject(parent), m_pHostParams(hostParams), m_pDoc(doc)
{
}

CGetInfoThread::~CGetInfoThread() { joinOrDetach(); }

void CGetInfoThread::sendStatus(const QString& text)
{
    m_strStatus = text;
    Q_EMIT status(text);
}

int CGetInfoThread::threadProc()
{
    m_hStop.store(false);
    m_hKill.store(false);
    if (m_nKind == RunSystemInfo) {
        const CHostParams::Fields hp = m_pHostParams->get();
        if (hp.polledAddress.isEmpty())
            sendStatus(QStringLiteral("Info Aborted. No Host Specified!"));
        else
            m_nUnitType = GetSystemInfo(hp.polledAddress, hp.community, hp.timeout, hp.retries);
    }
    if (!killed())
        Q_EMIT runEnded();
    return 0;
}

int CGetInfoThread::GetSystemInfo(const QString& host, const QString& community,
                                  const QString& timeout, const QString& retries)
{
    sendStatus(QStringLiteral("Retrieving System Information . . ."));
    if (killed())
        return 0;
    oid_var items[5] = {{".1.3.6.1.2.1.1.1.0", &m_strSysDescr},
                        {".1.3.6.1.2.1.1.3.0", &m_strSysUpTime},
                        {".1.3.6.1.2.1.1.4.0", &m_strSysContact},
                        {".1.3.6.1.2.1.1.5.0", &m_strSysName},
                        {".1.3.6.1.2.1.1.6.0", &m_strSysLocation}};
    const bool ok = SnmpGet(items, 5, host, community, DecimalTextToInt(timeout),
                            DecimalTextToInt(retries)) == 1;
    if (ok) {
        m_strStatus = QStringLiteral("System Information Retrieved");
    } else {
        m_strStatus = QStringLiteral("Error Retrieving System Information.");
        m_bUnreachable = 1;
    }
    if (killed())
        return 0;
    sendStatus(m_strStatus);
    if (ok)
        Q_EMIT systemInfoRead({"System Name:", "Contact:", "Location:", "Uptime:", "Description:",
                               "------------"},
                              {m_strSysName, m_strSysContact, m_strSysLocation, m_strSysUpTime,
                               m_strSysDescr, "------------------------"});
    // On a failed read this is the make of the last description read: callers that need to
    // know whether the unit answered look at m_bUnreachable.
    return UnitMakeFromDescription(m_strSysDescr);
}

QString CGetInfoThread::GetTime(int kind)
{
    const char* pattern = nullptr;
    switch (kind) {
    case 0:
        pattern = "%a %b %d %I:%M:%S %p %Y";
        break;
    case 1:
        pattern = "%m/%d/%Y %H:%M:%S";
        break;
    case 2:
        pattern = ".%m.%d.%Y";
        break;
    default:
        return QString();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, pattern, &local);
    return QString::fromLocal8Bit(buf, qsizetype(n));
}

QString CGetInfoThread::ResolveIP(const QString& host)
{
    if (host.isEmpty() || !host.at(0).isLetter())
        return host;
    // Keep a ":port" behind the name.
    QString name = host, port;
    const int colon = int(host.lastIndexOf(':'));
    if (colon > 0) {
        name = host.left(colon);
        port = host.mid(colon);
    }
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString() + port;
    return QStringLiteral("NONE");
}
