#pragma once

#include "app/SettingsStore.h"
#include "snmp/SnmpCredentials.h"
#include "view/ListSettings.h"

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
        // A new record starts with the SNMP and list settings of the store; the host bar then
        // keeps its own values here.
        QString timeout = Value(Setting::Timeout); // milliseconds, as text
        QString retries = Value(Setting::Retries);
        // How the session lists are marked and sorted.
        CListSettings list = CListSettings::Read();
        // Name resolution for the session windows: the host text must be resolved again
        // (set whenever the host field is left), and whether polledAddress holds its result.
        int resolveNeeded = 1;
        int resolved = 0;
        // The SNMP version of the unit typed in and, for SNMPv3, its user (SNMPv1 unless set).
        CSnmpCredentials snmp = CSnmpCredentials();
    };

    Fields get() const {
        QMutexLocker lock(&m_lock);
        return m_fields;
    }
    void set(const Fields& f) {
        QMutexLocker lock(&m_lock);
        m_fields = f;
    }
    // Fills timeout, retries and the list settings from the store, with their fallbacks.
    void readSnmpSettings();

private:
    mutable QMutex m_lock;
    Fields m_fields;
};
