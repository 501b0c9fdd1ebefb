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

    // A session of a unit: by its session number where it has one, else by its user. "N/A"
    // is no number: the list shows it where a unit gave none, and a rebuild writes it into
    // the table, so the list's cells and what a run saw name the session alike.
    static QString Key(const QString& alias, const QString& session, const QString& user) {
        const bool none = session.isEmpty() || session == QLatin1String("N/A");
        return alias + QLatin1Char('\n') + (none ? QStringLiteral("user:") + user : session);
    }
    bool isEmpty() const { return unaccounted.isEmpty() && flappingUsers.isEmpty(); }
};
