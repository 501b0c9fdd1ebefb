#pragma once

#include "hangup/HangupConfig.h"
#include "hangup/SessionHangUp.h"

#include "snmp/SnmpCredentials.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CSessionTable;

// The automatic hang-up pass over the merged table of a group run: the sessions over the
// limits of the rules file are warned, hung up on their units, logged and taken out of the
// table. It runs on the thread that collected the table, after the merge; it knows nothing
// of the worker: the table comes through an accessor that holds whatever lock guards it.
class CAutoHangUpPass {
public:
    // The settings the pass works with, read once as it begins.
    struct Settings {
        QString adminLogFile;
        int logSummary = 0, logDebug = 0, graceDisable = 1, emailAdmin = 0, emailUser = 0,
            emailMultiple = 0;
        QString warnFile, warnMultiple;
        int timeoutMs = 3000, retries = 5;
        // The stored settings; the SNMP time-out and retries are the caller's.
        static Settings Read(int timeoutMs, int retries);
    };
    // A unit polled by the run, where its sessions are hung up.
    struct Unit {
        QString alias, address, community, credentials;
        CSnmpCredentials snmp = CSnmpCredentials(); // its version and user (community above)
        CRadiusUnit radius = CRadiusUnit();         // set: hung up by Disconnect-Request
    };
    // A session the rules found, with the rule it breaks and whether it was hung up.
    struct Finding {
        int row = 0; // in the table as the pass began
        QString alias, user, elapsed, address, reason;
        bool hungUp = false;
    };
    // Runs f on the table; false when the table is gone (the run was killed).
    using TableAccess = std::function<bool(const std::function<void(CSessionTable&)>& f)>;

    CAutoHangUpPass(TableAccess table, const Settings& settings);
    // Over a table nobody else touches.
    CAutoHangUpPass(CSessionTable& table, const Settings& settings);

    // The run's polled units in poll order, and the window's title for the summary mail.
    QList<Unit> polled;
    QString title;
    // Units whose tables were not read whole, and what was said about each: their rows take
    // no part in the pass.
    QStringList incompleteUnits, incompleteTexts;
    // Finds the sessions only: no mail, no hang-up, no change to the table.
    bool dryRun = false;
    // Set from outside to end the pass before its next session.
    const std::atomic<bool>* cancel = nullptr;
    // Status texts, and the table changed (rows removed).
    std::function<void(const QString& text)> status;
    std::function<void()> tableChanged;

    // The whole pass: 0 when it ran, 1 when the rules file gave no usable rules.
    int DoAutoHangUp();
    int ParseHangupCfg();
    void PerformMatch();
    int MatchToConfig(const QString& user) const;
    int CompareElapsedTime(int row, int rule);
    int CompareMultipleLogins(int row, int rule, int timeViolated);
    void PerformHangup();
    static int CompareUINT(quint32 a, quint32 b);
    // A line in the administrator log when "LogSummary" is 1; in the debug log, AHErr.log in
    // the program directory, when "LogDebug" is on.
    void AdminLog(const QString& text);
    void DebugLog(const QString& text);
    // The same debug line outside a pass, when the setting is on as it stands now.
    static void DebugLogNow(const QString& text);

    // What the pass found, in the order found (rows of the table as the pass began).
    QList<Finding> findings() const;
    int hungUpCount() const { return int(m_done.size()); }
    // The last description a unit gave the pass's make reads; empty when none answered.
    QString lastDescription() const { return m_strSysDescr; }

    QList<quint32> m_cuaHangUp;
    QStringList m_csaHangUpReason;
    QList<CHangupRule> m_rules;
    int m_nAllUsers = -1;

private:
    static void appendLine(const QString& file, const QString& text);
    bool cancelled() const { return cancel && cancel->load(); }
    void say(const QString& text) const {
        if (status)
            status(text);
    }
    // The warning mail of a session's user (kind 1 time, 2 multiple logins), with its log line.
    void warnUser(int row, int kind);

    TableAccess m_table;
    Settings m_settings;
    // The columns of the table as the pass began; m_cuaHangUp counts rows of these.
    QStringList m_passUsers, m_passElapsed, m_passAlias, m_passAddress;
    QList<quint32> m_done;
    QString m_strSysDescr;
};
