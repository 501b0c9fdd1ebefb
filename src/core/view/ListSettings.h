#pragma once

// The general settings that shape the session list at each completion. The host bar holds
// them for every window; Read takes their current values from the settings store.
struct CListSettings {
    int showDigital = 1;  // mark digital customers
    int showExcess = 1;   // mark excessive users
    int excessive = 8;    // whole hours on line from which a user is excessive
    int resolveHosts = 0; // the "IP Address" column shows host names
    int autoSort = 1;     // sort after each rebuild
    int columnSort = 1;   // column to sort by, counted from 1
    int sortAscDesc = 1;  // 1 ascending, 0 descending
    int showLogins = 1;   // mark multiple logins of one user
    int combined = 1;     // fold the channels of one login into one row

    static CListSettings Read();
};
