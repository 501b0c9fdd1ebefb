/*
 * Reads hang-up rule lines into records or into the option page's values, and turns the page's
 * values back into file text. ParseHangupCfg and ReadFile both go through ForEachRule and
 * SplitRuleView, so they agree on what a rule is and where its fields end. On the page,
 * m_csaNames, m_csaLimits and m_csaTimes are parallel: one index is one user entry. m_csaUsers is
 * sorted separately for display, so its positions are not entry indexes. Removing a user only
 * marks the name in m_csaRemoved; FileText skips marked names when the page is saved.
 */
#include "hangup/HangupConfig.h"

#include "app/AppPaths.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "groups/GroupsFile.h"

#include <QDir>
#include <QFile>

namespace {

qsizetype FindSeparator(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == u';' || text.at(i) == u':')
            return i;
    return -1;
}

// The fields are views into line and last only as long as its text. For "bob:2:01:30:00" the first
// separator is at 3, the rest is "2:01:30:00" with its separator at 1, and the time is "01:30:00".
void SplitRuleView(QStringView line, QStringView* user, QStringView* sessions, QStringView* time) {
    const qsizetype first = FindSeparator(line);
    *user = first < 0 ? line : line.left(first);
    // Without a first separator the rest is empty, so the second search finds nothing and both
    // sessions and time come back empty.
    const QStringView rest = first < 0 ? QStringView() : line.mid(first + 1);
    const qsizetype second = FindSeparator(rest);
    *sessions = second < 0 ? rest : rest.left(second);
    *time = second < 0 ? QStringView() : rest.mid(second + 1);
}

// The empty test has to come first, because at(0) needs a character.
bool IsRule(QStringView trimmed) {
    return !trimmed.isEmpty() && trimmed.at(0) != u'#';
}

// Calls take(rule) for every rule of an open file (CR LF or LF lines), without its
// surrounding blanks, in file order; comments and empty lines are left out. Only what the
// caller keeps becomes a text of its own: the file is read without a string per line. False
// when the file cannot be read.
template <typename Take> bool ForEachRule(QFile& file, Take take) {
    const QByteArray bytes = file.readAll();
    // readAll() gives empty bytes for an empty file and for a failed read alike; only error()
    // tells them apart.
    if (file.error() != QFileDevice::NoError)
        return false;
    // The views handed to take() point into this text, which ends with the call, so take() must
    // copy what it keeps.
    const QString text = QString::fromUtf8(bytes);
    const QStringView all(text);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = all.indexOf(u'\n', start);
        const QStringView line = TrimBlanks(all.mid(start, (end < 0 ? all.size() : end) - start));
        if (IsRule(line))
            take(line);
        // Tested after take(), so a last line without a line end still counts. In "a;1;*\nb;2;*"
        // the first end is 5, the next start is 6, and the second search gives -1 and takes the
        // remainder.
        if (end < 0)
            return true;
        start = end + 1;
    }
}

} // namespace

CHangupRule CHangupRule::parse(QStringView line) {
    QStringView u, n, t;
    SplitRuleView(line, &u, &n, &t);
    CHangupRule rule;
    rule.text = line.toString();
    rule.user = u.toString();
    rule.sessions = n.toString();
    rule.time = t.toString();
    // "Bob ;2;*" keeps "Bob " in user but gives "bob" here.
    rule.matchUser = rule.user.toLower().trimmed();
    // Converted even when the field is "*"; limitsSessions() tells whether the number applies.
    rule.sessionLimit = DecimalTextToInt(rule.sessions);
    return rule;
}

QString CHangupConfig::FilePath() {
    // A relative setting is resolved against the program directory; an absolute path is used as it
    // stands.
    return QDir(CurrentPath()).absoluteFilePath(Value(Setting::RulesFile));
}

void CHangupConfig::SplitRule(const QString& line, QString* user, QString* sessions,
                              QString* time) {
    QStringView u, n, t;
    SplitRuleView(line, &u, &n, &t);
    *user = u.toString();
    *sessions = n.toString();
    *time = t.toString();
}

int CHangupConfig::ParseHangupCfg(const QString& path, QStringList* rules, int* allUsers,
                                  const std::function<void(const QString&)>& debugLog) {
    QList<CHangupRule> records;
    const int result = ParseHangupCfg(path, &records, allUsers, debugLog);
    // A result of 1 leaves records empty, so the caller's old rules are cleared on failure too.
    rules->clear();
    for (const CHangupRule& rule : records)
        rules->append(rule.text);
    return result;
}

int CHangupConfig::ParseHangupCfg(const QString& path, QList<CHangupRule>* rules, int* allUsers,
                                  const std::function<void(const QString&)>& debugLog) {
    // Calling an empty std::function would throw, so the log is tested here once for all the
    // messages below.
    const auto log = [&](const QString& text) {
        if (debugLog)
            debugLog(text);
    };
    rules->clear();
    *allUsers = -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("Error Opening Hangup.cfg"));
        return 1;
    }
    log(QStringLiteral("*** Hangup.cfg ***"));
    // A file that opens but cannot be read ends here too, without a line of its own.
    const bool read = ForEachRule(file, [&](QStringView line) {
        CHangupRule rule = CHangupRule::parse(line);
        // The size before the append is the index this rule is about to get. A later "*" rule
        // overwrites it: with "*" rules at 0 and 2, the result is 2.
        if (rule.forAllUsers())
            *allUsers = int(rules->size());
        rules->append(std::move(rule));
        // The text is taken from the list because rule has just been moved from.
        log(rules->constLast().text);
    });
    if (!read)
        return 1;
    if (rules->isEmpty()) {
        log(QStringLiteral("Hang-up Aborted! No Hang-up Config Parameters Specified."));
        return 1;
    }
    return 0;
}

int CHangupConfig::CheckTimeFormat(const QString& text) {
    // The size test comes first and keeps at(2) and at(5) in range.
    if (text.size() != 8 || text.at(2) != ':' || text.at(5) != ':')
        return 0;
    for (const QChar c : text)
        if (c.isLetter())
            return 0;
    return 1;
}

void CHangupConfig::ReadFile(const QString& path) {
    // Switches and values return to their defaults, while the user entries read below are appended
    // to the lists.
    m_bAllLimitOn = m_bAllTimeOn = m_bUserLimitOn = m_bUserTimeOn = 0;
    m_nAllLimit = m_nUserLimit = kDefaultLimit;
    m_strAllTime = m_strUserTime = QString::fromLatin1(kDefaultTime);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ForEachRule(file, [&](QStringView line) {
        QStringView user, sessions, time;
        SplitRuleView(line, &user, &sessions, &time);
        if (user == QLatin1String("*")) {
            // A "*" field leaves the setting alone, so several "*" rules add up: "*;3;*" followed
            // by "*;*;00:02:00" turns on both the limit of 3 and the time.
            if (sessions != QLatin1String("*")) {
                m_bAllLimitOn = 1;
                m_nAllLimit = DecimalTextToInt(sessions.toString());
            }
            if (time != QLatin1String("*")) {
                m_bAllTimeOn = 1;
                m_strAllTime = time.toString();
            }
            // Leaves only the lambda; reading goes on with the next rule.
            return;
        }
        const QString name = user.toString();
        AddToList(name);
        // The three appends belong together: skipping one would shift the later entries against
        // each other.
        m_csaNames << name;
        m_csaLimits << sessions.toString();
        m_csaTimes << time.toString();
    });
}

QByteArray CHangupConfig::FileText() const {
    QString text;
    // The rule for all users comes first, and only if one of its limits is on. A limit of 3 with
    // the time off gives "*;3;*".
    if (m_bAllLimitOn || m_bAllTimeOn)
        text += QStringLiteral("*;") +
                (m_bAllLimitOn ? QString::number(m_nAllLimit) : QStringLiteral("*")) + ';' +
                (m_bAllTimeOn ? m_strAllTime : QStringLiteral("*")) + QStringLiteral("\r\n");
    for (qsizetype i = 0; i < m_csaNames.size(); ++i) {
        if (MatchRemove(m_csaNames.at(i)))
            continue;
        text += m_csaNames.at(i) + ';' + m_csaLimits.value(i) + ';' + m_csaTimes.value(i) +
                QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

int CHangupConfig::WriteFile(const QString& path, QString* error) const {
    return WriteConfigFile(path, FileText(), error);
}

int CHangupConfig::OnOK(const QString& path) const {
    QString error;
    // The text is built again for each attempt. Answering No repeats the loop; only a successful
    // write or Yes ends it.
    while (!WriteFile(path, &error)) {
        // The file and the system's reason go between the fixed sentences.
        const int answer = CMessageBox::show(
            QStringLiteral("Unable to open the Hangup.cfg file.  The file may be in use.\n\n") +
                error +
                QStringLiteral("\n\nWould you like to discard the changes and continue?\n\n"
                               "If you select no, Quorvia will attempt to write the file again."),
            CMessageBox::Exclamation, CMessageBox::YesNo);
        if (answer == CMessageBox::IdYes)
            return 0;
    }
    return 1;
}

int CHangupConfig::OnAdd() {
    if (m_strUsername.isEmpty()) {
        CMessageBox::show(QStringLiteral("You must input a username."));
        return 0;
    }
    // This also finds removed names, as their entries stay in the lists.
    const int i = MatchIndex(m_strUsername);
    if (i < 0) {
        AddToList(m_strUsername);
        m_csaNames << m_strUsername;
        m_csaLimits << (m_bUserLimitOn ? QString::number(m_nUserLimit) : QStringLiteral("*"));
        m_csaTimes << (m_bUserTimeOn ? m_strUserTime : QStringLiteral("*"));
        DisplayIndex(int(m_csaNames.size()) - 1);
        return 1;
    }
    // An entry that is not marked as removed is a duplicate and is refused.
    if (!MatchRemove(m_strUsername)) {
        CMessageBox::show(QStringLiteral("This user already has an entry in the hangup.cfg file."));
        return 0;
    }
    // Brought back: it keeps the limits it had before it was removed.
    AddToList(m_strUsername);
    DisplayIndex(i);
    // FileText would go on leaving the user out while a mark remained.
    m_csaRemoved.removeAll(m_strUsername);
    return 1;
}

void CHangupConfig::OnRemove(const QString& selected) {
    // Only a name the list box holds can be marked as removed.
    if (selected.isEmpty() || !m_csaUsers.contains(selected))
        return;
    m_csaRemoved << selected;
    m_csaUsers.removeOne(selected);
}

void CHangupConfig::OnSelchangeUsers(const QString& name) {
    m_strUsername = name;
    const int i = MatchIndex(name);
    if (i >= 0)
        DisplayIndex(i);
}

void CHangupConfig::OnUpdateUsername() {
    // A removed name still matches and shows its kept limits. An unknown name gets the defaults,
    // so one user's limits are not carried over to a new one.
    const int i = MatchIndex(m_strUsername);
    if (i >= 0)
        DisplayIndex(i);
    else
        ResetUserControls();
}

void CHangupConfig::OnEnablelimit() {
    const int i = MatchIndex(m_strUsername);
    // Switching off stores "*" but leaves m_nUserLimit alone, so switching on again restores the
    // number.
    if (i >= 0)
        m_csaLimits[i] = m_bUserLimitOn ? QString::number(m_nUserLimit) : QStringLiteral("*");
}

void CHangupConfig::OnEnabletime() {
    const int i = MatchIndex(m_strUsername);
    if (i >= 0)
        m_csaTimes[i] = m_bUserTimeOn ? m_strUserTime : QStringLiteral("*");
}

void CHangupConfig::OnKillfocusLoginlimit() {
    // A name without an entry changes nothing here; OnAdd picks the number up from m_nUserLimit.
    const int i = MatchIndex(m_strUsername);
    if (i >= 0)
        m_csaLimits[i] = QString::number(m_nUserLimit);
}

int CHangupConfig::OnKillfocusTimelimit() {
    // Checked before the entry is touched, so a badly formed time never replaces the stored one.
    if (!CheckTimeFormat(m_strUserTime)) {
        CMessageBox::show(QStringLiteral("Invalid Time Format."), CMessageBox::Stop);
        return 0;
    }
    const int i = MatchIndex(m_strUsername);
    if (i >= 0)
        m_csaTimes[i] = m_strUserTime;
    return 1;
}

int CHangupConfig::OnKillfocusTimelimit2() {
    // There is no entry to update: FileText reads m_strAllTime directly.
    if (!CheckTimeFormat(m_strAllTime)) {
        CMessageBox::show(QStringLiteral("Invalid Time Format."), CMessageBox::Stop);
        return 0;
    }
    return 1;
}

void CHangupConfig::DisplayIndex(int i) {
    if (i < 0 || i >= m_csaNames.size())
        return;
    const QString& time = m_csaTimes.at(i);
    // "*" means off, and the control then shows the default. An entry with time "*" and limit "4"
    // shows the time off at "00:08:00" and the limit on at 4.
    m_bUserTimeOn = time != QLatin1String("*");
    m_strUserTime = m_bUserTimeOn ? time : QString::fromLatin1(kDefaultTime);
    const QString& limit = m_csaLimits.at(i);
    m_bUserLimitOn = limit != QLatin1String("*");
    m_nUserLimit = m_bUserLimitOn ? DecimalTextToInt(limit) : kDefaultLimit;
}

int CHangupConfig::MatchIndex(const QString& name) const {
    // With duplicate names the first entry is the one found.
    return int(m_csaNames.indexOf(name));
}

int CHangupConfig::MatchRemove(const QString& name) const {
    return m_csaRemoved.contains(name) ? 1 : 0;
}

void CHangupConfig::ResetUserControls() {
    // m_strUsername is left alone, since this runs while the name is being typed.
    m_nUserLimit = kDefaultLimit;
    m_strUserTime = QString::fromLatin1(kDefaultTime);
    m_bUserLimitOn = m_bUserTimeOn = 0;
}

// The list box keeps its names sorted, without regard to case, as the page shows them.
void CHangupConfig::AddToList(const QString& name) {
    // Relies on the list being sorted already. Adding "bob" to "alice", "Carl" passes "alice",
    // stops at "Carl" and inserts at 1; a name equal but for case goes after those present.
    qsizetype at = 0;
    while (at < m_csaUsers.size() &&
           QString::compare(m_csaUsers.at(at), name, Qt::CaseInsensitive) <= 0)
        ++at;
    m_csaUsers.insert(at, name);
}
