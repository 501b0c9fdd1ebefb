/*
 * Reads the groups file into the parallel lists of a CGroupLists and supplies the pieces that
 * reading and writing share: scrambling, escaping, line splitting and saving. ReadGroupsFile loads
 * the lines and feeds them in order to GroupParser, whose state number admits a key only in its
 * place: alias, host, community, then an optional portmaster. Stored secrets pass
 * UnescapeScrambled and then CryptPass, so a writer has to apply CryptPass first and
 * EscapeScrambled second. The five unit lists must stay equal in length, because one index
 * describes one unit in all of them.
 */
#include "GroupsFile.h"

#include "app/FileTarget.h"

#include "app/MessageBox.h"
#include "app/SettingsStore.h"

#include <QFile>

namespace {

constexpr int kKeyLength = 13;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// A raw newline would split the stored line and a trailing blank would be trimmed on reading. The
// percent sign is included because a scrambled text that happens to hold "%41" would otherwise
// come back as "A".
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

// Parse state of the group section.
struct GroupParser {
    explicit GroupParser(CGroupLists& l) : lists(l), key(ScrambleKey()) {}
    CGroupLists& lists;
    const QString key; // fetched once per file
    bool inSection = false;
    // Set by "[group]" and cleared by the first groupname, so a further groupname in the same
    // group is skipped instead of being an error.
    bool expectName = false;
    // Once "[encrypt]" is seen this stays on for the rest of the file; values read before that
    // line are taken as plain text.
    bool decrypt = false;
    int state =
        -1; // -1 before any group, 0 group opened, 1 unit done, 2 alias, 3 host, 4 community
    QString group;

    QString secret(const QString& value) const {
        return decrypt ? CryptPass(UnescapeScrambled(value), key) : value;
    }

    // A unit that ended after its community has no password.
    void closeUnit() {
        // State 4 means the community is stored and the password is not, so the empty entry brings
        // the five lists back to equal length. In other states nothing happens, which lets every
        // place where a unit may end call this.
        if (state == 4) {
            lists.m_csaUnitPassword.append(QString());
            state = 1;
        }
    }

    // Returns false on a syntax error.
    bool line(const QString& text) {
        // The section markers are compared as written, before SplitConfigLine lowers the case of
        // the keys. Lines outside the section are ignored.
        if (text == QLatin1String("[ZivavUzoz]")) {
            inSection = true;
            return true;
        }
        if (text == QLatin1String("[EndZivavUzoz]")) {
            closeUnit();
            inSection = false;
            // a unit cut short would leave the unit lists of unequal length
            return state != 2 && state != 3;
        }
        if (!inSection)
            return true;

        QString k, value;
        SplitConfigLine(text, k, value);
        if (k == QLatin1String("[encrypt]")) {
            decrypt = true;
        } else if (k == QLatin1String("[group]")) {
            closeUnit();
            // State 1 covers both a named group without units and a finished unit. A group still
            // unnamed (0) or a unit cut short (2 or 3) is an error here.
            if (state != 1 && state != -1)
                return false;
            state = 0;
            expectName = true;
        } else if (k == QLatin1String("groupname")) {
            if (!expectName)
                return true;
            if (value.isEmpty() || state != 0)
                return false;
            lists.m_csaGroupNames.append(value);
            group = value;
            state = 1;
            expectName = false;
        } else if (k == QLatin1String("alias")) {
            closeUnit();
            if (state != 1)
                return false;
            lists.m_csaUnitAlias.append(value);
            state = 2;
        } else if (k == QLatin1String("host")) {
            if (state != 2)
                return false;
            // A unit is tied to its group by the name text, not by an index into m_csaGroupNames.
            lists.m_csaUnitGroup.append(group);
            lists.m_csaUnitHost.append(value);
            state = 3;
        } else if (k == QLatin1String("community")) {
            if (state != 3)
                return false;
            lists.m_csaUnitCommunity.append(secret(value));
            state = 4;
        } else if (k == QLatin1String("portmaster")) {
            if (state != 4)
                return false;
            lists.m_csaUnitPassword.append(secret(value));
            state = 1;
        }
        // Keys that are not recognised are passed over, not reported.
        return true;
    }
};

} // namespace

// The setting counts only when it is exactly kKeyLength decimal digits; anything else falls back
// to the text the setting's definition gives for an empty value. Reading and writing must see the
// same key, or stored secrets come back altered.
QString ScrambleKey() {
    const QString key = Value(Setting::ScrambleKey);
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

// XOR undoes itself, so the same call with the same key both scrambles and restores. The length is
// unchanged, and an empty key returns the text as it is, which also keeps the modulo below from
// dividing by zero.
QString CryptPass(const QString& text, const QString& key) {
    // Text and key are aligned at their ends; the key repeats towards the start of the text.
    QString out = text;
    const qsizetype n = text.size();
    const qsizetype m = key.size();
    if (m == 0)
        return out;
    for (qsizetype i = 0; i < n; ++i) {
        // With a key "123" and a text of five characters, the digits used from left to right are
        // 2, 3, 1, 2, 3.
        const QChar digit = key.at(m - 1 - (n - 1 - i) % m);
        out[i] = QChar(char16_t(text.at(i).unicode() ^ digit.unicode()));
    }
    return out;
}

// XOR with a digit often yields control characters: '5' (0x35) with key digit '1' (0x31) gives
// 0x04, stored as "%04".
QString EscapeScrambled(const QString& scrambled) {
    QString out;
    out.reserve(scrambled.size());
    for (QChar c : scrambled) {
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
        // Both hex digits must exist, so a percent sign among the last two characters is kept
        // literally.
        if (c == u'%' && i + 2 < stored.size()) {
            const int hi = hexValue(stored.at(i + 1));
            const int lo = hexValue(stored.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                out += QChar(char16_t(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        // not an escape (a hand-edited file): keep it as it stands
        out += c;
    }
    return out;
}

// Leading blanks are kept, as they may belong to the value.
QString TrimTrailing(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

// The first '=' divides the line, so "Community=ab=c " gives key "community" and value "ab=c".
// Without an '=' the whole line becomes the key, which is how "[group]" and "[encrypt]" reach the
// parser.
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

// Splits at '\n' and drops one '\r' before it, so both line endings read alike. A final newline
// adds no empty line, and lines is already cleared when opening fails.
bool ReadConfigLines(const QString& path, QStringList& lines) {
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        if (end > start && bytes.at(end - 1) == '\r')
            --end;
        lines.append(QString::fromUtf8(bytes.constData() + start, end - start));
        start = next;
    }
    return true;
}

int WriteConfigFile(const QString& path, const QByteArray& text, QString* error) {
    // communities and passwords: nobody but the owner may read them
    return CFileTarget::write(path, text, error, CFileTarget::Mode::OwnerOnly) ? 1 : 0;
}

// Returns 1 on success, including for a file just created empty. A 0 with no syntax text means the
// file could not be created or opened. After a syntax error the lists still hold what was read
// before it, so use them only when 1 is returned.
int ReadGroupsFile(const QString& path, CGroupLists& lists, QString* syntaxError) {
    const auto tell = [syntaxError] {
        const QString text = QString::fromLatin1(kGroupsFileSyntaxError);
        // With a null syntaxError the caller gets a message box instead of the text.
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
    QStringList lines;
    if (!ReadConfigLines(path, lines))
        return 0;

    GroupParser parser(lists);
    for (const QString& line : lines) {
        if (!parser.line(line)) {
            tell();
            return 0;
        }
    }
    // a file that ends inside a unit (no "[EndZivavUzoz]")
    parser.closeUnit();
    if (parser.state == 2 || parser.state == 3) {
        tell();
        return 0;
    }
    return 1;
}

// Returns 0 for a blank or already listed name. The comparison is case-sensitive and follows
// trimming, so "A " duplicates "A".
int AddGroup(CGroupLists& lists, const QString& name) {
    const QString trimmed = TrimTrailing(name);
    if (trimmed.isEmpty() || lists.m_csaGroupNames.contains(trimmed))
        return 0;
    lists.m_csaGroupNames.append(trimmed);
    return 1;
}

// Appends to all five lists at once to keep their indexes aligned. The group is trimmed as in
// AddGroup so the two names match; whether that group exists is not checked here.
void AddUnit(CGroupLists& lists, const QString& group, const QString& alias, const QString& host,
             const QString& community, const QString& password) {
    lists.m_csaUnitGroup.append(TrimTrailing(group));
    lists.m_csaUnitAlias.append(alias);
    lists.m_csaUnitHost.append(host);
    lists.m_csaUnitCommunity.append(community);
    lists.m_csaUnitPassword.append(password);
}
