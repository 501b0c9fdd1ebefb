/*
 * Reads the groups file into CGroupLists and converts SNMP and RADIUS settings to and from its
 * key=value lines. ReadGroupsFile loads the whole text, forEachLine cuts it into views, and
 * GroupParser moves through its states line by line, passing keys it does not know to
 * ReadSnmpConfigLine and then ReadRadiusConfigLine. Those two answer 1 for a line taken, 0 for a
 * bad value and -1 for a key that is not their own. Secrets are written through CryptPass and then
 * EscapeScrambled, and read back through UnescapeScrambled and then CryptPass, which needs the
 * same key both times.
 */
#include "groups/GroupsFile.h"

#include "app/FileTarget.h"

#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "radius/RadiusPacket.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr int kKeyLength = 13;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// Scrambling can yield blanks and line ends, which trimming and line splitting would eat, so these
// are escaped. The percent sign is escaped too, or a scrambled text holding "%41" would read back
// as "A".
bool needsEscape(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'%';
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    return -1;
}

// A key as the file spells it against a key in lower case: only ASCII letters change case,
// as the keys of the file are plain ASCII, so no text is made to compare them.
bool isKey(QStringView key, QLatin1StringView lower) {
    if (key.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        char16_t c = key.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != lower.at(i).unicode())
            return false;
    }
    return true;
}

QStringView trimTrailing(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

// Parse state of the group section.
struct GroupParser {
    explicit GroupParser(CGroupLists& l) : lists(l), key(ScrambleKey()) {}
    CGroupLists& lists;
    const QString key; // fetched once per file
    bool inSection = false;
    bool expectName = false;
    // Set by an "[encrypt]" line and kept until the end of the file, so secrets on lines above it
    // are read as plain text.
    bool decrypt = false;
    int state =
        -1; // -1 before any group, 0 group opened, 1 unit done, 2 alias, 3 host, 4 community
    QString group;
    QString alias; // of the unit being read, until its host line makes it a unit
    // a unit's community line was the last line of a unit read: its SNMP lines may follow
    bool unitRead = false;

    QString secret(QStringView value) const {
        return decrypt ? CryptPass(UnescapeScrambled(value.toString()), key) : value.toString();
    }

    // A unit that ended after its community has no password (its record keeps an empty one).
    void closeUnit() {
        // States 2 and 3 are left alone, so a unit lacking its host or community still shows as an
        // error in the caller's check.
        if (state == 4)
            state = 1;
    }

    // Returns false on a syntax error. Only the values kept become texts of their own: a
    // file is read without a string per line.
    bool line(QStringView text) {
        if (text == QLatin1String("[ZivavUzoz]")) {
            inSection = true;
            return true;
        }
        if (text == QLatin1String("[EndZivavUzoz]")) {
            closeUnit();
            inSection = false;
            // a unit cut short (no host or no community) is an error
            return state != 2 && state != 3;
        }
        if (!inSection)
            return true;

        // The first "=" splits the line, so a value may hold more of them: "Community=a=b" gives
        // the value "a=b". A line without one is compared whole as a key.
        const qsizetype eq = text.indexOf(u'=');
        const QStringView k = eq < 0 ? text : text.left(eq);
        const QStringView value = eq < 0 ? QStringView() : trimTrailing(text.mid(eq + 1));
        if (isKey(k, QLatin1StringView("[encrypt]"))) {
            decrypt = true;
        } else if (isKey(k, QLatin1StringView("[group]"))) {
            closeUnit();
            unitRead = false;
            // State 1 also follows a bare group name, so a group without units may be followed by
            // the next; a "[group]" line straight after another one fails, as state is still 0.
            if (state != 1 && state != -1)
                return false;
            state = 0;
            expectName = true;
        } else if (isKey(k, QLatin1StringView("groupname"))) {
            if (!expectName)
                return true;
            if (value.isEmpty() || state != 0)
                return false;
            group = value.toString();
            lists.m_csaGroupNames.append(group);
            state = 1;
            expectName = false;
        } else if (isKey(k, QLatin1StringView("alias"))) {
            closeUnit();
            unitRead = false;
            if (state != 1)
                return false;
            alias = value.toString();
            state = 2;
        } else if (isKey(k, QLatin1StringView("host"))) {
            if (state != 2)
                return false;
            // The unit joins the list here, before its community is known, so later lines reach it
            // through m_units.last(). State 3 marks that last unit as incomplete.
            CGroupUnit unit;
            unit.group = group;
            unit.alias = alias;
            unit.host = value.toString();
            lists.m_units.append(std::move(unit));
            state = 3;
        } else if (isKey(k, QLatin1StringView("community"))) {
            if (state != 3)
                return false;
            lists.m_units.last().community = secret(value);
            state = 4;
            unitRead = true;
        } else if (isKey(k, QLatin1StringView("portmaster"))) {
            if (state != 4)
                return false;
            lists.m_units.last().password = secret(value);
            state = 1;
        } else {
            // the SNMP and RADIUS lines that follow a unit's community (and PortMaster) lines
            CSnmpCredentials snmp = unitRead ? lists.m_units.last().snmp : CSnmpCredentials();
            // The readers fill copies, so a refused line leaves the stored unit as it was. With
            // unitRead false the copies start as defaults, since m_units may be empty and last()
            // needs an element; the reading then just tells whether the key is known.
            int taken = ReadSnmpConfigLine(k, value, decrypt, key, snmp);
            CRadiusUnit radius = unitRead ? lists.m_units.last().radius : CRadiusUnit();
            if (taken < 0)
                taken = ReadRadiusConfigLine(k, value, decrypt, key, radius);
            if (taken < 0)
                return true;
            if (taken == 0 || !unitRead)
                return false;
            // From here a portmaster line is refused, as it needs state 4: the password has to
            // come before the SNMP and RADIUS lines.
            closeUnit();
            lists.m_units.last().snmp = snmp;
            lists.m_units.last().radius = radius;
        }
        return true;
    }
};

} // namespace

QString ScrambleKey() {
    const QString key = Value(Setting::ScrambleKey);
    // The stored setting is used only when it is exactly 13 ASCII digits; otherwise the emptyMeans
    // text of its definition takes its place.
    bool digits = key.size() == kKeyLength;
    for (QChar c : key)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits)
        return key;
    const SettingDef* def = FindSetting("QuorviaSettings", "ScrambleKey");
    return QString::fromLatin1(def->emptyMeans);
}

QString CryptPass(const QString& text) {
    return CryptPass(text, ScrambleKey());
}

QString CryptPass(const QString& text, const QString& key) {
    // Text and key are aligned at their ends; the key repeats towards the start of the text.
    QString out = text;
    const qsizetype n = text.size();
    const qsizetype m = key.size();
    // An empty key leaves the text unscrambled; the remainder by m below would otherwise divide by
    // zero.
    if (m == 0)
        return out;
    for (qsizetype i = 0; i < n; ++i) {
        // For a text of 5 characters and a key of 3 the key positions used are 1, 2, 0, 1, 2: the
        // last characters of both meet, and the start of the text gets the tail of a repeat.
        const QChar digit = key.at(m - 1 - (n - 1 - i) % m);
        // XOR undoes itself, so one function both scrambles and restores: "E" (0x45) with "5"
        // (0x35) gives "p" (0x70), and "p" with "5" gives "E". A character equal to its key digit
        // becomes U+0000, which EscapeScrambled turns into "%00".
        out[i] = QChar(char16_t(text.at(i).unicode() ^ digit.unicode()));
    }
    return out;
}

QString EscapeScrambled(const QString& scrambled) {
    QString out;
    out.reserve(scrambled.size());
    for (QChar c : scrambled) {
        // Two digits suffice, as needsEscape picks nothing above 0x7F. In the pattern the first
        // percent sign is literal and %1 is the marker, so a tab becomes "%09".
        if (needsEscape(c))
            out += QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QChar(u'0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString UnescapeScrambled(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == u'%' && i + 2 < stored.size()) {
            const int hi = hexValue(stored.at(i + 1));
            const int lo = hexValue(stored.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                out += QChar(char16_t(hi * 16 + lo));
                // With the loop's own step this passes the whole escape, and decoded characters
                // are not looked at again: "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        // not an escape (a hand-edited file): keep it as it stands
        out += c;
    }
    return out;
}

QString TrimTrailing(const QString& text) {
    return text.left(trimTrailing(text).size());
}

void SplitConfigLine(const QString& line, QString& key, QString& value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) {
        key = line.toLower();
        value.clear();
        return;
    }
    key = line.left(eq).toLower();
    value = TrimTrailing(line.mid(eq + 1));
}

namespace {

// The whole file as text. False when it cannot be read.
bool readConfigText(const QString& path, QString* text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// Calls take(line) for every line of text, without its line end (LF, or CR LF).
template <typename Take> void forEachLine(const QString& text, Take take) {
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        // A last line without a line end is still passed on, while a line end closing the text
        // adds no empty line after it. An empty line in between is passed as an empty view.
        qsizetype end = all.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? all.size() : end + 1;
        if (end < 0)
            end = all.size();
        if (end > start && all.at(end - 1) == u'\r')
            --end;
        // take stops the walk by returning false. Its view points into text, so a line to be kept
        // has to be copied, as ReadConfigLines does.
        if (!take(all.mid(start, end - start)))
            return;
        start = next;
    }
}

} // namespace

bool ReadConfigLines(const QString& path, QStringList& lines) {
    lines.clear();
    QString text;
    if (!readConfigText(path, &text))
        return false;
    forEachLine(text, [&](QStringView line) {
        lines.append(line.toString());
        return true;
    });
    return true;
}

int WriteConfigFile(const QString& path, const QByteArray& text, QString* error) {
    // communities and passwords: nobody but the owner may read them
    return CFileTarget::write(path, text, error, CFileTarget::Mode::OwnerOnly) ? 1 : 0;
}

// Returns 1 when the file was read, 0 otherwise. A syntax error is told through syntaxError or a
// message box, but a file that cannot be created or opened gives 0 without a text. After a syntax
// error lists keeps the units read before it.
int ReadGroupsFile(const QString& path, CGroupLists& lists, QString* syntaxError) {
    const auto tell = [syntaxError] {
        const QString text = QString::fromLatin1(kGroupsFileSyntaxError);
        if (syntaxError)
            *syntaxError = text;
        else
            CMessageBox::show(text, CMessageBox::Exclamation);
    };
    lists.clearGroupLists();
    if (!QFile::exists(path)) {
        // a missing file is created empty; NewOnly keeps a file that a writer has just put there
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly) &&
            !QFile::exists(path))
            return 0;
    }
    QString text;
    if (!readConfigText(path, &text))
        return 0;

    GroupParser parser(lists);
    bool syntaxOk = true;
    forEachLine(text, [&](QStringView line) { return syntaxOk = parser.line(line); });
    if (!syntaxOk) {
        tell();
        return 0;
    }
    // a file that ends inside a unit (no "[EndZivavUzoz]")
    parser.closeUnit();
    if (parser.state == 2 || parser.state == 3) {
        tell();
        return 0;
    }
    return 1;
}

int AddGroup(CGroupLists& lists, const QString& name) {
    const QString trimmed = TrimTrailing(name);
    // Names are compared after trimming and by case: with "Main" in the list, "Main " is refused
    // and "main" is added.
    if (trimmed.isEmpty() || lists.m_csaGroupNames.contains(trimmed))
        return 0;
    lists.m_csaGroupNames.append(trimmed);
    return 1;
}

QStringList SnmpConfigLines(const CSnmpCredentials& c, bool scramble, const QString& key) {
    using Level = CSnmpCredentials::Level;
    QStringList lines;
    if (c.version == CSnmpCredentials::Version::V1)
        return lines;
    const auto secret = [&](const QString& value) {
        return scramble ? EscapeScrambled(CryptPass(value, key)) : value;
    };
    lines << QStringLiteral("Snmpversion=") + CSnmpCredentials::VersionText(c.version);
    if (!c.isV3())
        return lines;
    lines << QStringLiteral("Securityname=") + c.securityName
          << QStringLiteral("Securitylevel=") + CSnmpCredentials::LevelText(c.level);
    // The level decides which protocol and passphrase lines appear, so a passphrase still held in
    // c at a lower level is not written.
    if (c.level != Level::NoAuthNoPriv)
        lines << QStringLiteral("Authprotocol=") + CSnmpCredentials::AuthText(c.auth)
              << QStringLiteral("Authpassphrase=") + secret(c.authPassphrase);
    if (c.level == Level::AuthPriv)
        lines << QStringLiteral("Privprotocol=") + CSnmpCredentials::PrivText(c.priv)
              << QStringLiteral("Privpassphrase=") + secret(c.privPassphrase);
    if (!c.context.isEmpty())
        lines << QStringLiteral("Context=") + c.context;
    return lines;
}

// The field belonging to the key is set on its own, without checking it against the others, so the
// lines may come in different orders.
int ReadSnmpConfigLine(QStringView key, QStringView value, bool decrypt, const QString& scrambleKey,
                       CSnmpCredentials& c) {
    const auto secret = [&] {
        return decrypt ? CryptPass(UnescapeScrambled(value.toString()), scrambleKey)
                       : value.toString();
    };
    const QString text = value.toString();
    if (isKey(key, QLatin1StringView("snmpversion")))
        return CSnmpCredentials::ParseVersion(text, &c.version) ? 1 : 0;
    if (isKey(key, QLatin1StringView("securityname"))) {
        c.securityName = text;
        return 1;
    }
    if (isKey(key, QLatin1StringView("securitylevel")))
        return CSnmpCredentials::ParseLevel(text, &c.level) ? 1 : 0;
    if (isKey(key, QLatin1StringView("authprotocol")))
        return CSnmpCredentials::ParseAuth(text, &c.auth) ? 1 : 0;
    if (isKey(key, QLatin1StringView("privprotocol")))
        return CSnmpCredentials::ParsePriv(text, &c.priv) ? 1 : 0;
    if (isKey(key, QLatin1StringView("authpassphrase"))) {
        c.authPassphrase = secret();
        return 1;
    }
    if (isKey(key, QLatin1StringView("privpassphrase"))) {
        c.privPassphrase = secret();
        return 1;
    }
    if (isKey(key, QLatin1StringView("context"))) {
        c.context = text;
        return 1;
    }
    return -1;
}

QStringList RadiusConfigLines(const CRadiusUnit& r, bool scramble, const QString& key) {
    QStringList lines;
    if (!r.nasIp.isEmpty())
        lines << QStringLiteral("Nasip=") + r.nasIp;
    // The NAS address stands by itself; port, secret and attributes are written only with the
    // disconnect method on, so turning it off drops them from the lines.
    if (!r.disconnect)
        return lines;
    lines << QStringLiteral("Hangupmethod=rfc5176")
          << QStringLiteral("Dynauthport=") + QString::number(r.port)
          << QStringLiteral("Dynauthsecret=") +
                 (scramble ? EscapeScrambled(CryptPass(r.secret, key)) : r.secret);
    if (r.attributes != CRadiusUnit::DefaultAttributes())
        lines << QStringLiteral("Dynauthattributes=") + r.attributes.join(u',');
    return lines;
}

int ReadRadiusConfigLine(QStringView key, QStringView value, bool decrypt,
                         const QString& scrambleKey, CRadiusUnit& r) {
    const QString text = value.toString();
    if (isKey(key, QLatin1StringView("nasip"))) {
        // A NAS-IP-Address is an IPv4 address in accounting records.
        if (!RadiusIPv4(text))
            return 0;
        r.nasIp = text;
        return 1;
    }
    if (isKey(key, QLatin1StringView("hangupmethod"))) {
        if (text.compare(QLatin1String("rfc5176"), Qt::CaseInsensitive) == 0)
            r.disconnect = true;
        else if (text.compare(QLatin1String("snmp"), Qt::CaseInsensitive) == 0)
            r.disconnect = false;
        else
            return 0;
        return 1;
    }
    if (isKey(key, QLatin1StringView("dynauthport"))) {
        bool ok = false;
        const int port = text.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return 0;
        r.port = port;
        return 1;
    }
    if (isKey(key, QLatin1StringView("dynauthsecret"))) {
        r.secret = decrypt ? CryptPass(UnescapeScrambled(text), scrambleKey) : text;
        return 1;
    }
    if (isKey(key, QLatin1StringView("dynauthattributes"))) {
        // Known names only, in the file's order and spelled as the program spells them.
        const QStringList known = CRadiusUnit::DefaultAttributes();
        QStringList chosen;
        for (const QString& part : text.split(u',')) {
            const QString name = part.trimmed();
            const auto found = std::find_if(known.cbegin(), known.cend(), [&](const QString& k) {
                return k.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (found == known.cend())
                return 0;
            if (!chosen.contains(*found))
                chosen << *found;
        }
        // Assigned after the loop, so an unknown name leaves the earlier attributes in place.
        r.attributes = chosen;
        return 1;
    }
    return -1;
}

// Only the group name is trimmed, to match the names AddGroup stores; whether that group exists is
// not checked. radius keeps its default, since it is not among the arguments.
void AddUnit(CGroupLists& lists, const QString& group, const QString& alias, const QString& host,
             const QString& community, const QString& password, const CSnmpCredentials& snmp) {
    CGroupUnit unit;
    unit.group = TrimTrailing(group);
    unit.alias = alias;
    unit.host = host;
    unit.community = community;
    unit.password = password;
    unit.snmp = snmp;
    lists.m_units.append(std::move(unit));
}
