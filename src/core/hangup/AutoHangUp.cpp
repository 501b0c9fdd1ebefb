// The automatic hang-up pass: after a group run, the sessions over the limits of the rules
// file are warned, hung up on their units, logged and taken out of the session table.
#include "collect/GetInfoThread.h"

#include "HangUp.h"
#include "HangupConfig.h"
#include "NotifyMail.h"
#include "app/FileTarget.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "collect/QuorviaDoc.h"
#include "collect/UnitType.h"

#include <QFile>

#include <algorithm>

namespace {

// A session's user as the rules see it: lower case, no blanks around it, no realm.
QString ruleUser(const QString& name) {
    const QString u = name.toLower().trimmed();
    const int at = int(u.indexOf('@'));
    return at >= 0 ? u.left(at) : u;
}

QString cell(const QStringList& column, int row) {
    return row >= 0 && row < column.size() ? column.at(row) : QString();
}

} // namespace

int CGetInfoThread::CompareUINT(quint32 a, quint32 b) {
    return a < b ? -1 : (a == b ? 0 : 1);
}

void CGetInfoThread::AdminLog(const QString& text) {
    if (m_nLogSummary != 1)
        return;
    // A log that cannot be written is passed over for this line; the line goes in whole or not
    // at all.
    CFileTarget::append(
        m_strAdminLogFile,
        (GetTime(1) + QStringLiteral(": ") + text + QStringLiteral("\r\n")).toUtf8());
}

int CGetInfoThread::GetUnitType(const QString& host, const QString& community) {
    oid_var item[] = {{".1.3.6.1.2.1.1.1.0", &m_strSysDescr}};
    if (!SnmpGet(item, 1, host, community, settingsTimeoutMs(), settingsRetries()))
        return MakeNone;
    return UnitMakeFromDescription(m_strSysDescr);
}

int CGetInfoThread::DoAutoHangUp() {
    m_strAdminLogFile = Value(Setting::AutoHangupAdminLogFile);
    m_nLogSummary = Value(Setting::AutoHangupLogSummary);
    m_nGraceDisable = Value(Setting::AutoHangupGraceDisable);
    m_nEmailAdmin = Value(Setting::AutoHangupEmailAdmin);
    m_nEmailUser = Value(Setting::AutoHangupEmailUser);
    m_nEmailMultiple = Value(Setting::AutoHangupEmailMultiple);
    // The rules and the matching work on a copy of the columns they read; only the removal
    // of the sessions hung up touches the document's table again.
    if (!withDoc([this](CQuorviaDoc& d) {
            m_passUsers = d.m_csaUsername.toStringList();
            m_passElapsed = d.m_csaElapsed.toStringList();
            m_passAlias = d.m_csaAlias.toStringList();
            m_passAddress = d.m_csaIpAddress.toStringList();
        }))
        return 0;
    if (ParseHangupCfg())
        return 1;
    // A unit whose table was not read whole is left alone: a session missing from it could be
    // a user over the limit, one read twice could be hung up wrongly. Its rows take no part
    // in the matching, not even in the session counts of users on other units.
    for (qsizetype u = 0; u < m_csaIncompleteUnits.size(); ++u) {
        const QString& alias = m_csaIncompleteUnits.at(u);
        for (qsizetype r = 0; r < m_passUsers.size(); ++r)
            if (m_passAlias.value(r) == alias)
                m_passUsers[r].clear();
        const QString line = QStringLiteral("Automatic hang-up skipped for %1: %2")
                                 .arg(alias, m_csaIncompleteTexts.value(u));
        AdminLog(line);
        DebugLog(line);
        sendStatus(line);
    }
    PerformMatch();
    if (!m_cuaHangUp.isEmpty() && !m_bDryRun)
        PerformHangup();
    return 0;
}

int CGetInfoThread::ParseHangupCfg() {
    return CHangupConfig::ParseHangupCfg(CHangupConfig::FilePath(), &m_csaRules, &m_nAllUsers,
                                         [this](const QString& line) { DebugLog(line); });
}

int CGetInfoThread::MatchToConfig(const QString& user) const {
    for (int i = 0; i < m_csaRules.size(); ++i) {
        QString name, sessions, time;
        CHangupConfig::SplitRule(m_csaRules.at(i), &name, &sessions, &time);
        if (name.toLower().trimmed() == user)
            return i;
    }
    return -1;
}

void CGetInfoThread::PerformMatch() {
    m_cuaHangUp.clear();
    m_csaHangUpReason.clear();
    for (int r = 0; r < m_passUsers.size(); ++r) {
        const QString user = ruleUser(m_passUsers.at(r));
        if (m_cuaHangUp.contains(quint32(r)) || user.isEmpty())
            continue;
        int rule = MatchToConfig(user);
        if (rule < 0)
            rule = m_nAllUsers;
        if (rule < 0)
            continue;
        const int t = CompareElapsedTime(r, rule);
        if (t) {
            m_cuaHangUp.append(quint32(r));
            m_csaHangUpReason.append(
                QStringLiteral("time limit of rule \"%1\"").arg(m_csaRules.at(rule)));
        }
        CompareMultipleLogins(r, rule, t);
    }
}

void CGetInfoThread::warnUser(int row, int kind) {
    if (m_bDryRun)
        return;
    const QString user = cell(m_passUsers, row);
    const QString file =
        Value(kind == 1 ? Setting::AutoHangupWarnFile : Setting::AutoHangupWarnMultiple);
    DebugLog(user + (EmailUser(user, file) ? QStringLiteral(" E-mail sent successfully.")
                                           : QStringLiteral(" E-mail unsuccessful.")));
}

int CGetInfoThread::CompareElapsedTime(int row, int rule) {
    QString name, sessions, limit;
    CHangupConfig::SplitRule(m_csaRules.at(rule), &name, &sessions, &limit);
    if (limit == QLatin1String("*"))
        return 0;
    QString elapsed = cell(m_passElapsed, row);
    elapsed.chop(3); // DD:HH:MM:SS compared as DD:HH:MM
    if (elapsed < limit)
        return 0;
    DebugLog(QStringLiteral("Time Violation: ") + cell(m_passAlias, row) + ':' +
             cell(m_passUsers, row) + QStringLiteral(" - ") + elapsed + QStringLiteral(" >= ") +
             limit);
    if (m_nEmailUser)
        warnUser(row, 1);
    return 1;
}

int CGetInfoThread::CompareMultipleLogins(int row, int rule, int timeViolated) {
    const QString own = ruleUser(cell(m_passUsers, row));
    QList<int> sessions = {row};
    QString name, limitText, time;
    CHangupConfig::SplitRule(m_csaRules.at(rule), &name, &limitText, &time);
    if (limitText == QLatin1String("*"))
        return 0;
    const int limit = DecimalTextToInt(limitText);
    // A user's sessions with and without a realm are one user's sessions.
    for (int j = row + 1; j < m_passUsers.size(); ++j)
        if (ruleUser(m_passUsers.at(j)) == own)
            sessions.append(j);
    const int count = int(sessions.size());
    if (count <= limit)
        return 0;
    for (int s : sessions) {
        if (timeViolated && s == row)
            continue;
        const QString who = cell(m_passAlias, s) + ':' + cell(m_passUsers, s) +
                            QStringLiteral(" - ") + QString::number(count) + QStringLiteral(" > ") +
                            limitText;
        if (m_nGraceDisable == 0 && cell(m_passElapsed, s) < QLatin1String("00:00:03:00")) {
            DebugLog(QStringLiteral("Grace Period Enabled: ") + who);
            continue;
        }
        DebugLog(QStringLiteral("MLogin Violation: ") + who);
        if (!m_cuaHangUp.contains(quint32(s))) {
            m_cuaHangUp.append(quint32(s));
            m_csaHangUpReason.append(QStringLiteral("session limit of rule \"%1\" (%2 > %3)")
                                         .arg(m_csaRules.at(rule))
                                         .arg(count)
                                         .arg(limitText));
        }
        if (m_nEmailMultiple)
            warnUser(s, 2);
    }
    return 1;
}

int CGetInfoThread::HangUpSession(int row, const QString& host, const QString& community,
                                  const QString& credentials) {
    m_nUnitType = GetUnitType(host, community);
    // The table may be minutes old and the unit may have given the session number to
    // someone else since: that user is not the one to throw off.
    QString session, user;
    withDoc([&](CQuorviaDoc& d) {
        if (row >= 0 && row < d.rowCount()) {
            session = d.m_csaSession.value(row);
            user = d.m_csaUsername.value(row);
        }
    });
    const QString changed = SessionUserChangedText(m_nUnitType, session, user, host, community,
                                                   settingsTimeoutMs(), settingsRetries());
    if (!changed.isEmpty()) {
        sendStatus(changed);
        DebugLog(changed);
        return 0;
    }
    switch (m_nUnitType) {
    case MakeAscend:
        return HangUpAscend(row, host, community);
    case MakePortMaster:
        return HangUpLucent(row, host, community, credentials);
    case MakePatton:
        return HangUpPatton(row, host, community);
    case MakeVersaNet:
        return HangUpVersaNet(row, host, community);
    case MakeCisco:
        return HangUpCisco(row, host, community);
    case MakeThreeCom:
        return HangUpThreeCom(row, host, community);
    default:
        return 0;
    }
}

void CGetInfoThread::PerformHangup() {
    AdminLog(QStringLiteral("## Start Automatic Hang-up ##"));
    DebugLog(QStringLiteral("*** People To Be Hungup ***"));
    for (quint32 r : m_cuaHangUp)
        DebugLog(QString::number(r) + ';' + cell(m_passUsers, int(r)) + ';' +
                 cell(m_passElapsed, int(r)));

    QStringList polledAlias, polledAddress, polledCommunity, polledPassword;
    QString title;
    if (!withDoc([&](CQuorviaDoc& d) {
            polledAlias = d.m_csaPolledAlias;
            polledAddress = d.m_csaPolledAddress;
            polledCommunity = d.m_csaPolledCommunity;
            polledPassword = d.m_csaPolledPassword;
            title = d.m_strTitle;
        }))
        return;

    QList<quint32> done;
    QStringList summary;
    for (quint32 r : m_cuaHangUp) {
        if (killed())
            return;
        const int row = int(r);
        const QString alias = cell(m_passAlias, row), user = cell(m_passUsers, row);
        const QString details =
            alias + ':' + user + ' ' + cell(m_passElapsed, row) + ' ' + cell(m_passAddress, row);
        // A session whose alias names no polled unit is a failure, never another unit's.
        const int u = int(polledAlias.indexOf(alias));
        const int result = u < 0 ? 0
                                 : HangUpSession(row, polledAddress.at(u), polledCommunity.at(u),
                                                 polledPassword.at(u));
        const QString unitAlias = u >= 0 ? polledAlias.at(u) : alias;
        QString line;
        if (result == 1) {
            done.append(r);
            sendStatus(QStringLiteral("Hang-up: [") + unitAlias + ':' + VisibleText(user) + ']');
            line = details;
        } else {
            sendStatus(QStringLiteral("Hang-up Error: [") + unitAlias + ':' + VisibleText(user) +
                       ']');
            line = QStringLiteral("Hang-up Error: ") + details;
        }
        AdminLog(line);
        DebugLog(line);
        if (m_nEmailAdmin)
            summary.append(line);
    }

    // Rows go from the bottom up in effect: each earlier removal moves the later rows up.
    std::sort(done.begin(), done.end(), [](quint32 a, quint32 b) { return CompareUINT(a, b) < 0; });
    if (!withDoc([&](CQuorviaDoc& d) {
            for (int i = 0; i < done.size(); ++i) {
                const int at = qMax(0, int(done.at(i)) - i);
                for (int c = 0; c < CSessionTable::kTextColumns; ++c)
                    if (at < d.textColumn(c).size())
                        d.textColumn(c).removeAt(at);
                if (at < d.m_cuaElapsedHours.size())
                    d.m_cuaElapsedHours.removeAt(at);
            }
        }))
        return;
    AdminLog(QStringLiteral("## End Automatic Hang-up ##"));
    sendStatus(QStringLiteral("Automatic Hang-up Completed!"));
    if (m_nEmailAdmin && !summary.isEmpty()) {
        QString status;
        MailHangupSummary(title, summary, &status);
        sendStatus(status);
        AdminLog(status);
    }
    if (!withDoc([](CQuorviaDoc& d) { d.FreeDataArrays(); }))
        return;
    m_cuaHangUp.clear();
    Q_EMIT completion(false);
}
