#pragma once

#include <QString>

// Current local time: 0 "%a %b %d %I:%M:%S %p %Y" (reports, the polled line), 1
// "%m/%d/%Y %H:%M:%S" (statistics log lines, mail), 2 ".%m.%d.%Y" (the day in a log file's
// name); empty text for any other kind.
QString GetTime(int kind);
