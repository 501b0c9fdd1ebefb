#pragma once

#include "snmp/SnmpCredentials.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCoreApplication;

// Exit statuses of the command-line front end.
enum CliExit {
    ExitOk = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitUnreachable = 3,
    ExitStopped = 4,
    ExitGroupsFile = 5,
    ExitSessionFile = 6,
    ExitIncomplete = 7,      // a unit's session table was read only in part
    ExitTableFailed = 8,     // a unit answered but its session table could not be read (or,
                             // for one unit, its make is not read)
    ExitSomeUnreachable = 9, // some units of a group did not answer; the others were read
    ExitGhosts = 10,         // ghosts: the accounting database holds open records of sessions
                             // their units no longer have
    ExitNotFound = 11,       // who, history: the session history holds nothing of it
};

struct CliContext {
    bool verbose = false;
    QStringList args; // the command's own arguments, global options removed
};

class CHostParams;

void PrintOut(const QString& text); // standard output, with a line end
void PrintErr(const QString& text); // standard error, with a line end

// Takes the SNMP settings and one unit as the host bar would: false, after saying so, when
// the host name does not resolve.
// An SNMPv3 unit has no community: it is asked with snmp's user.
bool SetUnit(CHostParams& hostParams, const QString& host, const QString& community,
             const CSnmpCredentials& snmp = CSnmpCredentials());

// Takes the options that say how a single unit is asked (--snmp-version, --security-name,
// --security-level, --auth-protocol, --priv-protocol, --context) out of args, with the
// passphrases from the environment. False, after saying why, when they make no usable set.
bool TakeSnmpOptions(const QString& command, QStringList& args, CSnmpCredentials* out);

// A GUI application (without a display) when the command line asks for a PDF, else a core one.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

int RunSysinfo(CliContext& ctx);
int RunView(CliContext& ctx);
int RunGroup(CliContext& ctx);
int RunShow(CliContext& ctx);
int RunHangup(CliContext& ctx);
int RunMailTest(CliContext& ctx);
int RunWatch(CliContext& ctx);
int RunGhosts(CliContext& ctx);

class CQuorviaDoc;
struct CRunOutcome;

// Polls one unit (HOST COMMUNITY, or HOST with the SNMP options in args) or, when group is
// given, the units of that group, as view and group do, without printing the list: for a
// command that prints its own result from doc and *outcome. The run's exit status, its
// problems named on standard error; usage is printed when the arguments do not name a unit.
// ready, when given, runs once the arguments are found good and before anything is polled:
// a status other than ExitOk from it is returned at once.
int PollUnits(CliContext& ctx, const QString& command, const QStringList& args,
              const QString& group, const QString& usage, CQuorviaDoc& doc, CRunOutcome* outcome,
              const std::function<int()>& ready = {});

int RunWho(CliContext& ctx);
int RunHistory(CliContext& ctx);

// A time as who and history take it (ISO 8601: "2026-12-16T14:05", local time, seconds and an
// offset or Z may follow; a day alone is its midnight), in local time; false for anything else.
bool ParseHistoryTime(const QString& text, QDateTime* out);

struct CPollSnapshot;

// The session history as view/group --history and watch keep it: each run is written on a
// thread of its own while the command goes on; the users who keep reconnecting are told on
// standard error and mailed to the administrator (once per user and day); a write that fails
// is told once per kind of failure. Nothing submitted is lost: the command waits for the
// writes before it ends.
class CCliHistory {
public:
    explicit CCliHistory(const QString& title); // the unit or group, for the mail
    ~CCliHistory();                             // waits for what was submitted
    void record(const CPollSnapshot& snapshot);
    // Waits until everything submitted is written (or has failed), its flapping users told.
    void wait();
    void finish();
    // Users who reconnect again and again right now (the runs submitted written first); -1
    // when the history cannot be read.
    int flappingNow();
    // What failed since the last call, as status texts.
    QStringList takeProblems();

private:
    void onFlapping(const QStringList& users);
    struct Private;
    std::unique_ptr<Private> d;
};
