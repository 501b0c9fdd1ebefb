#pragma once

#include <QMutex>
#include <QString>

// What the host bar holds for every window: the unit or group typed in, the address the host
// resolved to, and the SNMP settings. Workers read it from their own threads, so reads and
// writes go through the lock.
class CHostParams {
public:
    struct Fields {
        QString host;          // host text as typed
        QString polledAddress; // the host's resolved address (with ":port" when given)
        QString community;
        QString groupName;
        QString timeout = QStringLiteral("3000"); // milliseconds, as text
        QString retries = QStringLiteral("5");
        // Name resolution for the session windows: the host text must be resolved again
        // (set whenever the host field is left), and whether polledAddress holds its result.
        int resolveNeeded = 1;
        int resolved = 0;
    };

    Fields get() const {
        QMutexLocker lock(&m_lock);
        return m_fields;
    }
    void set(const Fields& f) {
        QMutexLocker lock(&m_lock);
        m_fields = f;
    }
    // Fills timeout and retries from the settings, with their fallbacks for empty texts.
    void readSnmpSettings();

private:
    mutable QMutex m_lock;
    Fields m_fields;
};
