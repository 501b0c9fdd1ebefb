/*
 * Swaps a "-" argument for the secret itself, trying the environment first so that scripts are
 * never prompted, then reading one line of std::cin, with the prompt and the echo change made only
 * on a terminal.
 */
#include "CliSecret.h"

#include "CliCommon.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

bool TakeSecret(QString& value, const char* variable, const char* what) {
    if (value != QLatin1String("-"))
        return true;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty()) {
        value = fromEnvironment;
        return true;
    }
    // On a terminal the secret is asked for and not shown as it is typed.
    termios saved{};
    bool echoOff = false;
    if (::isatty(STDIN_FILENO)) {
        QString prompt = QString::fromLatin1(what);
        prompt[0] = prompt.at(0).toUpper();
        std::fprintf(stderr, "%s: ", prompt.toLocal8Bit().constData());
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            // saved keeps the terminal's settings as they were, and echoOff records that they were
            // changed, so they are put back only in that case.
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (echoOff) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed either, so the line is ended here.
        std::fputc('\n', stderr);
    }
    // getline drops only the '\n'; a line ending in CRLF would leave '\r' in the secret.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!read || line.empty()) {
        PrintErr(QStringLiteral("quorvia-cli: no %1 on standard input or in $%2")
                     .arg(QLatin1String(what), QLatin1String(variable)));
        return false;
    }
    value = QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    return true;
}
