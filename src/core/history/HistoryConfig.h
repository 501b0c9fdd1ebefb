#pragma once

#include <QString>

// Where the session history is kept and for how long, and when a user counts as reconnecting
// again and again.
struct CHistoryConfig {
    bool record = true;              // kept after every run of a refreshing window
    QString driver = "QSQLITE";      // QSQLITE or QPSQL
    QString database = "History.db"; // SQLite: the file (relative: to the program directory)
    QString host;                    // PostgreSQL
    int port = 0;                    // 0: the driver's own
    QString user, password;          // password in plain text here
    int retentionDays = 180;
    int flapSessions = 5; // more session starts than this ...
    int flapMinutes = 60; // ... within this many minutes
};
