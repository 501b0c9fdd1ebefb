#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// One rule line of the rules file, split once as it is read: the line as written (without its
// surrounding blanks) and its three fields, as CHangupConfig::SplitRule gives them.
struct CHangupRule {
    QString text;
    QString user, sessions, time;
    // The user field as a session's user is compared with it: lower case, no blanks around it.
    QString matchUser;
    // The session limit in figures (the sessions field read as a decimal number).
    int sessionLimit = 0;

    bool forAllUsers() const { return user == QLatin1String("*"); }
    bool limitsSessions() const { return sessions != QLatin1String("*"); }
    bool limitsTime() const { return time != QLatin1String("*"); }

    static CHangupRule parse(QStringView line);
};

// The hang-up rules file Hangup.cfg in the program directory, and the "Hang-up Config"
// option page's rules for editing it. The page itself only shows these values and asks the
// operator; everything it decides is here.
//
// A rule line is "user;sessions;time": the user name or "*" for all users, the largest number
// of concurrent sessions or "*", the longest time on line "DD:HH:MM" or "*". ":" separates the
// first two fields as well as ";"; the time is everything after the second separator, so its
// own colons stay in it. Blank lines and lines starting with "#" are no rules.
class CHangupConfig {
public:
    static constexpr char kFileName[] = "Hangup.cfg";
    static constexpr char kDefaultTime[] = "00:08:00";
    static constexpr int kDefaultLimit = 1;
    // Session limits the page accepts.
    static constexpr int kMinLimit = 0, kMaxLimit = 256;

    // The "RulesFile" setting (Hangup.cfg) in the program directory.
    static QString FilePath();

    // The three fields of a rule line; fields missing from the line come back empty.
    static void SplitRule(const QString& line, QString* user, QString* sessions, QString* time);

    // Reads the rules as the automatic pass uses them: every line without its surrounding
    // blanks, comments and empty lines left out, in file order. allUsers is the index of the
    // last "*" rule, -1 without one. Returns 0 when at least one rule was read, else 1. What
    // happened goes to debugLog (when given), as the pass's debug log keeps it.
    static int ParseHangupCfg(const QString& path, QList<CHangupRule>* rules, int* allUsers,
                              const std::function<void(const QString&)>& debugLog = {});
    // The same, giving each rule's line as written.
    static int ParseHangupCfg(const QString& path, QStringList* rules, int* allUsers,
                              const std::function<void(const QString&)>& debugLog = {});

    // The time format test: exactly eight characters, ":" at positions 2 and 5, no letter
    // anywhere. Other characters than digits are let through.
    static int CheckTimeFormat(const QString& text);

    // --- The page. Control values: the page copies its controls in before each handler
    // and shows these values after it.
    int m_bAllLimitOn = 0; // "Limit Concurrent Sessions" (all users)
    int m_nAllLimit = kDefaultLimit;
    int m_bAllTimeOn = 0; // "Maximum Time On-line"
    QString m_strAllTime = QString::fromLatin1(kDefaultTime);
    QString m_strUsername;
    int m_bUserLimitOn = 0; // "Limit Concurrent Sessions" (the user)
    int m_nUserLimit = kDefaultLimit;
    int m_bUserTimeOn = 0; // "Limit Total Time On-line"
    QString m_strUserTime = QString::fromLatin1(kDefaultTime);

    // The users list box, in its sorted order.
    QStringList m_csaUsers;
    // Every user rule entered in this page session, "*" where a limit is off; removed names
    // keep their entries but are not written.
    QStringList m_csaNames, m_csaLimits, m_csaTimes;
    QStringList m_csaRemoved;

    // Fills the page from the file; a file that cannot be read leaves the page empty.
    void ReadFile(const QString& path);
    // The whole file as the page writes it, lines ending in CR LF.
    QByteArray FileText() const;
    // Replaces the file atomically; 1 when written, 0 when it could not be.
    int WriteFile(const QString& path, QString* error = nullptr) const;
    // Confirming the page: writes the file, asking after each failure whether to discard the
    // changes. 1 when written, 0 when the operator chose to discard them.
    int OnOK(const QString& path) const;

    // "&Add": 1 when a user was added or brought back, 0 after a message.
    int OnAdd();
    // "&Remove" of the name selected in the list box (empty: nothing selected).
    void OnRemove(const QString& selected);
    // A name selected in the list box.
    void OnSelchangeUsers(const QString& name);
    // The user name edit changed.
    void OnUpdateUsername();
    // The user's check boxes: the entry of the named user follows them.
    void OnEnablelimit();
    void OnEnabletime();
    // Leaving the user's session limit: the entry takes the number shown.
    void OnKillfocusLoginlimit();
    // Leaving a time edit: 0 after "Invalid Time Format." (the page puts the focus back),
    // else 1; the user's time also goes into the named user's entry.
    int OnKillfocusTimelimit();
    int OnKillfocusTimelimit2();

    // Shows entry i in the user controls.
    void DisplayIndex(int i);
    // Index of the entry named exactly name (case counts), or -1.
    int MatchIndex(const QString& name) const;
    // 1 when name was removed.
    int MatchRemove(const QString& name) const;

private:
    void ResetUserControls();
    void AddToList(const QString& name);
};
