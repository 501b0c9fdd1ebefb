#pragma once

#include <QObject>

// Says that settings in the store have changed, so that whatever shows them (the main window,
// the host bar, ...) reads them again from the store. The options sheet says it once, after
// OK has let every page store what it stores.
class CSettingsNotifier : public QObject {
    Q_OBJECT
public:
    // The one notifier of the process.
    static CSettingsNotifier& instance();

    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    CSettingsNotifier() = default;
};
