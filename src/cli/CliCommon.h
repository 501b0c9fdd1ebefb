#pragma once

#include "snmp/SnmpCredentials.h"

#include <QString>
#include <QStringList>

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
