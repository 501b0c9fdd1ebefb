#pragma once

#include <QString>

// Where the program keeps its settings file and its own files (groups file, rules file, mail
// templates, logs). Both are per user; the command line and the environment can move them.
class CAppPaths {
public:
    // Settings INI: --settings FILE, else $QUORVIA_SETTINGS, else
    // <XDG config>/Quorvia/Quorvia Session Viewer.ini
    static QString settingsFile();
    static void setSettingsFile(const QString& path);

    // Program directory: --home DIR, else $QUORVIA_HOME, else <XDG config>/Quorvia
    static QString currentPath();
    static void setHome(const QString& dir);

    // The groups file: the "GroupsFile" setting (Quorvia.cfg) in the program directory.
    static QString configFilePath();

    // Takes --settings and --home out of an argument list (both "--x V" and "--x=V" forms)
    // and applies them; returns false with a message when an option lacks its value.
    static bool applyGlobalOptions(QStringList& args, QString* error);
};

// The program directory and the groups file path, as every part of the program names them.
inline QString CurrentPath() {
    return CAppPaths::currentPath();
}
inline QString ConfigFilePath() {
    return CAppPaths::configFilePath();
}
