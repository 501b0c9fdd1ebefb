#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The per-user settings: sections of named whole numbers and texts, kept in an INI file.
// Names of sections and values are found without regard to case, as readers and writers
// do not always agree on the spelling ("HtmlFileName" against "HTMLFileName").

enum class SettingType { Int, Text };

struct SettingDef {
    const char* section;
    const char* key;
    SettingType type;
    int intDefault;
    const char* emptyMeans; // what an empty text stands for, or nullptr
};

// Every known setting with its type and default. The refresh keys are listed under
// "Refresh"; a start-up group's own section holds the same keys with the same defaults.
const std::vector<SettingDef>& AllSettings();
const SettingDef* FindSetting(const QString& section, const QString& key);

int GetProfileInt(const QString& section, const QString& key, int def);
QString GetProfileString(const QString& section, const QString& key, const QString& def = {});
void WriteProfileInt(const QString& section, const QString& key, int value);
void WriteProfileString(const QString& section, const QString& key, const QString& value);
// Deletes a section with every section below it.
void DeleteProfileSection(const QString& section);

// Reads with the default of the table; SettingText also applies the "empty means" fallback.
int SettingInt(const QString& section, const QString& key);
QString SettingText(const QString& section, const QString& key);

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
