#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs quorvia-cli with the given arguments and collects what it printed.
struct CCliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

CCliResult RunCli(const QStringList& args, const QProcessEnvironment& env = {},
                  int timeoutMs = 60000);
