/*
 * Turns the rows selected in a window into telnet command lines as data, a program and its
 * arguments; nothing is started here. TelnetLaunches picks the command line and the units,
 * TelnetHost and TelnetPort reduce each unit's stored texts to what telnet takes, and Launch fills
 * them into the split words. No state is kept between calls.
 */
#include "hangup/TelnetLaunch.h"

#include <QProcess>

#include <algorithm>

namespace {

// The command line used when the setting is empty: the desktop's terminal runs telnet.
const char kDefaultCommand[] = "x-terminal-emulator -e telnet $host $port";

void ReplaceFirst(QStringList& words, const QString& placeholder, const QString& value) {
    for (QString& w : words) {
        const qsizetype at = w.indexOf(placeholder);
        if (at >= 0) {
            w.replace(at, placeholder.size(), value);
            return;
        }
    }
}

CTelnetLaunch Launch(const QString& commandLine, const QString& host, const QString& port) {
    QStringList words = QProcess::splitCommand(commandLine);
    CTelnetLaunch l;
    // takeFirst needs a non-empty list, so a line without words gives a launch with an empty
    // program.
    if (words.isEmpty())
        return l;
    // Taken off before the replacing, so a placeholder in the program word stays as it is.
    l.program = words.takeFirst();
    ReplaceFirst(words, QStringLiteral("$host"), host);
    ReplaceFirst(words, QStringLiteral("$port"), port);
    l.arguments = words;
    return l;
}

} // namespace

// "abc:2001 " gives "2001", while "abc" and "abc:" give the default. The text is not checked to be
// a number: "a:b:23" gives "b:23".
QString TelnetPort(const QString& password, int defaultPort) {
    const qsizetype colon = password.indexOf(QLatin1Char(':'));
    QString port = colon < 0 ? QString() : password.mid(colon + 1);
    while (!port.isEmpty() && port.back().isSpace())
        port.chop(1);
    return port.isEmpty() ? QString::number(defaultPort) : port;
}

QString TelnetHost(const QString& address) {
    const QString text = address.trimmed();
    // One colon: name or IPv4 address with a port. More: an IPv6 address, kept whole.
    if (text.count(QLatin1Char(':')) == 1)
        return text.section(QLatin1Char(':'), 0, 0);
    return text;
}

QList<CTelnetLaunch> TelnetLaunches(const QString& commandLine, int defaultPort, bool multi,
                                    const QString& host, const QStringList& selectedAliases,
                                    const QList<CTelnetUnit>& units, QStringList* unknown) {
    const QString line =
        commandLine.trimmed().isEmpty() ? QString::fromLatin1(kDefaultCommand) : commandLine;
    QList<CTelnetLaunch> launches;
    if (!multi) {
        // The selection only decides whether to launch: three selected rows still give one launch.
        if (!selectedAliases.isEmpty())
            launches.append(Launch(line, TelnetHost(host), QString::number(defaultPort)));
        return launches;
    }
    QStringList started;
    for (const QString& alias : selectedAliases) {
        if (started.contains(alias))
            continue;
        // Noted before the lookup, so an alias selected twice is also reported as unknown only
        // once.
        started.append(alias);
        const auto unit = std::find_if(units.cbegin(), units.cend(),
                                       [&](const CTelnetUnit& u) { return u.alias == alias; });
        // A row of no unit of the group is not sent to some other unit's console.
        if (unit == units.cend()) {
            if (unknown)
                unknown->append(alias);
            continue;
        }
        CTelnetLaunch l =
            Launch(line, TelnetHost(unit->address), TelnetPort(unit->password, defaultPort));
        l.alias = alias;
        launches.append(l);
    }
    return launches;
}
