/*
 * Refreshes the settings under one lock, so get() cannot return a half-updated mix.
 */
#include "app/HostParams.h"

#include "app/SettingsStore.h"

void CHostParams::readSnmpSettings() {
    QMutexLocker lock(&m_lock);
    m_fields.timeout = Value(Setting::Timeout);
    m_fields.retries = Value(Setting::Retries);
    m_fields.list = CListSettings::Read();
}
