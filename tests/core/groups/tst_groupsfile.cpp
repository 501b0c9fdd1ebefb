/*
 * Drives the reading and writing of the group configuration file end to end: a test puts exact
 * bytes on disk or fills the lists in memory, calls CQuorConfig, and compares the returned code,
 * the lists, the bytes and the recorded messages. The file path comes from settings that are set
 * up anew for each test and each data row, so no test depends on what another one left behind.
 * Round-trip tests write with one object and read with a fresh one, so a value can come back only
 * through the file. Small text helpers turn units, credentials and history into strings that
 * compare and print easily. The last test takes away write access to the directory and checks that
 * a failed write leaves the old file as it was.
 */
#include "MessageRecorder.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/HostHistory.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"
#include "groups/QuorConfig.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Compared word for word with the recorded message, blanks included, so a change of the text shown
// to the user has to be made here as well. Errors in the group section give this one.
const QString kGroupError =
    "Error In Quorvia.Cfg File.  Delete the Quorvia.cfg file and let Quorvia rebuild it.";
// Errors in the drop-down section give this text, which tells the user to delete just that
// section, so the two messages must not be swapped.
const QString kDropDownError =
    "Error In Quorvia.Cfg File DropDown Section.  Delete the [DropDown] section of the "
    "Quorvia.cfg file and let Quorvia rebuild it.";
// The key expected whenever the stored one is missing or malformed. Files scrambled with it could
// no longer be read if its digits changed.
const QString kDefaultKey = "5829173460158";

// QVERIFY and QCOMPARE leave just this helper when they fail, not the test that called it. The
// failure is recorded, but the caller runs on with whatever the file holds then.
void writeCfg(const QByteArray& bytes) {
    QFile f(ConfigFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty file, so a test that must
// tell the two apart has to check for existence itself.
QByteArray readCfg() {
    QFile f(ConfigFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Expects bare LF line ends. Text that already has CR LF would come out with CR CR LF.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// One "group|alias|host|community|password" text per unit.
QStringList units(const CGroupLists& l) {
    // The order of the list is kept, so comparing the result also checks the order in which units
    // were read.
    QStringList out;
    for (const CGroupUnit& u : l.m_units)
        out << QStringList{u.group, u.alias, u.host, u.community, u.password}.join('|');
    return out;
}

// Every field of how a unit is asked, as one text.
QString snmpOf(const CSnmpCredentials& c) {
    // Both passphrases are part of the text, so a failed comparison prints which of the eight
    // fields differs.
    return QStringList{CSnmpCredentials::VersionText(c.version),
                       c.securityName,
                       CSnmpCredentials::LevelText(c.level),
                       CSnmpCredentials::AuthText(c.auth),
                       c.authPassphrase,
                       CSnmpCredentials::PrivText(c.priv),
                       c.privPassphrase,
                       c.context}
        .join('|');
}

// Builds SNMPv3 credentials with fixed protocols. A passphrase given for a level that does not use
// it is dropped, because a read-back value would not have it and the comparison would fail.
CSnmpCredentials v3(const QString& name, CSnmpCredentials::Level level, const QString& authPass,
                    const QString& privPass, const QString& context = QString()) {
    CSnmpCredentials c;
    c.version = CSnmpCredentials::Version::V3;
    c.securityName = name;
    c.level = level;
    // protocols and passphrases only where the level has them, as the file keeps them
    if (level != CSnmpCredentials::Level::NoAuthNoPriv) {
        c.auth = CSnmpCredentials::Auth::SHA256;
        c.authPassphrase = authPass;
    }
    // Privacy comes on top of authentication: AuthPriv passes through both blocks, AuthNoPriv
    // through the first, NoAuthNoPriv through neither.
    if (level == CSnmpCredentials::Level::AuthPriv) {
        c.priv = CSnmpCredentials::Priv::AES256;
        c.privPassphrase = privPass;
    }
    c.context = context;
    return c;
}

// Hosts and communities are parallel lists matched by index. Using value() for the community gives
// an empty text when that list is shorter, where at() would stop the test program.
QStringList historyOf(const CHostHistory& h) {
    QStringList out;
    for (qsizetype i = 0; i < h.m_csaHistoryHost.size(); ++i)
        out << h.m_csaHistoryHost.at(i) + "=" + h.m_csaHistoryCommunity.value(i);
    return out;
}

// Qt also reports what the current user may do, as separate ReadUser, WriteUser and ExeUser flags.
// Masking them out leaves the owner, group and other bits, so a file of mode 0600 equals ReadOwner
// | WriteOwner exactly.
QFileDevice::Permissions accessBits(const QString& path) {
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFile::permissions(path) & all;
}

// A text that the key scrambles into a NUL, a CR, an LF, a "%", a tab and, last, a blank,
// with a plain "%" in front.
QString awkwardText(const QString& key) {
    // The blank has to stay last: a reader that drops trailing blanks would lose it if it were
    // stored as it is.
    const char16_t targets[] = {0, u'\r', u'\n', u'%', u'\t', u' '};
    const qsizetype n = 1 + std::size(targets);
    QString text(n, u'%');
    // Scrambling is an exclusive-or with a key digit, so target ^ digit is the character that
    // scrambles into the target. The key is aligned at the end of the text: with n = 7, i = 6
    // takes digit 12, the last one, and i = 1 takes digit 7. For a digit "8" (0x38) the NUL target
    // needs the character "8" itself and the blank (0x20) needs 0x18.
    for (qsizetype i = 1; i < n; ++i) {
        const QChar digit = key.at(12 - (n - 1 - i) % 13);
        text[i] = QChar(char16_t(targets[i - 1] ^ digit.unicode()));
    }
    return text;
}

// Root writes into read-only directories; dropping the capability for a while stops that.
class CDacOverrideOff {
public:
    // For a user other than root nothing is changed and ok() is true, since directory permissions
    // bind such a user anyway. For root, ok() is true once the capability is really gone.
    CDacOverrideOff() {
        if (geteuid() != 0) {
            m_ok = true;
            return;
        }
        // Version 3 of this interface spreads the capabilities over two 32-bit structures, hence
        // the arrays of two. A pid of 0 means the calling thread, so the write under test must run
        // in the thread that made this object.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct data[2];
        // The change is made in a copy, because the destructor needs the untouched set to put
        // things back.
        std::memcpy(data, m_saved, sizeof data);
        // CAP_DAC_OVERRIDE is number 1, so this clears bit 1 of the first structure. The permitted
        // set keeps the bit, and that is what allows the destructor to raise it again.
        data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        m_ok = m_dropped = syscall(SYS_capset, &m_header, data) == 0;
    }
    // Tests m_dropped and not m_ok: without root m_ok is true but m_saved was never filled, and
    // setting that all-zero set would ask for no capabilities at all.
    ~CDacOverrideOff() {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_header{};
    // The state before the drop, filled by capget and handed back unchanged at the end.
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
    bool m_dropped = false;
};

} // namespace

// Qt Test runs each private slot as a test, except for init(), cleanup() and the _data slots,
// which feed the test of the same name. A missing or misspelt _data slot leaves its test without
// rows.
class TestGroupsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and again before each data row, so stored settings, the file and the
    // recorded messages never carry over from one row to the next.
    void init() {
        m_settings.reset(); // the old one restores the paths before the new one sets them
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdOk);
    }
    void cleanup() {
        // Taken down in the reverse order of init(), so the settings outlive the recorder.
        m_messages.reset();
        m_settings.reset();
    }

    // A usable key is exactly 13 digits. The rows miss that by length in both directions and by a
    // letter in a text of the right length; a null text means that nothing is stored, which an
    // empty text would not express.
    void scrambleKey_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::newRow("none stored") << QString() << kDefaultKey;
        QTest::newRow("too short") << "123" << kDefaultKey;
        QTest::newRow("too long") << "12345678901234" << kDefaultKey;
        QTest::newRow("not all digits") << "12345678901a3" << kDefaultKey;
        QTest::newRow("own key") << "1111111111112"
                                 << "1111111111112";
    }
    void scrambleKey() {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        if (!stored.isNull())
            Store(Setting::ScrambleKey, stored);
        QCOMPARE(ScrambleKey(), used);
        // NULs show the key digits: aligned at the end, starting over from the last digit
        QCOMPARE(CryptPass(QString(14, QChar(0))), used.right(1) + used);
        // A short text takes the end of the key, not its start: for the key 1111111111112 two NULs
        // become "12". The static member must give the same result as the free function.
        QCOMPARE(CQuorConfig::CryptPass(QString(2, QChar(0))), used.right(2));
    }

    // The rows cover texts shorter than, as long as and longer than the 13-digit key, and
    // characters of more than one byte. The emoji takes two UTF-16 units, and both must survive.
    void cryptPassIsItsOwnInverse_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("one") << "x";
        QTest::newRow("key length") << "abcdefghijklm";
        QTest::newRow("longer than key") << "public-community-0123456789";
        QTest::newRow("latin-1") << QString::fromUtf8("Zürich ÿ");
        QTest::newRow("beyond latin-1") << QString::fromUtf8("Ωmega 😀");
    }
    void cryptPassIsItsOwnInverse() {
        QFETCH(QString, text);
        const QString scrambled = CryptPass(text);
        QCOMPARE(scrambled.size(), text.size());
        // A key digit is never zero as a character code (0x30 to 0x39), so the exclusive-or
        // changes every character it meets. An empty text has nothing to change and must stay
        // empty.
        if (!text.isEmpty())
            QVERIFY(scrambled != text);
        QCOMPARE(CryptPass(scrambled), text);
    }

    // Escapes are a "%" and two capital hex digits. The "%" itself has to be escaped too: a
    // scrambled text that happens to hold "%20" would otherwise come back as a blank.
    void escape() {
        QCOMPARE(EscapeScrambled(QString(QChar(0)) + "\r\n%a b\t\x7f"),
                 QString("%00%0D%0A%25a%20b%09%7F"));
        // All 256 values of one byte, so no control character, blank or DEL can slip through
        // unescaped, and unescaping has to bring back each of them.
        QString all;
        for (char16_t c = 0; c < 0x100; ++c)
            all += QChar(c);
        const QString stored = EscapeScrambled(all);
        for (QChar c : stored)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() != 0x7F, qPrintable(stored));
        QCOMPARE(UnescapeScrambled(stored), all);
        // a "%" that starts no escape (hand-edited file) stays as it is
        QCOMPARE(UnescapeScrambled("5%%zz%4"), QString("5%%zz%4"));
    }

    // A result of 1 means that the file was accepted and 0 that a line was refused. The expected
    // groups and units are given for refused files too, because what was read before the bad line
    // stays in the lists.
    void readGroups_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("units");

        QTest::newRow("group without units")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=Empty\n\n[Group]\nGroupname=B\n"
                          "Alias=a\nHost=h\nCommunity=c\nPortmaster=p\n\n[EndZivavUzoz]\n")
            << 1 << QStringList{"Empty", "B"} << QStringList{"B|a|h|c|p"};
        QTest::newRow("no Portmaster before Alias, [Group], [EndZivavUzoz]")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=G1\nAlias=a1\nHost=h1\nCommunity=c1\n"
                          "Alias=a2\nHost=h2\nCommunity=c2\nPortmaster=x\n"
                          "[Group]\nGroupname=G2\nAlias=b1\nHost=h3\nCommunity=c3\n"
                          "[Group]\nGroupname=G3\nAlias=c1\nHost=h4\nCommunity=c4\n"
                          "[EndZivavUzoz]\n")
            << 1 << QStringList{"G1", "G2", "G3"}
            << QStringList{"G1|a1|h1|c1|", "G1|a2|h2|c2|x", "G2|b1|h3|c3|", "G3|c1|h4|c4|"};
        // " HOST=ignored" must not count as a host. It stands before the real line, which is
        // spelled in mixed case and does count.
        QTest::newRow("capitals read, a blank before the key ignored")
            << QByteArray("[ZivavUzoz]\n[GROUP]\nGROUPNAME=Caps\nALIAS=A\n HOST=ignored\nHoSt=h\n"
                          "COMMUNITY=c\nPORTMASTER=p\n[EndZivavUzoz]\n")
            << 1 << QStringList{"Caps"} << QStringList{"Caps|A|h|c|p"};
        // Only ASCII letters change case in a key: "Ho\u017Ft" (long s) is no "host" key, as
        // it would be to a comparison that folds case the Unicode way.
        QTest::newRow("no key from letters beyond ASCII")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=G\nAlias=a\nHo\xc5\xbft=ignored\n"
                          "Host=h\nCommunity=c\n[EndZivavUzoz]\n")
            << 1 << QStringList{"G"} << QStringList{"G|a|h|c|"};
        // The first "=" splits key from value, so "Alias=x=y" gives "x=y". Trailing blanks and
        // tabs go, while blanks inside a value or at its start stay, as in " lead".
        QTest::newRow("value keeps further = and loses trailing blanks")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=G \t\nAlias=x=y  \nHost=a=b\n"
                          "Community=pub lic \nPortmaster= lead\n[EndZivavUzoz]\n")
            << 1 << QStringList{"G"} << QStringList{"G|x=y|a=b|pub lic| lead"};
        // An Alias before any group is an error inside the section, so the first line also proves
        // that nothing outside is parsed: the result is still 1.
        QTest::newRow("lines outside the section")
            << QByteArray("Alias=out\n[Group]\nGroupname=Out\n[ZivavUzoz]\n[Group]\nGroupname=In\n"
                          "[EndZivavUzoz]\n[Group]\nGroupname=After\nAlias=z\nHost=q\n"
                          "[DropDown]\nHost=h\nCommunity=c\n")
            << 1 << QStringList{"In"} << QStringList{};
        // Unlike keys and [Group], the section marker must match in case. No section opens here,
        // and a file without one is accepted as having no groups.
        QTest::newRow("section markers are case-sensitive")
            << QByteArray("[zivavuzoz]\n[Group]\nGroupname=X\n[EndZivavUzoz]\n") << 1
            << QStringList{} << QStringList{};
        // A second Groupname is passed over without an error; it neither renames the group nor
        // starts another.
        QTest::newRow("Groupname only after [Group]")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nGroupname=B\n[EndZivavUzoz]\n") << 1
            << QStringList{"A"} << QStringList{};
        // The last line has no line end and there is no end marker. With its Community read the
        // unit is complete, so this is no error.
        QTest::newRow("file ends inside a unit")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c") << 1
            << QStringList{"A"} << QStringList{"A|a|h|c|"};

        // Portmaster is optional before further lines of a unit as well, and the next Alias still
        // has to start a new unit after them.
        QTest::newRow("SNMP lines after a unit without Portmaster")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c\n"
                          "Snmpversion=2c\nAlias=b\nHost=h2\nCommunity=d\n[EndZivavUzoz]\n")
            << 1 << QStringList{"A"} << QStringList{"A|a|h|c|", "A|b|h2|d|"};
        // The unit was complete before the bad line, so it stays in the list although the read
        // fails.
        QTest::newRow("SNMP version that is none")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c\n"
                          "Portmaster=\nSnmpversion=4\n[EndZivavUzoz]\n")
            << 0 << QStringList{"A"} << QStringList{"A|a|h|c|"};
        // A line for a unit must not reach back into the group before: "B" has no unit yet, so
        // Securityname is refused and not applied to the unit of "A".
        QTest::newRow("SNMP line before any unit of the group")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c\n"
                          "[Group]\nGroupname=B\nSecurityname=u\n[EndZivavUzoz]\n")
            << 0 << QStringList{"A", "B"} << QStringList{"A|a|h|c|"};
        // The hang-up method is given in capitals here and in small letters elsewhere; both are
        // accepted.
        QTest::newRow("RADIUS lines after a unit without Portmaster")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c\n"
                          "Nasip=10.0.0.8\nHangupmethod=RFC5176\nDynauthport=3799\n"
                          "Alias=b\nHost=h2\nCommunity=d\n[EndZivavUzoz]\n")
            << 1 << QStringList{"A"} << QStringList{"A|a|h|c|", "A|b|h2|d|"};
        QTest::newRow("RADIUS line before any unit of the group")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c\n"
                          "[Group]\nGroupname=B\nHangupmethod=rfc5176\n[EndZivavUzoz]\n")
            << 0 << QStringList{"A", "B"} << QStringList{"A|a|h|c|"};
        // Each text is both the row name and the one bad line, placed after a complete unit. The
        // address must be IPv4, neither a host name nor "::1", and the port must lie in 1 to
        // 65535, so 0 and 65536 mark the limits from outside.
        for (const char* bad :
             {"Nasip=bras1", "Nasip=::1", "Hangupmethod=telnet", "Dynauthport=0",
              "Dynauthport=65536", "Dynauthport=x",
              "Dynauthattributes=User-Name,Calling-Station-Id", "Dynauthattributes="})
            QTest::newRow(bad) << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\n"
                                             "Community=c\nPortmaster=\n") +
                                      bad + "\n[EndZivavUzoz]\n"
                               << 0 << QStringList{"A"} << QStringList{"A|a|h|c|"};
        // Reading stops at the first error, so the group "Never" behind it does not show up.
        QTest::newRow("empty Groupname keeps what was read")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nCommunity=c\n"
                          "[Group]\nGroupname=\n[Group]\nGroupname=Never\n[EndZivavUzoz]\n")
            << 0 << QStringList{"A"} << QStringList{"A|a|h|c|"};
        QTest::newRow("Alias before any group")
            << QByteArray("[ZivavUzoz]\nAlias=a\n[Group]\nGroupname=A\n") << 0 << QStringList{}
            << QStringList{};
        QTest::newRow("Host without Alias")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nHost=h\n") << 0 << QStringList{"A"}
            << QStringList{};
        QTest::newRow("[Group] twice in a row")
            << QByteArray("[ZivavUzoz]\n[Group]\n[Group]\nGroupname=A\n") << 0 << QStringList{}
            << QStringList{};
        // The unit is in the list before its Community is read, so a refused file can leave one
        // with an empty community, here "A|a|h||".
        QTest::newRow("Portmaster without Community")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\nPortmaster=p\n") << 0
            << QStringList{"A"} << QStringList{"A|a|h||"};
        // The end marker is checked against the unit in progress: it is an error after Host, while
        // a unit that has its Community may end there.
        QTest::newRow("unit cut short by the end marker")
            << QByteArray("[ZivavUzoz]\n[Group]\nGroupname=A\nAlias=a\nHost=h\n[EndZivavUzoz]\n")
            << 0 << QStringList{"A"} << QStringList{"A|a|h||"};
    }
    void readGroups() {
        QFETCH(QByteArray, file);
        QFETCH(int, result);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, units);
        // The same content is read with LF and with CR LF ends and must give equal results, so a
        // CR may not end up in a value.
        for (const QByteArray& bytes : {file, crlf(file)}) {
            // Both passes share one recorder; without this the message of the first pass would be
            // counted again in the second.
            m_messages->clear();
            writeCfg(bytes);
            CQuorConfig cfg;
            // Old content put in on purpose: it has to be gone after the read, also when the read
            // fails.
            cfg.m_csaGroupNames << "stale";
            cfg.m_units << CGroupUnit{"stale", "stale", "stale", "", "", CSnmpCredentials()};
            QCOMPARE(cfg.ReadMulti(), result);
            QCOMPARE(cfg.m_csaGroupNames, groups);
            // The "::" is needed because the fetched column named units hides the helper of that
            // name.
            QCOMPARE(::units(cfg), units);
            // A refused file gives exactly one message and an accepted one gives none.
            QCOMPARE(m_messages->messages, result ? QStringList{} : QStringList{kGroupError});
        }
    }

    // A missing file is the normal first start: the read succeeds with empty lists and creates an
    // empty file that just the owner can access, since communities and passwords will go into it.
    void missingOrUnreadableFile() {
        const QString path = ConfigFilePath();
        QVERIFY(!QFile::exists(path));
        CQuorConfig cfg;
        cfg.m_csaGroupNames << "stale";
        QCOMPARE(cfg.ReadMulti(), 1);
        QVERIFY(cfg.m_csaGroupNames.isEmpty());
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(accessBits(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QVERIFY(QFile::remove(path));
        // A directory in place of the file cannot be opened even by root, so this works where
        // taking away the read permission would not. The calls return 0 but show no message, as
        // the texts speak of errors in the content.
        QVERIFY(QDir().mkdir(path));
        CHostHistory history;
        QCOMPARE(cfg.ReadMulti(), 0);
        QCOMPARE(cfg.InitConfigFile(history), 0);
        QCOMPARE(m_messages->messages, QStringList{});
    }

    // The whole file is compared byte for byte. Groups keep the order of the name list, "Beta"
    // before "Alpha", and the two "Alpha" units come together although a "Beta" unit was added
    // between them.
    void writeLayout() {
        CQuorConfig cfg;
        cfg.m_csaGroupNames = {"Beta", "Alpha"};
        AddUnit(cfg, "Alpha", "a1", "10.0.0.1", "pub", "");
        AddUnit(cfg, "Beta", "b1", "10.0.0.2:1161", "pri", "root:2323");
        AddUnit(cfg, "Alpha", "a2", "unit.example", "c=d", "pw");
        CHostHistory history;
        // The box decides which hosts are written and in which order. "nohistory" has no history
        // entry and is left out, and of the two entries for "h2" the first one added supplies the
        // community.
        history.m_csaHostBox = {"h2", "nohistory", "h1"};
        history.AddHistory("h1", "c1");
        history.AddHistory("h2", "c2");
        history.AddHistory("h2", "shadowed");
        QCOMPARE(cfg.WriteMulti(history, false), 1);
        QCOMPARE(readCfg(), QByteArray("[ZivavUzoz]\r\n"
                                       "[Group]\r\nGroupname=Beta\r\n"
                                       "Alias=b1\r\nHost=10.0.0.2:1161\r\nCommunity=pri\r\n"
                                       "Portmaster=root:2323\r\n\r\n"
                                       "[Group]\r\nGroupname=Alpha\r\n"
                                       "Alias=a1\r\nHost=10.0.0.1\r\nCommunity=pub\r\n"
                                       "Portmaster=\r\n"
                                       "Alias=a2\r\nHost=unit.example\r\nCommunity=c=d\r\n"
                                       "Portmaster=pw\r\n\r\n"
                                       "[EndZivavUzoz]\r\n\r\n"
                                       "[DropDown]\r\n"
                                       "Host=h2\r\nCommunity=c2\r\nHost=h1\r\nCommunity=c1\r\n"));
        QCOMPARE(accessBits(ConfigFilePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void writeReadRoundTrip_data() {
        QTest::addColumn<bool>("scramble");
        QTest::newRow("plain") << false;
        QTest::newRow("scrambled") << true;
    }
    // Units are added out of group order and must come back sorted into their groups, with the
    // order inside a group kept.
    void writeReadRoundTrip() {
        QFETCH(bool, scramble);
        CQuorConfig cfg;
        // Trailing blanks do not survive in the file: "Gamma  " comes back as "Gamma", and the
        // name made of blanks is not written at all. Reading it would end in the error for an
        // empty Groupname.
        cfg.m_csaGroupNames = {"Alpha", "Beta", "Gamma  ", "  "};
        AddUnit(cfg, "Beta", "b1", "hb1", "cb1", "pb1");
        AddUnit(cfg, "Alpha", "a1", "ha1", "100%=sure", "");
        AddUnit(cfg, "Nowhere", "n1", "hn", "cn", "pn"); // no such group: not written
        AddUnit(cfg, "Beta", "b2", "hb2", "cb2", "pb2");
        AddUnit(cfg, "Gamma", "g1", "hg1", "cg1", "pg1");
        AddUnit(cfg, "Alpha", "a2", "ha2", "public", "secret");
        CHostHistory history;
        QCOMPARE(cfg.WriteMulti(history, scramble), 1);

        const QByteArray bytes = readCfg();
        // The marker tells a reader that the secrets are scrambled, so it must appear exactly when
        // they are.
        QCOMPARE(bytes.contains("[Encrypt]\r\n"), scramble);
        QCOMPARE(bytes.contains("Community=cb1"), !scramble);
        QVERIFY(bytes.contains("Host=hb1")); // hosts stay readable

        CQuorConfig back;
        QCOMPARE(back.ReadMulti(), 1);
        QCOMPARE(back.m_csaGroupNames, (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(units(back), (QStringList{"Alpha|a1|ha1|100%=sure|", "Alpha|a2|ha2|public|secret",
                                           "Beta|b1|hb1|cb1|pb1", "Beta|b2|hb2|cb2|pb2",
                                           "Gamma|g1|hg1|cg1|pg1"}));
        QCOMPARE(m_messages->messages, QStringList{});
    }

    // SNMPv2c and SNMPv3 units, and a host of the history, written and read back whole; their
    // passphrases scrambled as the communities are. SNMPv1 units write no SNMP line at all.
    void snmpUnitsRoundTrip_data() { writeReadRoundTrip_data(); }
    void snmpUnitsRoundTrip() {
        using Level = CSnmpCredentials::Level;
        QFETCH(bool, scramble);
        // The index is used further down: 1 is the unit with its own community and 4 the one that
        // the history shares. The "%20" in a passphrase looks like an escape and must come back as
        // three characters, not as a blank.
        const QList<CSnmpCredentials> asked = {
            CSnmpCredentials(), CSnmpCredentials::Community("", CSnmpCredentials::Version::V2c),
            v3("watcher", Level::NoAuthNoPriv, "", ""),
            v3("noc", Level::AuthNoPriv, "auth pass %20", ""),
            v3("core", Level::AuthPriv, "auth-secret-1", "priv-secret-2", "bras")};
        CQuorConfig cfg;
        AddGroup(cfg, "G");
        for (int i = 0; i < asked.size(); ++i)
            AddUnit(cfg, "G", QString("u%1").arg(i), "h", i == 1 ? "v2c-community" : "c", "",
                    asked.at(i));
        CHostHistory history;
        history.m_csaHostBox = {"bras1", "old"};
        history.AddHistory("bras1", "public", asked.at(4));
        history.AddHistory("old", "c1");
        QCOMPARE(cfg.WriteMulti(history, scramble), 1);

        const QByteArray bytes = readCfg();
        // "auth pass" with its real blank also shows that a plain file is written without escapes.
        for (const char* secret : {"auth-secret-1", "priv-secret-2", "auth pass"})
            QCOMPARE(bytes.contains(secret), !scramble);
        if (!scramble)
            QVERIFY(bytes.contains("Alias=u0\r\nHost=h\r\nCommunity=c\r\nPortmaster=\r\n"
                                   "Alias=u1\r\nHost=h\r\nCommunity=v2c-community\r\n"
                                   "Portmaster=\r\nSnmpversion=2c\r\nAlias=u2\r\n"));
        // Checked in both modes: names, levels and protocols stay readable, and what follows
        // "Authpassphrase=" is left open because it depends on the mode.
        QVERIFY(bytes.contains("Snmpversion=3\r\nSecurityname=core\r\nSecuritylevel=authPriv\r\n"
                               "Authprotocol=SHA-256\r\nAuthpassphrase="));
        // Context is the last line of the last unit, followed by the blank line that closes the
        // group.
        QVERIFY(bytes.contains("\r\nContext=bras\r\n\r\n[EndZivavUzoz]"));
        QVERIFY(bytes.contains("\r\nHost=old\r\nCommunity="));

        CQuorConfig back;
        QCOMPARE(back.ReadMulti(), 1);
        QCOMPARE(back.m_units.size(), asked.size());
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(snmpOf(back.m_units.at(i).snmp), snmpOf(asked.at(i)));
        QCOMPARE(back.m_units.at(1).community, QString("v2c-community"));
        CHostHistory read;
        QCOMPARE(back.InitConfigFile(read), 1);
        QCOMPARE(historyOf(read), (QStringList{"bras1=public", "old=c1"}));
        // The credentials of the history run parallel to its hosts: index 0 is "bras1", index 1 is
        // "old", which was added without any and gets the default ones.
        QCOMPARE(snmpOf(read.m_historySnmp.value(0)), snmpOf(asked.at(4)));
        QCOMPARE(snmpOf(read.m_historySnmp.value(1)), snmpOf(CSnmpCredentials()));
        // the current host is the first of the box, with how it is asked
        QCOMPARE(snmpOf(read.m_snmp), snmpOf(asked.at(4)));
        QCOMPARE(m_messages->messages, QStringList{});
    }

    // A unit's NAS-IP-Address and its hang-up by Disconnect-Request, written and read back
    // whole; the secret scrambled as the communities are. A unit without them writes nothing
    // new.
    void radiusUnitsRoundTrip_data() { writeReadRoundTrip_data(); }
    void radiusUnitsRoundTrip() {
        QFETCH(bool, scramble);
        CRadiusUnit nasOnly;
        nasOnly.nasIp = "10.0.0.8";
        // Sets neither port nor attributes, so the values that CRadiusUnit starts with must come
        // back too.
        CRadiusUnit byDefault;
        byDefault.disconnect = true;
        byDefault.secret = "dyn secret%1";
        CRadiusUnit chosen = byDefault;
        chosen.nasIp = "192.0.2.7";
        chosen.port = 1700;
        chosen.attributes = {"Acct-Session-Id", "NAS-IP-Address"};
        // The four cases in turn: nothing, just an address, a hang-up with default values, and
        // everything set. Each unit index matches its place here.
        const QList<CRadiusUnit> units = {CRadiusUnit(), nasOnly, byDefault, chosen};
        CQuorConfig cfg;
        AddGroup(cfg, "G");
        for (int i = 0; i < units.size(); ++i) {
            AddUnit(cfg, "G", QString("u%1").arg(i), "h", "c", "",
                    CSnmpCredentials::Community("", CSnmpCredentials::Version::V2c));
            // AddUnit takes no RADIUS part, so it is set on the unit just appended at the end of
            // the list.
            cfg.m_units.last().radius = units.at(i);
        }
        CHostHistory history;
        QCOMPARE(cfg.WriteMulti(history, scramble), 1);

        const QByteArray bytes = readCfg();
        QCOMPARE(bytes.contains("dyn secret"), !scramble);
        QVERIFY(bytes.contains("Portmaster=\r\nSnmpversion=2c\r\nAlias=u1\r\n"));
        QVERIFY(bytes.contains("Snmpversion=2c\r\nNasip=10.0.0.8\r\nAlias=u2\r\n"));
        QVERIFY(bytes.contains("Alias=u2\r\nHost=h\r\nCommunity=") &&
                bytes.contains("Snmpversion=2c\r\nHangupmethod=rfc5176\r\nDynauthport=3799\r\n"
                               "Dynauthsecret="));
        // The port is written even when it is the default 3799, as for "u2", and a chosen one such
        // as 1700 takes its place.
        QVERIFY(bytes.contains("Snmpversion=2c\r\nNasip=192.0.2.7\r\nHangupmethod=rfc5176\r\n"
                               "Dynauthport=1700\r\nDynauthsecret="));
        // One of the two units with a hang-up method writes the attributes line: the default list
        // is left out and has to be filled in again on reading.
        QCOMPARE(bytes.count("Dynauthattributes="), 1);
        QVERIFY(bytes.contains("Dynauthattributes=Acct-Session-Id,NAS-IP-Address\r\n"));

        CQuorConfig back;
        QCOMPARE(back.ReadMulti(), 1);
        QCOMPARE(back.m_units.size(), units.size());
        for (int i = 0; i < units.size(); ++i)
            QVERIFY2(back.m_units.at(i).radius == units.at(i), qPrintable(QString::number(i)));
        QCOMPARE(m_messages->messages, QStringList{});
    }

    void scrambleSettingDecides() {
        CQuorConfig cfg;
        AddGroup(cfg, "G");
        AddUnit(cfg, "G", "a", "h", "community", "password");
        CHostHistory history;
        // Without the second argument the stored setting decides; nothing is stored yet, which
        // means plain text.
        QCOMPARE(cfg.WriteMulti(history), 1);
        QVERIFY(!readCfg().contains("[Encrypt]"));
        Store(Setting::ECFG, 1);
        QCOMPARE(cfg.WriteMulti(history), 1);
        const QByteArray bytes = readCfg();
        QVERIFY(bytes.contains("[Encrypt]\r\n"));
        // The search is case-sensitive, so the key "Community=" that is still in the file does not
        // count as a match for the value "community".
        QVERIFY(!bytes.contains("community") && !bytes.contains("password"));
    }

    // Values that scramble into characters a line cannot hold come back exactly.
    void awkwardScrambledValues() {
        const QString key = ScrambleKey();
        const QString text = awkwardText(key);
        const QString scrambled = CryptPass(text);
        // Makes sure that the text built above really produces the difficult characters. If key
        // alignment or scrambling changed, the checks below could pass without testing anything.
        QVERIFY(scrambled.contains(QChar(0)) && scrambled.contains(u'\r') &&
                scrambled.contains(u'\n') && scrambled.contains(u'%') && scrambled.endsWith(u' '));

        CQuorConfig cfg;
        AddGroup(cfg, "G");
        // The extra "x" moves every character to the key digit before its old one, so the same
        // text is scrambled differently and no longer ends in the blank.
        AddUnit(cfg, "G", "a", "h", text, text + "x");
        CHostHistory history;
        history.m_csaHostBox = {"h1"};
        history.AddHistory("h1", text);
        QCOMPARE(cfg.WriteMulti(history, true), 1);

        const QByteArray bytes = readCfg();
        QVERIFY(!bytes.contains('\0'));
        // no CR or LF but the line ends
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

        CQuorConfig back;
        QCOMPARE(back.ReadMulti(), 1);
        QCOMPARE(back.m_units.size(), 1);
        QCOMPARE(back.m_units.at(0).community, text);
        QCOMPARE(back.m_units.at(0).password, text + "x");
        CHostHistory loaded;
        QCOMPARE(back.InitConfigFile(loaded), 1);
        QCOMPARE(historyOf(loaded), QStringList{"h1=" + text});
        QCOMPARE(loaded.m_strCommunity, text);

        // the stored form of one character that scrambles into NUL, and one into "%"
        const QChar last = key.back();
        // A text of one character meets the last key digit. Were that "8", the community "8" would
        // give 0x38 ^ 0x38 = 0, stored as %00, and the password 0x1D would give 0x1D ^ 0x38 =
        // 0x25, a "%", stored as %25.
        cfg.clearGroupLists();
        AddGroup(cfg, "G");
        AddUnit(cfg, "G", "a", "h", QString(last), QString(QChar(char16_t('%' ^ last.unicode()))));
        QCOMPARE(cfg.WriteMulti(CHostHistory(), true), 1);
        QVERIFY(readCfg().contains("Community=%00\r\nPortmaster=%25\r\n"));
    }

    // "kept" is what must stand in front of the new entries, up to and including the marker line.
    // The test appends the entries, which are the same for every row.
    void dropDownAlone_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QByteArray>("kept");

        const QByteArray groups =
            "[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\n\r\n[EndZivavUzoz]\r\n\r\n";
        QTest::newRow("marker replaces old entries")
            << true << groups + "[DropDown]\r\nHost=old\r\nCommunity=x\r\n"
            << qint64(0) << groups + "[DropDown]\r\n";
        QTest::newRow("marker appended")
            << true << groups << qint64(0) << groups + "[DropDown]\r\n";
        // The old file ends without a line end. One has to be added, or the marker would be glued
        // to the last line and not be found again.
        QTest::newRow("marker appended on a line of its own")
            << true << QByteArray("[ZivavUzoz]\r\n[EndZivavUzoz]") << qint64(0)
            << QByteArray("[ZivavUzoz]\r\n[EndZivavUzoz]\r\n[DropDown]\r\n");
        // Lines that are kept are not converted, so the LF ends stay, while the new entries still
        // get CR LF.
        QTest::newRow("LF file with marker")
            << true << QByteArray("[ZivavUzoz]\n[EndZivavUzoz]\n[DropDown]\nHost=old\n")
            << qint64(0) << QByteArray("[ZivavUzoz]\n[EndZivavUzoz]\n[DropDown]\n");
        QTest::newRow("marker in other case is no marker")
            << true << QByteArray("[dropdown]\r\n") << qint64(0)
            << QByteArray("[dropdown]\r\n[DropDown]\r\n");
        QTest::newRow("no file") << false << QByteArray() << qint64(0)
                                 << QByteArray("[DropDown]\r\n");
        // The position is a byte offset, here the start of the marker. Starting there must give
        // the same file as starting at 0.
        QTest::newRow("behind a group section")
            << true << groups + "[DropDown]\r\nHost=old\r\nCommunity=x\r\n"
            << qint64(groups.size()) << groups + "[DropDown]\r\n";
    }
    void dropDownAlone() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(qint64, position);
        QFETCH(QByteArray, kept);
        if (exists)
            writeCfg(before);
        // The box order b, a decides over the order of adding, "c" has no history and is skipped,
        // and the first entry for "b" wins.
        CHostHistory history;
        history.m_csaHostBox = {"b", "a", "c"};
        history.AddHistory("a", "ca");
        history.AddHistory("b", "cb");
        history.AddHistory("b", "shadowed");
        // Called on an empty object: the group section has to be taken over from the file and not
        // from the lists, which hold nothing.
        QCOMPARE(CQuorConfig().WriteDropDown(position, false, history), 1);
        QCOMPARE(readCfg(), kept + "Host=b\r\nCommunity=cb\r\nHost=a\r\nCommunity=ca\r\n");
        // The file made by writeCfg may be open to more users, so replacing it must also narrow
        // the permissions.
        QCOMPARE(accessBits(ConfigFilePath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void dropDownAloneFollowsFileScrambling() {
        CQuorConfig cfg;
        AddGroup(cfg, "G");
        CHostHistory history;
        history.m_csaHostBox = {"h"};
        history.AddHistory("h", "secret");
        QCOMPARE(cfg.WriteMulti(history, true), 1);
        history.m_csaHistoryCommunity = {"other"};
        // Asks for plain text, but the file carries the [Encrypt] marker from the write before.
        // Following the argument would leave a plain value that the next read would unscramble
        // into nonsense.
        QCOMPARE(cfg.WriteDropDown(0, false, history), 1);
        QVERIFY(!readCfg().contains("other"));
        CHostHistory loaded;
        QCOMPARE(cfg.InitConfigFile(loaded), 1);
        QCOMPARE(historyOf(loaded), QStringList{"h=other"});
    }

    void initConfigFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("groupBox");
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("community");

        const QByteArray groups = "[ZivavUzoz]\n[Group]\nGroupname=Zeta\nAlias=a\nHost=inside\n"
                                  "Community=c\n[Group]\nGroupname=alpha\n[Group]\nGroupname=Beta\n"
                                  "[EndZivavUzoz]\n\n";
        // The box sorts without regard to case. By character code "alpha" would come last, behind
        // "Zeta".
        const QStringList sorted{"alpha", "Beta", "Zeta"};
        QTest::newRow("remembered group chosen")
            << groups << "Beta" << 1 << sorted << "Beta" << QStringList{} << ""
            << "public";
        QTest::newRow("unknown group: top of the box")
            << groups << "Gone" << 1 << sorted << "alpha" << QStringList{} << ""
            << "public";
        QTest::newRow("no groups") << QByteArray("[DropDown]\n") << "Beta" << 1 << QStringList{}
                                   << "" << QStringList{} << ""
                                   << "public";
        // An empty Community and a missing one both become "public": "h2" gets it because the next
        // line is already another Host. Trailing blanks go from hosts and communities alike.
        QTest::newRow("history, public for missing or empty communities")
            << groups + "[DropDown]\nHost=h1  \nCommunity=\nHost=h2\nHost=h3\nCommunity=c3 \n"
            << "" << 1 << sorted << "alpha" << QStringList{"h1=public", "h2=public", "h3=c3"}
            << "h1"
            << "public";
        // A host listed twice keeps both entries, and the current community comes from the first.
        QTest::newRow("first host brings its community")
            << QByteArray("[DropDown]\nHost=h1\nCommunity=c1\nHost=h1\nCommunity=c2\n") << "" << 1
            << QStringList{} << "" << QStringList{"h1=c1", "h1=c2"} << "h1"
            << "c1";
        QTest::newRow("[ZivavUzoz] ends the drop-down section")
            << QByteArray("[DropDown]\nHost=a\nCommunity=ca\n[ZivavUzoz]\nHost=b\n"
                          "[Group]\nGroupname=Late\n")
            << "Late" << 1 << QStringList{"Late"} << "Late" << QStringList{"a=ca"} << "a"
            << "ca";
        // The second Community has no host of its own and is refused. The pair read before it
        // stays and still sets the current host.
        QTest::newRow("Community twice")
            << QByteArray("[DropDown]\nHost=a\nCommunity=x\nCommunity=y\nHost=b\n") << "" << 0
            << QStringList{} << "" << QStringList{"a=x"} << "a"
            << "x";
        // No host was read, so the current host stays empty and the community falls back to
        // "public", even though the read failed.
        QTest::newRow("Community before any host")
            << QByteArray("[DropDown]\nCommunity=y\nHost=b\n") << "" << 0 << QStringList{} << ""
            << QStringList{} << ""
            << "public";
    }
    void initConfigFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, remembered);
        QFETCH(int, result);
        QFETCH(QStringList, groupBox);
        QFETCH(QString, groupName);
        QFETCH(QStringList, history);
        QFETCH(QString, host);
        QFETCH(QString, community);
        writeCfg(crlf(file));
        Store(Setting::GroupName, remembered);
        CHostHistory h;
        // An old name that must be replaced, also by an empty one when there are no groups.
        h.m_strGroupName = "before";
        QCOMPARE(CQuorConfig().InitConfigFile(h), result);
        QCOMPARE(h.m_csaGroupBox, groupBox);
        QCOMPARE(h.m_strGroupName, groupName);
        QCOMPARE(historyOf(h), history);
        // The host box is filled from the history one to one, with duplicates and order kept.
        QCOMPARE(h.m_csaHostBox, h.m_csaHistoryHost);
        QCOMPARE(h.m_strHost, host);
        QCOMPARE(h.m_strCommunity, community);
        QCOMPARE(m_messages->messages, result ? QStringList{} : QStringList{kDropDownError});
    }

    void groupNamesTrimmedForGroupAndUnits() {
        CQuorConfig cfg;
        // AddGroup returns 1 when it adds a name and 0 when it refuses one. Trimming comes before
        // the comparison, so "New" is a duplicate of "New  " and a name of blanks counts as empty.
        QCOMPARE(AddGroup(cfg, "New  "), 1);
        QCOMPARE(AddGroup(cfg, "New"), 0);
        QCOMPARE(AddGroup(cfg, " \t"), 0);
        AddUnit(cfg, "New \t", "a", "h", "c", "");
        QCOMPARE(cfg.m_csaGroupNames, QStringList{"New"});
        QCOMPARE(cfg.m_units.size(), 1);
        QCOMPARE(cfg.m_units.at(0).group, QString("New"));
        // a unit still carrying the blanks (an older list) is written with its group too
        cfg.m_units[0].group = QStringLiteral("New  ");
        // The written group is "New" while the unit still says "New  ". Unless both are compared
        // trimmed, the unit would match no group and be dropped from the file without a message.
        QCOMPARE(cfg.WriteMulti(CHostHistory(), false), 1);
        CQuorConfig back;
        QCOMPARE(back.ReadMulti(), 1);
        QCOMPARE(units(back), QStringList{"New|a|h|c|"});
    }

    void failedWriteKeepsOldFile() {
        const QString dir = CurrentPath();
        CQuorConfig cfg;
        AddGroup(cfg, "Old");
        CHostHistory history;
        history.m_csaHostBox = {"h"};
        history.AddHistory("h", "c");
        QCOMPARE(cfg.WriteMulti(history, false), 1);
        const QByteArray old = readCfg();

        // The file itself stays writable; what is refused is making or renaming entries in its
        // directory. A writer that overwrote the file in place would therefore succeed here and
        // fail the checks below.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // -1 stands for "not tried", which differs from both results a write can return.
        int multi = -1, dropDown = -1;
        {
            // No check that could leave the function stands in this block, so the directory always
            // gets its permissions back below. The end of the block also gives root the capability
            // back.
            CDacOverrideOff guard;
            if (guard.ok()) {
                AddGroup(cfg, "New");
                history.m_csaHistoryCommunity = {"changed"};
                multi = cfg.WriteMulti(history, false);
                dropDown = cfg.WriteDropDown(0, false, history);
            }
        }
        // Comes before the skip and the comparisons, since those may return early and would leave
        // a directory that cannot be cleared.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
        if (multi < 0)
            QSKIP("cannot give up the right to write into read-only directories");
        QCOMPARE(multi, 0);
        QCOMPARE(dropDown, 0);
        QCOMPARE(readCfg(), old);
        // Hidden entries and any suffix are included, so a temporary file left over from a failed
        // write would show up here.
        QCOMPARE(QDir(dir).entryList({"Quorvia.cfg*"}, QDir::AllEntries | QDir::Hidden),
                 QStringList{"Quorvia.cfg"});
    }

private:
    // Declared before the recorder, so it is also destroyed after it should cleanup() not have
    // run.
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;
};

// Runs with a plain QCoreApplication, without a display. The .moc include below is needed because
// a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestGroupsFile)
#include "tst_groupsfile.moc"
