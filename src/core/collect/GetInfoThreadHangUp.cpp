// The worker's side of the hang-up operations: it takes the session's texts from the
// document's table and hands them to the requests shared with the hang-up command.
#include "GetInfoThread.h"
#include "QuorviaDoc.h"
#include "app/AppPaths.h"
#include "app/FileTarget.h"
#include "app/SettingsStore.h"
#include "hangup/HangUp.h"
#include "hangup/Telnet.h"

#include <QDir>
#include <QFile>

bool CGetInfoThread::hangUpTexts(int row, QString* session, QString* modem, QString* service) {
    bool inTable = false;
    const auto cell = [row](const CTextColumn& column) {
        return row < column.size() ? column.at(row) : QString();
    };
    // Only copies are taken here: no request goes out while the table is held.
    const bool alive = withDoc([&](CQuorviaDoc& d) {
        if (row < 0 || row >= d.rowCount())
            return;
        inTable = true;
        *session = cell(d.m_csaSession);
        *modem = cell(d.m_csaModem);
        *service = cell(d.m_csaService);
    });
    return alive && inTable;
}

int CGetInfoThread::HangUpAscend(int row, const QString& host, const QString& community) {
    QString session, modem, service;
    if (!hangUpTexts(row, &session, &modem, &service))
        return 0;
    return ::HangUpAscend(session, host, community, settingsTimeoutMs(), settingsRetries());
}

int CGetInfoThread::HangUpLucent(int row, const QString& host, const QString&,
                                 const QString& credentials) {
    QString session, modem, service;
    if (!hangUpTexts(row, &session, &modem, &service))
        return 0;
    // The port name is the session's modem text; a failed connect or login is reported.
    QString message;
    const int result = ResetPortMasterPort(host, credentials, modem, &message);
    if (!message.isEmpty())
        sendStatus(message);
    return result;
}

int CGetInfoThread::HangUpPatton(int row, const QString& host, const QString& community) {
    QString session, modem, service;
    if (!hangUpTexts(row, &session, &modem, &service))
        return 0;
    return ::HangUpPatton(session, host, community, settingsTimeoutMs(), settingsRetries());
}

int CGetInfoThread::HangUpVersaNet(int row, const QString& host, const QString& community) {
    QString session, modem, service;
    if (!hangUpTexts(row, &session, &modem, &service))
        return 0;
    return ::HangUpVersaNet(session, host, community, settingsTimeoutMs(), settingsRetries());
}

int CGetInfoThread::HangUpCisco(int row, const QString& host, const QString& community) {
    QString session, modem, service;
    if (!hangUpTexts(row, &session, &modem, &service))
        return 0;
    return ::HangUpCisco(modem, service, host, community, settingsTimeoutMs(), settingsRetries(),
                         [this](const QString& line) { DebugLog(line); });
}

int CGetInfoThread::HangUpThreeCom(int, const QString&, const QString&) {
    return ::HangUpThreeCom();
}

void CGetInfoThread::DebugLog(const QString& text) {
    if (Value(Setting::AutoHangupLogDebug) == 0)
        return;
    // A log that cannot be written is passed over for this line.
    CFileTarget::append(
        QDir(CurrentPath()).filePath(QStringLiteral("AHErr.log")),
        (GetTime(1) + QStringLiteral(": ") + text + QStringLiteral("\r\n")).toUtf8());
}
