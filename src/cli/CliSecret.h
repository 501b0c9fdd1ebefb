#pragma once

#include <QString>

// Secrets kept off the command line, where every user of the machine reads them (ps,
// /proc/PID/cmdline): a community or password given as "-" is taken from the environment
// variable named (when it is set and not empty), else from one line of standard input, asked
// for without echo when standard input is a terminal. Any other value is kept as it is.
// False, after saying why on standard error, when "-" finds neither.
bool TakeSecret(QString& value, const char* variable, const char* what);
