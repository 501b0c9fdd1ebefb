#include "app/SettingsStore.h"

#include "app/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::vector<SettingDef> kSettings = {
#define QUORVIA_SETTING_DEF(name, section, key, type, def, empty)                                  \
    {section, key, SettingType::type, def, empty},
    QUORVIA_SETTINGS(QUORVIA_SETTING_DEF)
#undef QUORVIA_SETTING_DEF
};

const char* const kFixedSections[] = {"QuorviaSettings", "Startup",    "Columns",
                                      "WinPos",          "Printer",    "Mail",
                                      "AutoHangup",      "Accounting", "History"};

// QSettings treats "/" and "\" in names as nesting; the store has flat names.
QString flat(QString name) {
    name.replace('/', '_');
    name.replace('\\', '_');
    return name;
}

// Finds the stored spelling of a name among the existing ones, without regard to case.
QString storedName(const QStringList& existing, const QString& wanted) {
    if (existing.contains(wanted))
        return wanted;
    for (const QString& e : existing)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    return wanted;
}

// The settings held in memory: read from the file once, written back by the changes made
// since, so that a move of the main window or a refresh tick costs no file write, and values
// another program wrote meanwhile to other keys survive.
struct Entry {
    QString key; // as first spelt
    QVariant value;
};
struct Section {
    QString name;
    QHash<QString, Entry> entries; // by lower-case key
};
struct Change {
    enum Kind { Set, RemoveKey, RemoveSection } kind = Set;
    QString section, key;
    QVariant value;
};

// The administrator's file beneath the user's: its values stand where the user's file has
// none, and the keys it fixes (KDE Kiosk's "[$i]") are read from it whatever the user's file
// says and are never written.
struct SystemSection {
    bool fixed = false;            // "[Section][$i]": every key of the section, present or not
    QHash<QString, Entry> entries; // by lower-case key
    QSet<QString> fixedKeys;       // lower-case keys marked "Key[$i]"
};
struct SystemLayer {
    QString path;
    bool fixedAll = false;                  // "[$i]" before the first section: the whole file
    QHash<QString, SystemSection> sections; // by lower-case name
};

struct CachedStore {
    QMutex lock;
    QString path;
    SystemLayer system;
    bool loaded = false;
    QHash<QString, Section> sections; // by lower-case name
    std::vector<Change> pending;
    bool flushPosted = false;
    bool exitHooked = false;
    std::function<void(const QString&)> onFailure;
};

CachedStore& store() {
    static CachedStore* s = new CachedStore; // outlives every static that may read settings at exit
    return *s;
}

QString writeFailureReason(const QString& path);

// Writes the changes held in memory to the file they were read from. Empty on success, else
// the reason; the changes are then kept for the next try. Caller holds the lock.
QString writePending(CachedStore& st) {
    if (st.pending.empty())
        return {};
    // A user's settings file that is the administrator's own (--settings pointed at it) is
    // read, never written.
    const QString own = QFileInfo(st.path).canonicalFilePath();
    if (!own.isEmpty() && own == QFileInfo(st.system.path).canonicalFilePath()) {
        st.pending.clear();
        return QStringLiteral("The settings could not be saved. %1 is the administrator's "
                              "settings file, which the program does not write.")
            .arg(st.path);
    }
    QSettings s(st.path, QSettings::IniFormat);
    for (const Change& c : st.pending) {
        if (c.kind == Change::RemoveSection) {
            s.remove(storedName(s.childGroups(), c.section));
            continue;
        }
        s.beginGroup(storedName(s.childGroups(), c.section));
        if (c.kind == Change::RemoveKey)
            s.remove(storedName(s.childKeys(), c.key));
        else
            s.setValue(storedName(s.childKeys(), c.key), c.value);
        s.endGroup();
    }
    s.sync();
    if (s.status() == QSettings::NoError) {
        st.pending.clear();
        return {};
    }
    return QStringLiteral("The settings could not be saved. %1").arg(writeFailureReason(st.path));
}

// A name as QSettings writes it: "%20" and "%U0444" stand for characters.
QString unescapedName(const QString& raw) {
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        bool ok = false;
        if (c == '%' && i + 5 < raw.size() && raw.at(i + 1) == 'U') {
            const uint u = raw.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(u));
                i += 5;
                continue;
            }
        } else if (c == '%' && i + 2 < raw.size()) {
            const uint u = raw.mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(u));
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Takes the trailing "[...]" groups off a section or key name; true when one of them holds
// the "i" (immutable) flag, as in "Enable[$i]" or "[Mail][$i]".
bool takeFlags(QString& name) {
    bool fixed = false;
    name = name.trimmed();
    while (name.endsWith(']')) {
        const qsizetype open = name.lastIndexOf('[');
        if (open < 0)
            break;
        const QString flags = name.mid(open + 1, name.size() - open - 2);
        if (flags.startsWith('$') && flags.contains('i'))
            fixed = true;
        name = name.left(open).trimmed();
    }
    return fixed;
}

// A value as written by hand or by QSettings: surrounding blanks dropped, quotes taken off,
// and QSettings' backslash escapes ("\\", "\"", "\n", "\x3", "\0") read, so that a line
// copied from a user's file means the same here.
QString iniValue(const QString& raw) {
    const QString v = raw.trimmed();
    QString out;
    for (qsizetype i = 0; i < v.size(); ++i) {
        QChar c = v.at(i);
        if (c == '"')
            continue;
        if (c != '\\' || i + 1 >= v.size()) {
            out += c;
            continue;
        }
        c = v.at(++i);
        const auto number = [&](int base, const QString& digits) {
            qsizetype j = i + 1;
            while (j < v.size() && digits.contains(v.at(j).toLower()))
                ++j;
            const uint n = v.mid(i + 1, j - i - 1).toUInt(nullptr, base);
            i = j - 1;
            return QChar(char16_t(n));
        };
        switch (c.unicode()) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'x':
            out += number(16, QStringLiteral("0123456789abcdef"));
            break;
        case '0':
            out += number(8, QStringLiteral("01234567"));
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Reads the administrator's file. QSettings cannot: it drops the "[$i]" after a section
// header and keeps "Key[$i]" as a key of that name, so the file is read here as plain INI.
SystemLayer readSystemFile(const QString& path) {
    SystemLayer layer;
    layer.path = path;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return layer;
    SystemSection* sec = nullptr;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (line == QLatin1String("[$i]") && !sec) {
                layer.fixedAll = true;
                continue;
            }
            const qsizetype close = line.indexOf(']');
            if (close < 0)
                continue;
            QString name = unescapedName(line.mid(1, close - 1).trimmed());
            QString flags = QLatin1String("x") + line.mid(close + 1); // the flags after the name
            const bool fixed = takeFlags(flags);
            sec = &layer.sections[flat(name).toLower()];
            sec->fixed = sec->fixed || fixed;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || !sec)
            continue;
        QString key = line.left(eq);
        const bool fixed = takeFlags(key);
        key = flat(unescapedName(key));
        if (key.isEmpty())
            continue;
        const QString lower = key.toLower();
        sec->entries.insert(lower, Entry{key, iniValue(line.mid(eq + 1))});
        if (fixed)
            sec->fixedKeys.insert(lower);
    }
    return layer;
}

bool isFixedIn(const SystemLayer& layer, const QString& section, const QString& key) {
    if (layer.fixedAll)
        return true;
    const auto sec = layer.sections.constFind(flat(section).toLower());
    if (sec == layer.sections.constEnd())
        return false;
    return sec->fixed || sec->fixedKeys.contains(flat(key).toLower());
}

const Entry* systemEntry(const SystemLayer& layer, const QString& section, const QString& key) {
    const auto sec = layer.sections.constFind(flat(section).toLower());
    if (sec == layer.sections.constEnd())
        return nullptr;
    const auto e = sec->entries.constFind(flat(key).toLower());
    return e == sec->entries.constEnd() ? nullptr : &*e;
}

// Loads the file when none is loaded or the settings file has changed (what was changed in
// the previous file is written there first). Caller holds the lock.
void ensureLoaded(CachedStore& st) {
    const QString path = CAppPaths::settingsFile();
    if (st.loaded && st.path == path)
        return;
    if (st.loaded && !writePending(st).isEmpty())
        st.pending.clear(); // that file cannot take them; they must not go to the new one
    st.sections.clear();
    st.path = path;
    st.loaded = true;
    // The administrator's file is looked for with the user's: at the first read and on Reload.
    st.system = readSystemFile(CSettingsStore::systemFile());
    QSettings s(path, QSettings::IniFormat);
    for (const QString& group : s.childGroups()) {
        s.beginGroup(group);
        Section& sec = st.sections[flat(group).toLower()];
        if (sec.name.isEmpty())
            sec.name = group;
        for (const QString& key : s.allKeys())
            sec.entries.insert(key.toLower(), Entry{key, s.value(key)});
        s.endGroup();
    }
}

QString textOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// The value that counts: a fixed key's from the administrator's file, else the user's, else
// the administrator's.
const Entry* findEntry(CachedStore& st, const QString& section, const QString& key) {
    ensureLoaded(st);
    if (isFixedIn(st.system, section, key))
        return systemEntry(st.system, section, key);
    const auto sec = st.sections.constFind(flat(section).toLower());
    if (sec != st.sections.constEnd()) {
        const auto e = sec->entries.constFind(flat(key).toLower());
        if (e != sec->entries.constEnd())
            return &*e;
    }
    return systemEntry(st.system, section, key);
}

QString writeFailureReason(const QString& path) {
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    const auto reason = [](const QString& what) {
        return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (QFileInfo::exists(dir) && !QFileInfo(dir).isDir())
        return QStringLiteral("%1: Not a directory").arg(dir);
    if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
        return reason(dir);
    if (info.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return reason(path);
    if (info.isDir())
        return QStringLiteral("%1: Is a directory").arg(path);
    return QStringLiteral("%1: the file could not be written").arg(path);
}

void postFlush(CachedStore& st);

// False, and nothing recorded, for a key the administrator fixed.
bool recordChange(CachedStore& st, const QString& section, const QString& key,
                  const QVariant& value) {
    ensureLoaded(st);
    if (isFixedIn(st.system, section, key))
        return false;
    const QString secName = flat(section), keyName = flat(key);
    Section& sec = st.sections[secName.toLower()];
    if (sec.name.isEmpty())
        sec.name = secName;
    Entry& e = sec.entries[keyName.toLower()];
    if (e.key.isEmpty())
        e.key = keyName;
    e.value = value;
    st.pending.push_back(Change{Change::Set, secName, keyName, value});
    postFlush(st);
    return true;
}

void flushAtExit() {
    CSettingsStore::Flush();
}

// Schedules the write on the application's thread; without an application (or while it
// ends) the change waits for the next Flush or the program's exit. Caller holds the lock.
void postFlush(CachedStore& st) {
    if (!st.exitHooked) {
        st.exitHooked = true;
        std::atexit(flushAtExit);
        if (QCoreApplication::instance())
            qAddPostRoutine(flushAtExit);
    }
    if (st.flushPosted)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return;
    st.flushPosted = true;
    QMetaObject::invokeMethod(
        app,
        [] { QTimer::singleShot(CSettingsStore::kFlushDelayMs, [] { CSettingsStore::Flush(); }); },
        Qt::QueuedConnection);
}

} // namespace

const std::vector<SettingDef>& AllSettings() {
    return kSettings;
}

const SettingDef& Definition(SettingId id) {
    return kSettings[size_t(id)];
}

bool IsProgramSection(const QString& section) {
    for (const char* f : kFixedSections)
        if (section.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* own : {"Refresh", "BarStates", "Recent File List", "Startup"})
        if (section.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const SettingDef* FindSetting(const QString& section, const QString& key) {
    bool fixed = false;
    for (const char* f : kFixedSections)
        fixed = fixed || section.compare(QLatin1String(f), Qt::CaseInsensitive) == 0;
    const QString inSection = fixed ? section : QStringLiteral("Refresh");
    for (const SettingDef& d : kSettings)
        if (inSection.compare(QLatin1String(d.section), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(d.key), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

int GetProfileInt(const QString& section, const QString& key, int def) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    const Entry* e = findEntry(st, section, key);
    if (!e)
        return def;
    bool ok = false;
    const int n = textOf(e->value).trimmed().toInt(&ok);
    return ok ? n : def;
}

QString GetProfileString(const QString& section, const QString& key, const QString& def) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    const Entry* e = findEntry(st, section, key);
    return e ? textOf(e->value) : def;
}

bool WriteProfileInt(const QString& section, const QString& key, int value) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    return recordChange(st, section, key, QVariant(value));
}

bool WriteProfileString(const QString& section, const QString& key, const QString& value) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    // Always stored as a text, even when it looks like a number.
    return recordChange(st, section, key, QVariant(value));
}

bool RemoveProfileKey(const QString& section, const QString& key) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    ensureLoaded(st);
    if (isFixedIn(st.system, section, key))
        return false;
    const QString secName = flat(section), keyName = flat(key);
    const auto sec = st.sections.find(secName.toLower());
    if (sec == st.sections.end() || !sec->entries.remove(keyName.toLower()))
        return true;
    st.pending.push_back(Change{Change::RemoveKey, secName, keyName, {}});
    postFlush(st);
    return true;
}

bool IsFixed(const QString& section, const QString& key) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    ensureLoaded(st);
    return isFixedIn(st.system, section, key);
}

void DeleteProfileSection(const QString& section) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    ensureLoaded(st);
    const QString name = flat(section);
    st.sections.remove(name.toLower());
    st.pending.push_back(Change{Change::RemoveSection, name, {}, {}});
    postFlush(st);
}

QString CSettingsStore::Flush() {
    CachedStore& st = store();
    QString failure;
    std::function<void(const QString&)> onFailure;
    {
        QMutexLocker lock(&st.lock);
        st.flushPosted = false;
        failure = writePending(st);
        if (failure.isEmpty())
            return {};
        onFailure = st.onFailure;
    }
    if (onFailure)
        onFailure(failure);
    else
        std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
    return failure;
}

void CSettingsStore::Reload() {
    Flush();
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    st.loaded = false;
}

// An administrator's file is one the user cannot change: owned by root and writable by no
// one else. It is looked for in the folders of XDG_CONFIG_DIRS and always in /etc/xdg, so a
// user who changes the environment does not lose it; QUORVIA_SYSTEM_SETTINGS names a file
// (for tests and trials) only where no administrator's file is installed.
QString CSettingsStore::systemFile() {
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(':', Qt::SkipEmptyParts);
    if (!dirs.contains(QStringLiteral("/etc/xdg")))
        dirs.append(QStringLiteral("/etc/xdg"));
    for (const QString& dir : dirs) {
        const QString path = dir + QStringLiteral("/Quorvia/Quorvia Session Viewer.ini");
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
            return path;
    }
    return qEnvironmentVariable("QUORVIA_SYSTEM_SETTINGS");
}

void CSettingsStore::setWriteFailureHandler(std::function<void(const QString&)> handler) {
    CachedStore& st = store();
    QMutexLocker lock(&st.lock);
    st.onFailure = std::move(handler);
}

namespace {
QString sectionOf(SettingId id) {
    return QLatin1String(Definition(id).section);
}
QString keyOf(SettingId id) {
    return QLatin1String(Definition(id).key);
}
} // namespace

int Value(IntSetting key) {
    return Value(sectionOf(key.id), key);
}

QString Value(TextSetting key) {
    QString v = Stored(key);
    if (v.isEmpty() && Definition(key.id).emptyMeans)
        v = QString::fromUtf8(Definition(key.id).emptyMeans);
    return v;
}

QString Stored(TextSetting key) {
    return Stored(sectionOf(key.id), key);
}

bool Store(IntSetting key, int value) {
    return Store(sectionOf(key.id), key, value);
}

bool Store(TextSetting key, const QString& value) {
    return Store(sectionOf(key.id), key, value);
}

bool IsFixed(IntSetting key) {
    return IsFixed(sectionOf(key.id), keyOf(key.id));
}

bool IsFixed(TextSetting key) {
    return IsFixed(sectionOf(key.id), keyOf(key.id));
}

bool IsFixed(SettingId id) {
    return IsFixed(sectionOf(id), keyOf(id));
}

bool Remove(TextSetting key) {
    return RemoveProfileKey(sectionOf(key.id), keyOf(key.id));
}

int Value(const QString& section, IntSetting key) {
    return GetProfileInt(section, keyOf(key.id), Definition(key.id).intDefault);
}

QString Stored(const QString& section, TextSetting key) {
    return GetProfileString(section, keyOf(key.id));
}

bool Store(const QString& section, IntSetting key, int value) {
    return WriteProfileInt(section, keyOf(key.id), value);
}

bool Store(const QString& section, TextSetting key, const QString& value) {
    return WriteProfileString(section, keyOf(key.id), value);
}

std::vector<int> ReadColumnWidths(const QStringList& titles) {
    std::vector<int> widths;
    int previous = 75;
    for (const QString& t : titles) {
        previous = GetProfileInt("Columns", t + "Size", previous);
        widths.push_back(previous);
    }
    return widths;
}

std::optional<CWindowPlacement> CWindowPlacement::parse(const QString& text) {
    const QStringList parts = text.split(',');
    if (text.isEmpty() || parts.size() != 10)
        return std::nullopt;
    long long n[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    CWindowPlacement p;
    p.flags = unsigned(n[0]);
    p.showCmd = unsigned(n[1]);
    p.minX = int(n[2]);
    p.minY = int(n[3]);
    p.maxX = int(n[4]);
    p.maxY = int(n[5]);
    p.left = int(n[6]);
    p.top = int(n[7]);
    p.right = int(n[8]);
    p.bottom = int(n[9]);
    return p;
}

QString CWindowPlacement::toString() const {
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
        .arg(flags)
        .arg(showCmd)
        .arg(minX)
        .arg(minY)
        .arg(maxX)
        .arg(maxY)
        .arg(left)
        .arg(top)
        .arg(right)
        .arg(bottom);
}

std::optional<CWindowPlacement> ReadPlacement(const QString& key) {
    return CWindowPlacement::parse(GetProfileString("WinPos", key));
}

void WritePlacement(const QString& key, const CWindowPlacement& placement) {
    WriteProfileString("WinPos", key, placement.toString());
}
