/*
 * Creates the process's notifier at the first call to instance().
 */
#include "shell/SettingsNotifier.h"

CSettingsNotifier& CSettingsNotifier::instance() {
    static CSettingsNotifier notifier;
    return notifier;
}
