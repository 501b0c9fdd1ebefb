#include "HostParams.h"

#include "SettingsStore.h"

void CHostParams::readSnmpSettings() {
    QMutexLocker lock(&m_lock);
    m_fields.timeout = SettingText("QuorviaSettings", "Timeout");
    m_fields.retries = SettingText("QuorviaSettings", "Retries");
}
