// The automatic hang-up pass: after a group run, the sessions over the limits of the rules
// file are warned, hung up on their units, logged and taken out of the session table.
#include "hangup/AutoHangUpPass.h"
#include "app/LocalTime.h"

#include "app/AppPaths.h"
#include "app/FileTarget.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "document/SessionTable.h"
#include "hangup/HangupConfig.h"
#include "hangup/NotifyMail.h"

#include <QDir>

#include <algorithm>

namespace {

// A session's user as the rules see it: lower case, no blanks around it, no realm.
QString ruleUser(const QString& name) {
    const QString u = name.toLower().trimmed();
    const int at = int(u.indexOf('@'));
    return at >= 0 ? u.left(at) : u;
}

// The copied columns need not be equally long, so a row outside a column reads as empty text
// instead of running past its end.
QString cell(const QStringList& column, int row) {
    return row >= 0 && row < column.size() ? column.at(row) : QString();
}

// A copy of a column as texts, whatever holds them in the table.
template <typename Column> QStringList texts(const Column& column) {
    QStringList out;
    out.reserve(column.size());
    for (qsizetype i = 0; i < column.size(); ++i)
        out.append(column.at(i));
    return out;
}

} // namespace

// The values are copied once, so a setting changed during a pass does not reach that pass.
// DebugLogNow is the exception and asks the store at each call.
CAutoHangUpPass::Settings CAutoHangUpPass::Settings::Read(int timeoutMs, int retries) {
    Settings s;
    s.adminLogFile = Value(Setting::AutoHangupAdminLogFile);
    s.logSummary = Value(Setting::AutoHangupLogSummary);
    s.logDebug = Value(Setting::AutoHangupLogDebug);
    s.graceDisable = Value(Setting::AutoHangupGraceDisable);
    s.emailAdmin = Value(Setting::AutoHangupEmailAdmin);
    s.emailUser = Value(Setting::AutoHangupEmailUser);
    s.emailMultiple = Value(Setting::AutoHangupEmailMultiple);
    s.warnFile = Value(Setting::AutoHangupWarnFile);
    s.warnMultiple = Value(Setting::AutoHangupWarnMultiple);
    s.timeoutMs = timeoutMs;
    s.retries = retries;
    return s;
}

CAutoHangUpPass::CAutoHangUpPass(TableAccess table, const Settings& settings)
    : m_table(std::move(table)), m_settings(settings) {}

// The accessor keeps a reference to the table, so the table must outlive the pass. It always
// reports success, which means the branches for a table that is gone are not taken here.
CAutoHangUpPass::CAutoHangUpPass(CSessionTable& table, const Settings& settings)
    : CAutoHangUpPass(
          [&table](const std::function<void(CSessionTable&)>& f) {
              f(table);
              return true;
          },
          settings) {}

// The values are compared, not subtracted, because an unsigned difference wraps: 1 - 2 would come
// out as a huge positive number.
int CAutoHangUpPass::CompareUINT(quint32 a, quint32 b) {
    return a < b ? -1 : (a == b ? 0 : 1);
}

void CAutoHangUpPass::appendLine(const QString& file, const QString& text) {
    // A log that cannot be written is passed over for this line; the line goes in whole or not
    // at all.
    CFileTarget::append(
        file, (GetTime(1) + QStringLiteral(": ") + text + QStringLiteral("\r\n")).toUtf8());
}

// Only the value 1 turns this log on, while DebugLog accepts any value but 0.
void CAutoHangUpPass::AdminLog(const QString& text) {
    if (m_settings.logSummary == 1)
        appendLine(m_settings.adminLogFile, text);
}

void CAutoHangUpPass::DebugLog(const QString& text) {
    if (m_settings.logDebug != 0)
        appendLine(QDir(CurrentPath()).filePath(QStringLiteral("AHErr.log")), text);
}

void CAutoHangUpPass::DebugLogNow(const QString& text) {
    if (Value(Setting::AutoHangupLogDebug) != 0)
        appendLine(QDir(CurrentPath()).filePath(QStringLiteral("AHErr.log")), text);
}

// Runs the steps in their fixed order: copy the columns, read the rules, blank the rows of
// incomplete units, match, then hang up. A table already gone gives 0 like a finished pass; only
// unusable rules give 1.
int CAutoHangUpPass::DoAutoHangUp() {
    // The earlier results go before the first step that can return early, so findings() after such
    // a return shows nothing from a previous pass.
    m_cuaHangUp.clear();
    m_csaHangUpReason.clear();
    m_done.clear();
    // The rules and the matching work on a copy of the columns they read; only the removal
    // of the sessions hung up touches the table again.
    if (!m_table([this](CSessionTable& t) {
            m_passUsers = texts(t.m_csaUsername);
            m_passElapsed = texts(t.m_csaElapsed);
            m_passAlias = texts(t.m_csaAlias);
            m_passAddress = texts(t.m_csaIpAddress);
        }))
        return 0;
    if (ParseHangupCfg())
        return 1;
    // A unit whose table was not read whole is left alone: a session missing from it could be
    // a user over the limit, one read twice could be hung up wrongly. Its rows take no part
    // in the matching, not even in the session counts of users on other units.
    for (qsizetype u = 0; u < incompleteUnits.size(); ++u) {
        const QString& alias = incompleteUnits.at(u);
        // Only the user name is blanked and the row itself stays, because m_cuaHangUp stores row
        // numbers that PerformHangup later uses on the real table. Dropping a row here would shift
        // every number after it.
        for (qsizetype r = 0; r < m_passUsers.size(); ++r)
            if (m_passAlias.value(r) == alias)
                m_passUsers[r].clear();
        const QString line = QStringLiteral("Automatic hang-up skipped for %1: %2")
                                 .arg(alias, incompleteTexts.value(u));
        AdminLog(line);
        DebugLog(line);
        say(line);
    }
    PerformMatch();
    // A dry run stops here with m_cuaHangUp and its reasons filled, which is all that findings()
    // needs.
    if (!m_cuaHangUp.isEmpty() && !dryRun)
        PerformHangup();
    return 0;
}

int CAutoHangUpPass::ParseHangupCfg() {
    return CHangupConfig::ParseHangupCfg(CHangupConfig::FilePath(), &m_rules, &m_nAllUsers,
                                         [this](const QString& line) { DebugLog(line); });
}

// Expects the user as ruleUser gives it, since the comparison is exact. When several rules name
// the same user, the first in the list wins; -1 means none does.
int CAutoHangUpPass::MatchToConfig(const QString& user) const {
    for (int i = 0; i < m_rules.size(); ++i)
        if (m_rules.at(i).matchUser == user)
            return i;
    return -1;
}

// Fills m_cuaHangUp and m_csaHangUpReason in step: entry i of one belongs to entry i of the other,
// and findings() relies on that. Both must be appended to together.
void CAutoHangUpPass::PerformMatch() {
    m_cuaHangUp.clear();
    m_csaHangUpReason.clear();
    for (int r = 0; r < m_passUsers.size(); ++r) {
        const QString user = ruleUser(m_passUsers.at(r));
        // CompareMultipleLogins may already have listed this row while an earlier session of the
        // same user was checked. Skipping it keeps the row from being listed twice; the reason
        // found first stands.
        if (m_cuaHangUp.contains(quint32(r)) || user.isEmpty())
            continue;
        // A rule of the user's own replaces the rule for all users completely; the two are not
        // combined. Without either, the index stays negative and the session is left alone.
        int rule = MatchToConfig(user);
        if (rule < 0)
            rule = m_nAllUsers;
        if (rule < 0)
            continue;
        const int t = CompareElapsedTime(r, rule);
        if (t) {
            m_cuaHangUp.append(quint32(r));
            m_csaHangUpReason.append(
                QStringLiteral("time limit of rule \"%1\"").arg(m_rules.at(rule).text));
        }
        // The time result goes along so that a row just listed for its time is not listed again,
        // though it still counts as one of the user's sessions.
        CompareMultipleLogins(r, rule, t);
    }
}

// The name goes to the mail as the table has it, with its realm. A failed mail is only logged and
// does not stop the hang-up.
void CAutoHangUpPass::warnUser(int row, int kind) {
    if (dryRun)
        return;
    const QString user = cell(m_passUsers, row);
    const QString file = kind == 1 ? m_settings.warnFile : m_settings.warnMultiple;
    DebugLog(user + (EmailUser(user, file) ? QStringLiteral(" E-mail sent successfully.")
                                           : QStringLiteral(" E-mail unsuccessful.")));
}

// Returns 1 when the session has reached the rule's time limit. The texts are compared as strings,
// which orders them by time only while both have the same zero-padded fields.
int CAutoHangUpPass::CompareElapsedTime(int row, int rule) {
    const CHangupRule& r = m_rules.at(rule);
    if (!r.limitsTime())
        return 0;
    const QString& limit = r.time;
    QString elapsed = cell(m_passElapsed, row);
    // With the seconds gone, "00:02:00:45" becomes "00:02:00" and breaks a limit of "00:02:00", as
    // reaching the limit is enough. An empty elapsed text sorts before a non-empty limit and
    // breaks nothing.
    elapsed.chop(3); // DD:HH:MM:SS compared as DD:HH:MM
    if (elapsed < limit)
        return 0;
    DebugLog(QStringLiteral("Time Violation: ") + cell(m_passAlias, row) + ':' +
             cell(m_passUsers, row) + QStringLiteral(" - ") + elapsed + QStringLiteral(" >= ") +
             limit);
    if (m_settings.emailUser)
        warnUser(row, 1);
    return 1;
}

// Counts this row and the later rows of the same user, and lists all of them when there are too
// many, not just those above the limit. With a limit of 2, two sessions pass, but three put all
// three up for hang-up, apart from those still in their grace period.
int CAutoHangUpPass::CompareMultipleLogins(int row, int rule, int timeViolated) {
    const QString own = ruleUser(cell(m_passUsers, row));
    QList<int> sessions = {row};
    const CHangupRule& r = m_rules.at(rule);
    if (!r.limitsSessions())
        return 0;
    const QString& limitText = r.sessions;
    const int limit = r.sessionLimit;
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
        // Fixed-width texts again: "00:00:02:59" sorts before "00:00:03:00", so a session under
        // three minutes is spared in this pass. It has still been counted, so it can push the
        // user's older sessions over the limit.
        if (m_settings.graceDisable == 0 && cell(m_passElapsed, s) < QLatin1String("00:00:03:00")) {
            DebugLog(QStringLiteral("Grace Period Enabled: ") + who);
            continue;
        }
        DebugLog(QStringLiteral("MLogin Violation: ") + who);
        if (!m_cuaHangUp.contains(quint32(s))) {
            m_cuaHangUp.append(quint32(s));
            m_csaHangUpReason.append(QStringLiteral("session limit of rule \"%1\" (%2 > %3)")
                                         .arg(r.text)
                                         .arg(count)
                                         .arg(limitText));
        }
        if (m_settings.emailMultiple)
            warnUser(s, 2);
    }
    return 1;
}

// Works in two stages: first each listed session is hung up on its unit, then the rows of those
// that succeeded are removed together. The table must keep its row order in between, as the stored
// numbers date from the start of the pass.
void CAutoHangUpPass::PerformHangup() {
    AdminLog(QStringLiteral("## Start Automatic Hang-up ##"));
    DebugLog(QStringLiteral("*** People To Be Hungup ***"));
    for (quint32 r : m_cuaHangUp)
        DebugLog(QString::number(r) + ';' + cell(m_passUsers, int(r)) + ';' +
                 cell(m_passElapsed, int(r)));

    CSessionHangUp operation;
    operation.timeoutMs = m_settings.timeoutMs;
    operation.retries = m_settings.retries;
    operation.status = status;
    operation.debugLog = [this](const QString& line) { DebugLog(line); };
    operation.cancel = cancel;

    QStringList summary;
    for (quint32 r : m_cuaHangUp) {
        if (cancelled())
            return;
        const int row = int(r);
        const QString alias = cell(m_passAlias, row), user = cell(m_passUsers, row);
        const QString details =
            alias + ':' + user + ' ' + cell(m_passElapsed, row) + ' ' + cell(m_passAddress, row);
        // A session whose alias names no polled unit is a failure, never another unit's.
        int u = -1;
        for (int i = 0; i < polled.size() && u < 0; ++i)
            if (polled.at(i).alias == alias)
                u = i;
        int result = 0;
        if (u >= 0) {
            const Unit& unit = polled.at(u);
            // The unit keeps its community apart from its other SNMP data, so the two are joined
            // in a copy for the request.
            CSnmpCredentials unitSnmp = unit.snmp;
            unitSnmp.community = unit.community;
            // The make is asked for first, as it always was, even for a row gone meanwhile.
            CSessionHangUp::Row texts;
            bool inTable = false;
            // The row's texts are copied inside the accessor and the hang-up is made after it
            // returns, so a lock held by the accessor does not last through the network requests.
            // A row no longer there counts as a failed hang-up; a table that is gone ends the
            // pass.
            if (!m_table([&](CSessionTable& t) {
                    if (row < 0 || row >= t.rowCount())
                        return;
                    inTable = true;
                    const CSessionRowView r = t.row(row);
                    texts.user = r.username();
                    texts.session = r.session();
                    texts.modem = r.modem();
                    texts.service = r.service();
                    texts.ip = r.ipAddress();
                }))
                return;
            if (inTable) {
                result = operation.HangUpSession(texts, unit.address, unitSnmp, unit.credentials,
                                                 unit.radius);
                if (!operation.m_strSysDescr.isEmpty())
                    m_strSysDescr = operation.m_strSysDescr;
            }
        }
        const QString unitAlias = u >= 0 ? polled.at(u).alias : alias;
        QString line;
        // Only a result of 1 puts the row in m_done, which decides both the removal below and the
        // hungUp mark in findings(). A failed session keeps its row.
        if (result == 1) {
            m_done.append(r);
            say(QStringLiteral("Hang-up: [") + unitAlias + ':' + VisibleText(user) + ']');
            line = details;
        } else {
            say(QStringLiteral("Hang-up Error: [") + unitAlias + ':' + VisibleText(user) + ']');
            line = QStringLiteral("Hang-up Error: ") + details;
        }
        AdminLog(line);
        DebugLog(line);
        if (m_settings.emailAdmin)
            summary.append(line);
    }

    // Rows go from the bottom up in effect: each earlier removal moves the later rows up.
    QList<quint32> done = m_done;
    // The sessions were listed in the order found, which can put row 9 before row 4 when both 2
    // and 9 belong to one user. The index correction below needs them ascending.
    std::sort(done.begin(), done.end(), [](quint32 a, quint32 b) { return CompareUINT(a, b) < 0; });
    if (!m_table([&](CSessionTable& t) {
            for (int i = 0; i < done.size(); ++i) {
                // With rows 2, 5 and 7 done, the removals are at 2, 4 and 5, since i rows above
                // have already gone.
                const int at = qMax(0, int(done.at(i)) - i);
                for (int c = 0; c < CSessionTable::kTextColumns; ++c)
                    if (at < t.textColumn(c).size())
                        t.textColumn(c).removeAt(at);
                // The hours are kept outside the text columns and must lose the same row, or they
                // would no longer line up with the texts.
                if (at < t.m_cuaElapsedHours.size())
                    t.m_cuaElapsedHours.removeAt(at);
            }
        }))
        return;
    AdminLog(QStringLiteral("## End Automatic Hang-up ##"));
    say(QStringLiteral("Automatic Hang-up Completed!"));
    if (m_settings.emailAdmin && !summary.isEmpty()) {
        QString mailStatus;
        MailHangupSummary(title, summary, &mailStatus);
        say(mailStatus);
        AdminLog(mailStatus);
    }
    if (!m_table([](CSessionTable& t) { t.freeSpare(); }))
        return;
    // Called outside the accessor, once all rows are gone, so the receiver may ask for the table
    // itself.
    if (tableChanged)
        tableChanged();
}

// Built from the copied columns, so the rows and texts still fit after the hung-up sessions have
// left the table. After a dry run m_done is empty and every finding has hungUp false.
QList<CAutoHangUpPass::Finding> CAutoHangUpPass::findings() const {
    QList<Finding> out;
    for (int i = 0; i < m_cuaHangUp.size(); ++i) {
        Finding f;
        f.row = int(m_cuaHangUp.at(i));
        f.alias = cell(m_passAlias, f.row);
        f.user = cell(m_passUsers, f.row);
        f.elapsed = cell(m_passElapsed, f.row);
        f.address = cell(m_passAddress, f.row);
        f.reason = m_csaHangUpReason.value(i);
        f.hungUp = m_done.contains(m_cuaHangUp.at(i));
        out.append(f);
    }
    return out;
}
