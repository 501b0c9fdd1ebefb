/*
 * Fills a CListSettings from the settings store field by field; each field is assigned, so a
 * caller of Read never sees the struct's own initial values.
 */
#include "view/ListSettings.h"

#include "app/SettingsStore.h"

CListSettings CListSettings::Read() {
    CListSettings s;
    s.showDigital = Value(Setting::ShowDigital);
    s.showExcess = Value(Setting::ShowExcess);
    s.excessive = Value(Setting::Excessive);
    s.resolveHosts = Value(Setting::ResolveHosts);
    s.autoSort = Value(Setting::AutoSort);
    s.columnSort = Value(Setting::ColumnSort);
    s.sortAscDesc = Value(Setting::SortAscDesc);
    s.showLogins = Value(Setting::ShowLogins);
    s.combined = Value(Setting::Combined);
    return s;
}
