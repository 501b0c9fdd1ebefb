#include "SettingsStore.h"

#include "AppPaths.h"

#include <QMutex>
#include <QSettings>

namespace {

constexpr SettingType I = SettingType::Int;
constexpr SettingType T = SettingType::Text;

const std::vector<SettingDef> kSettings = {
    // General settings
    {"QuorviaSettings", "Excessive", I, 8, nullptr},
    {"QuorviaSettings", "ColumnSort", I, 1, nullptr},
    {"QuorviaSettings", "AutoSort", I, 1, nullptr},
    {"QuorviaSettings", "SortAscDesc", I, 1, nullptr},
    {"QuorviaSettings", "ShowDigital", I, 1, nullptr},
    {"QuorviaSettings", "ShowExcess", I, 1, nullptr},
    {"QuorviaSettings", "ShowLogins", I, 1, nullptr},
    {"QuorviaSettings", "Combined", I, 1, nullptr},
    {"QuorviaSettings", "ReportFilename", T, 0, "Quorvia.log"},
    {"QuorviaSettings", "Timeout", T, 0, "3000"},
    {"QuorviaSettings", "Retries", T, 0, "5"},
    {"QuorviaSettings", "Maximize", I, 0, nullptr},
    {"QuorviaSettings", "ResolveHosts", I, 0, nullptr},
    {"QuorviaSettings", "GroupName", T, 0, nullptr},
    {"QuorviaSettings", "Options", I, 0, nullptr},
    {"QuorviaSettings", "Hangup", I, 0, nullptr},
    {"QuorviaSettings", "Comm", I, 0, nullptr},
    {"QuorviaSettings", "Enable", I, 0, nullptr},
    {"QuorviaSettings", "LockMQR", I, 0, nullptr},
    {"QuorviaSettings", "ECFG", I, 0, nullptr},
    {"QuorviaSettings", "MMS", T, 0, nullptr},
    {"QuorviaSettings", "DebugLog", I, 0, nullptr},
    {"QuorviaSettings", "DebugLogFile", T, 0, "Debug.log"},
    {"QuorviaSettings", "ShowIcon", I, 0, nullptr},
    {"QuorviaSettings", "ShowLights", I, 0, nullptr},
    {"QuorviaSettings", "ShowAllLucent", I, 0, nullptr},
    {"QuorviaSettings", "TelCMD", T, 0, "x-terminal-emulator -e telnet $host $port"},
    {"QuorviaSettings", "TelPort", I, 23, nullptr},
    {"QuorviaSettings", "Portmaster", T, 0, nullptr},
    // Key that scrambles communities and passwords in the groups file (13 digits)
    {"QuorviaSettings", "ScrambleKey", T, 0, "5829173460158"},
    // Key that scrambles the administrator password kept as "MMS" (12 characters)
    {"QuorviaSettings", "PasswordKey", T, 0, "Qv7#mR2t!Lp9"},
    // PortMaster console: how long a telnet connect, and each wait for the unit's reply, may
    // take (ms) before that step counts as failed
    {"QuorviaSettings", "TelnetConnectTimeout", I, 10000, nullptr},
    {"QuorviaSettings", "TelnetReplyTimeout", I, 30000, nullptr},
    // Bounds of one SNMP table walk: a unit whose table goes on past this many rows, or past
    // this many seconds, is read as incomplete (an agent whose indexes never end would
    // otherwise take every row it makes up)
    {"QuorviaSettings", "WalkMaxRows", I, 10000, nullptr},
    {"QuorviaSettings", "WalkMaxSeconds", I, 300, nullptr},
    // Start-up
    {"Startup", "EnableAutoStart", I, 0, nullptr},
    {"Startup", "StartSesssions", I, 0, nullptr},
    {"Startup", "StartInTray", I, 0, nullptr},
    {"Startup", "Tile", I, -1, nullptr},
    // Columns
    {"Columns", "Username", I, 1, nullptr},
    {"Columns", "Elapsed", I, 1, nullptr},
    {"Columns", "Idle", I, 1, nullptr},
    {"Columns", "Xmit", I, 1, nullptr},
    {"Columns", "Recv", I, 1, nullptr},
    {"Columns", "InOctets", I, 1, nullptr},
    {"Columns", "OutOctets", I, 1, nullptr},
    {"Columns", "MTU", I, 1, nullptr},
    {"Columns", "Modem", I, 1, nullptr},
    {"Columns", "IpAddress", I, 1, nullptr},
    {"Columns", "Session", I, 1, nullptr},
    {"Columns", "Service", I, 1, nullptr},
    {"Columns", "AutoSize", I, 1, nullptr},
    {"Columns", "ColOrder", T, 0,
     "Username:Elapsed:Idle:Xmit:Recv:Packets In:Packets Out:MTU:Modem:IP Address:Session "
     "#:Service"},
    // Window placements
    {"WinPos", "Main", T, 0, nullptr},
    {"WinPos", "SysInfo", T, 0, nullptr},
    // Printing
    {"Printer", "Top", I, 200, nullptr},
    {"Printer", "Bottom", I, 200, nullptr},
    {"Printer", "Left", I, 200, nullptr},
    {"Printer", "Right", I, 200, nullptr},
    {"Printer", "HeaderSize", I, 8, nullptr},
    {"Printer", "FooterSize", I, 6, nullptr},
    {"Printer", "BodySize", I, 6, nullptr},
    {"Printer", "HeaderFont", T, 0, "Arial"},
    {"Printer", "FooterFont", T, 0, "Times New Roman"},
    {"Printer", "BodyFont", T, 0, "Arial"},
    {"Printer", "XPadding", I, 10, nullptr},
    {"Printer", "YPadding", I, 10, nullptr},
    {"Printer", "XSpacing", I, 1, nullptr},
    {"Printer", "YSpacing", I, 1, nullptr},
    {"Printer", "LineWidth", I, 5, nullptr},
    // Mail
    {"Mail", "SMTP", T, 0, nullptr},
    {"Mail", "Admin", T, 0, nullptr},
    {"Mail", "ReplyTo", T, 0, nullptr},
    {"Mail", "Domain", T, 0, nullptr},
    {"Mail", "Subject", T, 0, "Internet Account Notification"},
    // Mail server time-outs in milliseconds: no connect or wait for a reply lasts longer
    {"Mail", "ConnectTimeout", I, 10000, nullptr},
    {"Mail", "ReplyTimeout", I, 30000, nullptr},
    // Automatic hang-up
    {"AutoHangup", "EmailUser", I, 0, nullptr},
    {"AutoHangup", "WarnFile", T, 0, "UserMail.cfg"},
    {"AutoHangup", "EmailMultiple", I, 0, nullptr},
    {"AutoHangup", "WarnMultiple", T, 0, "UserMailML.cfg"},
    {"AutoHangup", "LogSummary", I, 0, nullptr},
    {"AutoHangup", "AdminLogFile", T, 0, "AdminData.log"},
    {"AutoHangup", "EmailAdmin", I, 0, nullptr},
    {"AutoHangup", "LogDebug", I, 0, nullptr},
    {"AutoHangup", "GraceDisable", I, 1, nullptr},
    {"AutoHangup", "EmailFilter", I, 0, nullptr},
    // Refresh options; a start-up group's section has the same keys
    {"Refresh", "AutoRefreshSecs", I, 30, nullptr},
    {"Refresh", "CKHtml", I, 0, nullptr},
    {"Refresh", "HTMLFileName", T, 0, "Quorvia.htm"},
    {"Refresh", "EmailHTML", I, 0, nullptr},
    {"Refresh", "CKText", I, 0, nullptr},
    {"Refresh", "TextFileName", T, 0, "Quorvia.txt"},
    {"Refresh", "Overwrite", I, 1, nullptr},
    {"Refresh", "IncLogs", I, 0, nullptr},
    {"Refresh", "EmailText", I, 0, nullptr},
    {"Refresh", "CKLog", I, 0, nullptr},
    {"Refresh", "LogFileName", T, 0, "Quorvia.log"},
    {"Refresh", "AutoHangup", I, 0, nullptr},
    {"Refresh", "SesLimit", I, 0, nullptr},
};

const char* const kFixedSections[] = {"QuorviaSettings", "Startup", "Columns",   "WinPos",
                                      "Printer",         "Mail",    "AutoHangup"};

// One lock for every access: the worker threads read while the window thread writes.
QMutex g_storeLock;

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

// Opens the store positioned inside a section (by its stored spelling when there is one).
void enterSection(QSettings& s, const QString& section) {
    s.beginGroup(storedName(s.childGroups(), flat(section)));
}

QSettings::Format iniFormat() {
    return QSettings::IniFormat;
}

} // namespace

const std::vector<SettingDef>& AllSettings() {
    return kSettings;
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
    QMutexLocker lock(&g_storeLock);
    QSettings s(CAppPaths::settingsFile(), iniFormat());
    enterSection(s, section);
    const QVariant v = s.value(storedName(s.childKeys(), flat(key)));
    if (!v.isValid())
        return def;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

QString GetProfileString(const QString& section, const QString& key, const QString& def) {
    QMutexLocker lock(&g_storeLock);
    QSettings s(CAppPaths::settingsFile(), iniFormat());
    enterSection(s, section);
    const QVariant v = s.value(storedName(s.childKeys(), flat(key)));
    if (!v.isValid())
        return def;
    return v.toString();
}

void WriteProfileInt(const QString& section, const QString& key, int value) {
    QMutexLocker lock(&g_storeLock);
    QSettings s(CAppPaths::settingsFile(), iniFormat());
    enterSection(s, section);
    s.setValue(storedName(s.childKeys(), flat(key)), value);
}

void WriteProfileString(const QString& section, const QString& key, const QString& value) {
    QMutexLocker lock(&g_storeLock);
    QSettings s(CAppPaths::settingsFile(), iniFormat());
    enterSection(s, section);
    // Always stored as a text, even when it looks like a number.
    s.setValue(storedName(s.childKeys(), flat(key)), QVariant(value));
}

void DeleteProfileSection(const QString& section) {
    QMutexLocker lock(&g_storeLock);
    QSettings s(CAppPaths::settingsFile(), iniFormat());
    s.remove(storedName(s.childGroups(), flat(section)));
}

int SettingInt(const QString& section, const QString& key) {
    const SettingDef* d = FindSetting(section, key);
    return GetProfileInt(section, key, d ? d->intDefault : 0);
}

QString SettingText(const QString& section, const QString& key) {
    const SettingDef* d = FindSetting(section, key);
    QString v = GetProfileString(section, key);
    if (v.isEmpty() && d && d->emptyMeans)
        v = QString::fromLatin1(d->emptyMeans);
    return v;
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
