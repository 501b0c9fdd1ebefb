#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The per-user settings: sections of named whole numbers and texts, kept in an INI file.
// Names of sections and values are found without regard to case, as readers and writers
// do not always agree on the spelling ("HtmlFileName" against "HTMLFileName").
//
// Beneath the user's file lies the administrator's (CSettingsStore::systemFile), which the
// program only reads: its values count where the user's file has none, and a key it fixes
// with KDE Kiosk's mark ("Key[$i]=value" fixes one key, "[Section][$i]" a whole section,
// "[$i]" alone before the first section the whole file) reads the administrator's value,
// or the default when the file gives none, whatever the user's file says. Writes of a fixed
// key are refused: nothing is written and the write returns false.

#include "app/SettingsTable.h"

enum class SettingType { Int, Text };

struct SettingDef {
    const char* section;
    const char* key;
    SettingType type;
    int intDefault;
    const char* emptyMeans; // what an empty text stands for, or nullptr
};

// One identity per setting of the table, in table order.
enum class SettingId : int {
#define QUORVIA_SETTING_ID(name, section, key, type, def, empty) name,
    QUORVIA_SETTINGS(QUORVIA_SETTING_ID)
#undef QUORVIA_SETTING_ID
};

// Typed keys: a whole number cannot be read as a text or the other way round, and a
// misspelt name does not compile.
struct IntSetting {
    SettingId id;
};
struct TextSetting {
    SettingId id;
};

namespace Setting {
#define QUORVIA_SETTING_KEY(name, section, key, type, def, empty)                                  \
    inline constexpr type##Setting name{SettingId::name};
QUORVIA_SETTINGS(QUORVIA_SETTING_KEY)
#undef QUORVIA_SETTING_KEY
} // namespace Setting

// Every known setting with its type and default.
const std::vector<SettingDef>& AllSettings();
const SettingDef& Definition(SettingId id);
// The setting of that section and key; a section that is not one of the fixed ones is a
// start-up group's refresh section, which has the keys of "Refresh".
const SettingDef* FindSetting(const QString& section, const QString& key);

// Values by typed key, with the table's default. Value of a text applies its "empty means"
// fallback; Stored gives the text as stored (empty when absent).
int Value(IntSetting key);
QString Value(TextSetting key);
QString Stored(TextSetting key);
// False (nothing written) for a key the administrator fixed.
bool Store(IntSetting key, int value);
bool Store(TextSetting key, const QString& value);
// Takes the value out of the user's file; false when the key is fixed.
bool Remove(TextSetting key);
// True when the administrator's file fixes the key.
bool IsFixed(IntSetting key);
bool IsFixed(TextSetting key);
bool IsFixed(SettingId id);
// The same keys in a section named at run time (a start-up group's refresh options, which
// have the keys of "Refresh"): absent values give the table's default.
int Value(const QString& section, IntSetting key);
QString Stored(const QString& section, TextSetting key);
bool Store(const QString& section, IntSetting key, int value);
bool Store(const QString& section, TextSetting key, const QString& value);

// The store by section and key names, for names made at run time ("<title>Size" widths,
// group sections). Values live in memory; writes mark the store changed and reach the file
// on a short timer and at exit (or at Flush).
int GetProfileInt(const QString& section, const QString& key, int def);
QString GetProfileString(const QString& section, const QString& key, const QString& def = {});
bool WriteProfileInt(const QString& section, const QString& key, int value);
bool WriteProfileString(const QString& section, const QString& key, const QString& value);
bool RemoveProfileKey(const QString& section, const QString& key);
bool IsFixed(const QString& section, const QString& key);
// True for the sections the program keeps its own settings in (the fixed sections, the
// "Refresh" options, the bar layout and the recent files), whatever the letter case.
bool IsProgramSection(const QString& section);
// Deletes a section with every section below it.
void DeleteProfileSection(const QString& section);

class CSettingsStore {
public:
    // Writes what changed since the last write. Empty on success, else why the settings file
    // could not be written (the system's reason); the values stay in memory and are tried
    // again at the next write.
    static QString Flush();
    // Forgets the values held in memory (after changes are written), so that the next read
    // loads the file again: for a settings file changed from outside.
    static void Reload();
    // Called with the reason whenever a write of the settings file fails. The desktop program
    // shows it; the default writes it to standard error.
    // The administrator's settings file: $QUORVIA_SYSTEM_SETTINGS, else the first
    // "Quorvia/Quorvia Session Viewer.ini" in the system config folders ($XDG_CONFIG_DIRS,
    // /etc/xdg when unset); empty when there is none. Read with the user's file: at the first
    // read, when the user's file changes, and on Reload.
    static QString systemFile();
    static void setWriteFailureHandler(std::function<void(const QString&)> handler);
    // How long after a change the file is written (milliseconds).
    static constexpr int kFlushDelayMs = 500;
};

// Column widths in pixels for the given column titles: "<title>Size" in "Columns"; the first
// column defaults to 75, every later one to the width just read for the column before it.
std::vector<int> ReadColumnWidths(const QStringList& titles);

// A saved window placement ("WinPos" section): ten comma-separated numbers.
struct CWindowPlacement {
    unsigned flags = 0;
    unsigned showCmd = 1; // 1 normal, 2 minimised, 3 maximised
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

    static std::optional<CWindowPlacement> parse(const QString& text);
    QString toString() const;
    bool operator==(const CWindowPlacement&) const = default;
};

std::optional<CWindowPlacement> ReadPlacement(const QString& key);
void WritePlacement(const QString& key, const CWindowPlacement& placement);
