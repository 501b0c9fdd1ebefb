#pragma once

#include <QSet>
#include <QString>

// Marks that come from outside the session table: live sessions that have no open
// accounting record, and users who keep reconnecting. The list shows each with a mark of its
// own.
struct CRowMarks {
    // Sessions without an open accounting record, by Key(unit alias, session, user).
    QSet<QString> unaccounted;
    // Users (exactly as the list shows them) who started too many sessions lately.
    QSet<QString> flappingUsers;

    // A session of a unit: by its session number where it has one, else by its user.
    static QString Key(const QString& alias, const QString& session, const QString& user) {
        return alias + QLatin1Char('\n') +
               (session.isEmpty() ? QStringLiteral("user:") + user : session);
    }
    bool isEmpty() const { return unaccounted.isEmpty() && flappingUsers.isEmpty(); }
};
