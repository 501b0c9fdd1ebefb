#pragma once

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
bool SetUnit(CHostParams& hostParams, const QString& host, const QString& community);

// A GUI application (without a display) when the command line asks for a PDF, else a core one.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

int RunSysinfo(CliContext& ctx);
int RunView(CliContext& ctx);
int RunGroup(CliContext& ctx);
int RunShow(CliContext& ctx);
int RunHangup(CliContext& ctx);
int RunMailTest(CliContext& ctx);
int RunWatch(CliContext& ctx);
