#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The outside telnet programs the telnet command starts for the selected rows: one per unit.
// The command line is split into words as a shell would quote them, but no shell ever runs
// it: the first word is the program, the others its arguments, and only the first "$host"
// and the first "$port" are replaced, inside their words, so a host or alias text stays one
// argument whatever it holds.
struct CTelnetLaunch {
    QString program;
    QStringList arguments;
    QString alias; // the unit's alias in a group window, else empty
};

// The unit of a group window the telnet command reaches.
struct CTelnetUnit {
    QString alias, address, password; // password "text[:telnet port]"
};

// Single-unit window (units empty): one launch for host. Group window: one launch per unit
// named by the selected rows' aliases, in their order; an alias of no unit goes to unknown.
// An empty command line is the platform's default.
QList<CTelnetLaunch> TelnetLaunches(const QString& commandLine, int defaultPort, bool multi,
                                    const QString& host, const QStringList& selectedAliases,
                                    const QList<CTelnetUnit>& units,
                                    QStringList* unknown = nullptr);

// A unit's telnet port from its password entry: the text after the first ":" without
// trailing blanks, or the default port when that is empty.
QString TelnetPort(const QString& password, int defaultPort);

// A unit's address without the ":port" of its SNMP agent: that port is not a telnet port.
QString TelnetHost(const QString& address);
