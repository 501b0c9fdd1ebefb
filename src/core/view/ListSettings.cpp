#include "ListSettings.h"

#include "app/SettingsStore.h"

CListSettings CListSettings::Read() {
    auto general = [](const char* key) { return SettingInt("QuorviaSettings", key); };
    CListSettings s;
    s.showDigital = general("ShowDigital");
    s.showExcess = general("ShowExcess");
    s.excessive = general("Excessive");
    s.resolveHosts = general("ResolveHosts");
    s.autoSort = general("AutoSort");
    s.columnSort = general("ColumnSort");
    s.sortAscDesc = general("SortAscDesc");
    s.showLogins = general("ShowLogins");
    s.combined = general("Combined");
    return s;
}
