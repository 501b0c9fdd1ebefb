/*
 * Decides where the settings file and the program directory lie. An override set from the command
 * line wins, then an environment variable, then a default under the user's config location.
 * applyGlobalOptions stores the overrides, so it has to run before paths are asked for, or callers
 * get the earlier answer. One mutex guards both overrides, and the groups file path is built on
 * the program directory.
 */
#include "app/AppPaths.h"

#include "app/SettingsStore.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_lock;
QString g_settingsFile;
QString g_home;

QString configBase() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvia";
}
} // namespace

QString CAppPaths::settingsFile() {
    QMutexLocker lock(&g_lock);
    if (!g_settingsFile.isEmpty())
        return g_settingsFile;
    const QString env = qEnvironmentVariable("QUORVIA_SETTINGS");
    if (!env.isEmpty())
        return env;
    return configBase() + "/Quorvia Session Viewer.ini";
}

void CAppPaths::setSettingsFile(const QString& path) {
    QMutexLocker lock(&g_lock);
    g_settingsFile = path;
}

QString CAppPaths::currentPath() {
    QMutexLocker lock(&g_lock);
    QString dir = g_home;
    if (dir.isEmpty())
        dir = qEnvironmentVariable("QUORVIA_HOME");
    if (dir.isEmpty())
        dir = configBase();
    // Trailing slashes go, but a lone "/" stays: "/srv/q//" becomes "/srv/q".
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

void CAppPaths::setHome(const QString& dir) {
    QMutexLocker lock(&g_lock);
    g_home = dir;
}

// Takes no lock itself: currentPath locks g_lock, and a QMutex locked twice by one thread
// deadlocks.
QString CAppPaths::configFilePath() {
    // The "GroupsFile" setting, which an administrator may fix to a file shared by operators.
    return QDir(currentPath()).absoluteFilePath(Value(Setting::GroupsFile));
}

bool CAppPaths::applyGlobalOptions(QStringList& args, QString* error) {
    // i moves only past arguments that are kept; after a removal the next one slides into place i.
    // With {"--home", "/a", "x"} the two removals leave {"x"} and i is still 0. An error stops the
    // scan with earlier options already applied and removed.
    for (int i = 0; i < args.size();) {
        const QString& a = args.at(i);
        QString name, value;
        bool separate = false;
        for (const char* opt : {"--settings", "--home"}) {
            if (a == QLatin1String(opt)) {
                name = opt;
                separate = true;
            } else if (a.startsWith(QLatin1String(opt) + '=')) {
                name = opt;
                value = a.mid(int(qstrlen(opt)) + 1);
            }
        }
        if (name.isEmpty()) {
            ++i;
            continue;
        }
        if (separate) {
            if (i + 1 >= args.size()) {
                if (error)
                    *error = QStringLiteral("option %1 needs a value").arg(name);
                return false;
            }
            value = args.at(i + 1);
            args.removeAt(i + 1);
        }
        args.removeAt(i);
        if (value.isEmpty()) {
            if (error)
                *error = QStringLiteral("option %1 needs a value").arg(name);
            return false;
        }
        if (name == "--settings")
            setSettingsFile(QDir().absoluteFilePath(value));
        else
            setHome(QDir().absoluteFilePath(value));
    }
    return true;
}
