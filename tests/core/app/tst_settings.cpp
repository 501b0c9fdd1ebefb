/*
 * Exercises the settings store, the administrator's file layered over it, and the password check
 * that keeps its data there. Tests write through Store or the profile functions, then compare what
 * the store holds in memory with what a separate QSettings finds in the INI file. A change made to
 * a file or to the environment counts only after CSettingsStore::Reload, and a stored value is
 * sure to be on disk only after Flush. Paths, environment variables, the write-failure handler and
 * the throttle's clock are shared by the whole process, so a test that changes them puts them
 * back.
 */
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/PasswordHash.h"
#include "app/PasswordScramble.h"
#include "app/SettingsStore.h"
#include "hangup/HangupConfig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no row sees values stored
    // by another.
    void init() {
        m_settings.reset(); // the old one restores the paths before the new one sets them
        m_settings = std::make_unique<CTestSettings>();
        // Values still waiting from the previous test are written out first and deleted with the
        // file on the next line. Without this the delayed write could bring them back in the
        // middle of the next test.
        CSettingsStore::Flush();
        QFile::remove(m_settings->path());
        qunsetenv("QUORVIA_SYSTEM_SETTINGS");
        CSettingsStore::Reload();
    }
    // Runs even when a check has failed, so the variable does not go on naming a file in a
    // temporary folder that is already gone.
    void cleanup() { qunsetenv("QUORVIA_SYSTEM_SETTINGS"); }

    void freshStoreGivesEveryDefault() {
        // Every key of the table reads back its default, with fallbacks for empty texts.
        for (size_t i = 0; i < AllSettings().size(); ++i) {
            // The position in the table is the SettingId, so the order of the table and of the ids
            // must agree.
            const SettingDef& d = AllSettings()[i];
            const SettingId id = SettingId(i);
            // Comparing addresses also catches a section and key listed twice: the lookup can
            // return only one of the two entries.
            QCOMPARE(FindSetting(d.section, d.key), &d);
            if (d.type == SettingType::Int)
                QCOMPARE(Value(IntSetting{id}), d.intDefault);
            else
                QCOMPARE(Value(TextSetting{id}),
                         d.emptyMeans ? QString::fromUtf8(d.emptyMeans) : QString());
        }
        // The loop compares the table with itself; these literals pin some of the values, so a
        // changed default is noticed.
        QCOMPARE(Value(Setting::Timeout), QString("3000"));
        QCOMPARE(Value(Setting::Retries), QString("5"));
        QCOMPARE(Value(Setting::Tile), -1);
        QCOMPARE(Value(Setting::Excessive), 8);
        QCOMPARE(Value(Setting::PrinterLineWidth), 5);
        // A start-up group's own section has the refresh keys and their defaults.
        QCOMPARE(Value("Night Shift", Setting::RefreshAutoRefreshSecs), 30);
        // "Night Shift" is not a section of the table. The refresh keys are still recognised there
        // and share the definitions of the Refresh section.
        QCOMPARE(Value("Night Shift", Setting::RefreshOverwrite), 1);
        QCOMPARE(FindSetting("Night Shift", "CKLog"), &Definition(SettingId::RefreshCKLog));
        // The raw reads take the caller's default.
        QCOMPARE(GetProfileInt("QuorviaSettings", "Excessive", 42), 42);
        QCOMPARE(GetProfileString("Mail", "SMTP", "x"), QString("x"));
    }

    // Value applies the fallback on reading, while Stored gives what is really kept. An empty
    // Timeout therefore reads as 3000 through the first and as empty through the second.
    void emptyTextMeansFallbackButStoredTextWins() {
        Store(Setting::Timeout, "");
        QCOMPARE(Value(Setting::Timeout), QString("3000"));
        QCOMPARE(Stored(Setting::Timeout), QString());
        Store(Setting::Timeout, "750");
        QCOMPARE(Value(Setting::Timeout), QString("750"));
    }

    void namesFoundWithoutRegardToCase() {
        Store(Setting::RefreshHTMLFileName, "out.htm");
        QCOMPARE(GetProfileString("Refresh", "HtmlFileName"), QString("out.htm"));
        QCOMPARE(GetProfileString("refresh", "htmlfilename"), QString("out.htm"));
        // A write under another spelling replaces the value instead of adding a second one.
        Store(Setting::RefreshHTMLFileName, "new.htm");
        QCOMPARE(GetProfileString("Refresh", "HTMLFileName"), QString("new.htm"));
        // Flush returns the reason for a failure, so an empty text means the file was written.
        QVERIFY(CSettingsStore::Flush().isEmpty());
        QSettings raw(m_settings->path(), QSettings::IniFormat);
        // On Unix QSettings tells INI names apart by case, so a second spelling of the group or
        // the key would show up here as an extra entry.
        QCOMPARE(raw.childGroups().filter("refresh", Qt::CaseInsensitive).size(), 1);
        raw.beginGroup("Refresh");
        QCOMPARE(raw.childKeys().size(), 1);
    }

    void integersAndTypeMismatch() {
        Store(Setting::ColMTU, 0);
        // A stored 0 is a value of its own and must not be taken for "not set".
        QCOMPARE(Value(Setting::ColMTU), 0);
        WriteProfileString("Columns", "Idle", "not a number");
        // Text that is no number makes the integer read fall back to the table's default, here 1,
        // rather than to 0.
        QCOMPARE(Value(Setting::ColIdle), 1);
        // Keys with blanks and "#" survive the file.
        WriteProfileInt("Columns", "Session #Size", 120);
        QCOMPARE(GetProfileInt("Columns", "Session #Size", 0), 120);
    }

    // The default of -5 is a value none of the writes use, so reading it back proves the key is
    // gone. Deleting "NIGHT" removes "Night", as section names ignore case, and leaves "Day"
    // alone.
    void deleteSectionRemovesEverythingBelow() {
        WriteProfileInt("Night", "AutoRefreshSecs", 60);
        WriteProfileInt("Night", "CKLog", 1);
        WriteProfileInt("Day", "CKLog", 1);
        DeleteProfileSection("NIGHT");
        QCOMPARE(GetProfileInt("Night", "AutoRefreshSecs", -5), -5);
        QCOMPARE(GetProfileInt("Night", "CKLog", -5), -5);
        QCOMPARE(GetProfileInt("Day", "CKLog", -5), 1);
    }

    void changesReachTheFileOnlyWhenWritten() {
        // Values live in memory: the file is written on a short timer or at Flush, and only
        // with the keys that changed, so another program's values survive.
        Store(Setting::Excessive, 12);
        // Passes if the file does not exist yet or exists without the new value; what matters is
        // that 12 has not been written already.
        QVERIFY(!QFile::exists(m_settings->path()) ||
                QSettings(m_settings->path(), QSettings::IniFormat)
                        .value("QuorviaSettings/Excessive")
                        .toInt() != 12);
        {
            // The inner scope ends the object's life, and its destructor writes the value to disk
            // before the store's own timer fires.
            QSettings other(m_settings->path(), QSettings::IniFormat);
            other.setValue("Mail/SMTP", "mail.example:2525");
        }
        // QTRY_COMPARE keeps the event loop running between attempts, which the store's write
        // timer needs in order to fire.
        QTRY_COMPARE(QSettings(m_settings->path(), QSettings::IniFormat)
                         .value("QuorviaSettings/Excessive")
                         .toInt(),
                     12);
        QSettings raw(m_settings->path(), QSettings::IniFormat);
        // Had the store written out its whole memory, the address set by the other program would
        // be lost here.
        QCOMPARE(raw.value("Mail/SMTP").toString(), QString("mail.example:2525"));
        // A file changed from outside is read again on Reload.
        raw.setValue("QuorviaSettings/Excessive", 20);
        // QSettings delays its writes, so sync() is needed to put the 20 into the file before
        // Reload reads it.
        raw.sync();
        // The file already says 20, but reads are answered from memory until Reload.
        QCOMPARE(Value(Setting::Excessive), 12);
        CSettingsStore::Reload();
        QCOMPARE(Value(Setting::Excessive), 20);
    }

    void unwritableFolderGivesTheReasonAndKeepsTheValues() {
        // The settings file's folder is a plain file: no one, root included, can write there.
        QTemporaryDir dir;
        const QString folder = dir.path() + "/config";
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString file = folder + "/settings.ini";
        // From here on the store writes to a path that cannot be created, until the blocking file
        // is replaced by a real folder below.
        CAppPaths::setSettingsFile(file);
        QString reported;
        // The handler refers to a local variable, so it must be taken out again before this
        // function returns.
        CSettingsStore::setWriteFailureHandler([&](const QString& r) { reported = r; });
        Store(Setting::Excessive, 9);
        const QString reason = CSettingsStore::Flush();
        // The reason names the folder, the part of the path that is at fault, and the handler
        // receives the same text that Flush returns.
        QVERIFY2(reason.contains(folder + ": Not a directory"), qPrintable(reason));
        QCOMPARE(reported, reason);
        QCOMPARE(Value(Setting::Excessive), 9); // still held, and tried again at the next write
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        // No new Store is needed: the 9 from the failed attempt is still pending, and this Flush
        // writes it.
        QVERIFY(CSettingsStore::Flush().isEmpty());
        CSettingsStore::setWriteFailureHandler({});
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("QuorviaSettings/Excessive").toInt(),
                 9);
        CAppPaths::setSettingsFile(m_settings->path());
    }

    // The key is the column's title followed by "Size". A column with no width of its own takes
    // that of the column to its left, and the first one starts from 75. With Username at 110 and
    // Elapsed at 60, Idle therefore gets 60 and not 110.
    void columnWidths() {
        const QStringList titles = {"Username", "Elapsed", "Idle"};
        QCOMPARE(ReadColumnWidths(titles), std::vector<int>({75, 75, 75}));
        WriteProfileInt("Columns", "UsernameSize", 110);
        QCOMPARE(ReadColumnWidths(titles), std::vector<int>({110, 110, 110}));
        WriteProfileInt("Columns", "ElapsedSize", 60);
        QCOMPARE(ReadColumnWidths(titles), std::vector<int>({110, 60, 60}));
    }

    // A placement is exactly ten integers separated by commas. One too few, one too many or a
    // single word makes the whole text invalid; nothing is filled in from defaults. Negative
    // numbers are allowed.
    void placement_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ten") << "2,3,-1,-1,-8,-8,10,20,810,620" << true;
        QTest::newRow("nine") << "2,3,-1,-1,-8,-8,10,20,810" << false;
        QTest::newRow("eleven") << "2,3,-1,-1,-8,-8,10,20,810,620,1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("word") << "2,3,-1,-1,-8,x,10,20,810,620" << false;
    }
    void placement() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        Store(Setting::WinPosSysInfo, text);
        // The window's name selects the setting: "SysInfo" reads what was stored under
        // WinPosSysInfo.
        const auto p = ReadPlacement("SysInfo");
        QCOMPARE(p.has_value(), valid);
        if (valid) {
            QCOMPARE(p->toString(), text);
            // The second number is showCmd and the tenth is bottom; checking them by name would
            // reveal fields that were swapped in both reading and writing, which the comparison of
            // texts alone cannot.
            QCOMPARE(p->showCmd, 3u);
            QCOMPARE(p->maxX, -8);
            QCOMPARE(p->bottom, 620);
            WritePlacement("Main", *p);
            // Both sides are optionals, so this also fails if nothing could be read back for
            // "Main".
            QCOMPARE(ReadPlacement("Main"), p);
        }
    }

    // The administrator's file beneath the user's: what each read gives, whether the key is
    // fixed, and that a fixed key cannot be written while a free one can.
    void administratorFile_data() {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("user"); // the user's own value, null: none
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("fixed");
        // One file for several rows: a comment line, fixed keys with and without blanks around the
        // equals sign, a free key, and a value that itself contains "$" and "=".
        const QByteArray keys = "; locked desks\n[QuorviaSettings]\nEnable[$i]=1\n"
                                "Options[$i] = 1\nTimeout=9000\n"
                                "PasswordHash[$i]=pbkdf2-sha256$9$c2FsdA==$aGFzaA==\n";
        QTest::newRow("fixed key, user says 0") << keys << "QuorviaSettings"
                                                << "Enable"
                                                << "0"
                                                << "1" << true;
        QTest::newRow("fixed key, blanks around") << keys << "QuorviaSettings"
                                                  << "options"
                                                  << "0"
                                                  << "1" << true;
        // Only the first "=" divides name from value, and the marker is looked for on the name's
        // side; otherwise this hash would be cut or changed.
        QTest::newRow("fixed hash keeps its $ and =")
            << keys << "QuorviaSettings"
            << "PasswordHash"
            << "mine"
            << "pbkdf2-sha256$9$c2FsdA==$aGFzaA==" << true;
        QTest::newRow("free key: the user's wins") << keys << "QuorviaSettings"
                                                   << "Timeout"
                                                   << "750"
                                                   << "750" << false;
        // A null user value means that the user's file is not written at all, so 9000 comes from
        // the administrator's file although the key is free.
        QTest::newRow("free key: the administrator's fills in")
            << keys << "QuorviaSettings"
            << "Timeout" << QString() << "9000" << false;
        QTest::newRow("key the file does not name") << keys << "QuorviaSettings"
                                                    << "Comm"
                                                    << "1"
                                                    << "1" << false;
        // The marker after a section's name fixes the whole section but ends with it, so the
        // Hangup key in the next section stays free.
        const QByteArray section = "[Mail][$i]\nSMTP=mail.isp.example:25\n[QuorviaSettings]\n"
                                   "Hangup=1\n";
        QTest::newRow("fixed section, named key") << section << "mail"
                                                  << "smtp"
                                                  << "evil.example"
                                                  << "mail.isp.example:25" << true;
        // The user's own value is hidden although the administrator gives none: the read is empty,
        // and the key still counts as fixed.
        QTest::newRow("fixed section, key it does not name") << section << "Mail"
                                                             << "Admin"
                                                             << "me@example" << QString() << true;
        QTest::newRow("next section is free") << section << "QuorviaSettings"
                                              << "Hangup"
                                              << "0"
                                              << "0" << false;
        QTest::newRow("names without regard to case")
            << QByteArray("[quorviasettings]\nENABLE[$i]=1\n") << "QuorviaSettings"
            << "Enable"
            << "0"
            << "1" << true;
        // The value contains a comma, which QSettings would take for a list separator without the
        // quotes. The quotes belong to the file's syntax and must not appear in what is read.
        QTest::newRow("quoted value as QSettings writes it")
            << QByteArray("[QuorviaSettings]\nTelCMD[$i]=\"xterm -e telnet $host, $port\"\n")
            << "QuorviaSettings"
            << "TelCMD"
            << "x"
            << "xterm -e telnet $host, $port" << true;
        // QSettings writes a blank in a key as %20, so the name has to be unescaped before it is
        // compared with "Session #Size".
        QTest::newRow("escaped name as QSettings writes it")
            << QByteArray("[Columns]\nSession%20#Size[$i]=90\n") << "Columns"
            << "Session #Size"
            << "40"
            << "90" << true;
        // A marker ahead of the first section covers keys of sections the file does not mention,
        // such as Printer/Top.
        QTest::newRow("whole file fixed") << QByteArray("[$i]\n[Mail]\nSMTP=a\n") << "Printer"
                                          << "Top"
                                          << "5" << QString() << true;
        QTest::newRow("a flag other than $i fixes nothing")
            << QByteArray("[Mail][$e]\nSMTP[$e]=a\n") << "Mail"
            << "SMTP"
            << "b"
            << "b" << false;
        QTest::newRow("no file") << QByteArray() << "QuorviaSettings"
                                 << "Enable"
                                 << "0"
                                 << "0" << false;
    }
    void administratorFile() {
        QFETCH(QByteArray, system);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, user);
        QFETCH(QString, read);
        QFETCH(bool, fixed);
        QTemporaryDir dir;
        const QString systemPath = dir.filePath("system.ini");
        // A null array stands for "no file" and leaves the path missing, which differs from a file
        // that exists and is empty.
        if (!system.isNull()) {
            QFile f(systemPath);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(system) == system.size());
        }
        if (!user.isNull()) {
            // The block ends before Reload, so that the destructor has put the user's value into
            // the file by then.
            QSettings raw(m_settings->path(), QSettings::IniFormat);
            raw.setValue(section + "/" + key, user);
        }
        qputenv("QUORVIA_SYSTEM_SETTINGS", systemPath.toLocal8Bit());
        CSettingsStore::Reload();
        QCOMPARE(GetProfileString(section, key), read);
        QCOMPARE(IsFixed(section, key), fixed);
        // Writing and removing both report by their result whether the key was free. A refused
        // write also leaves the value in memory as it was.
        QCOMPARE(WriteProfileString(section, key, "changed"), !fixed);
        QCOMPARE(GetProfileString(section, key), fixed ? read : QString("changed"));
        QCOMPARE(RemoveProfileKey(section, key), !fixed);
        QVERIFY(CSettingsStore::Flush().isEmpty());
        // The administrator's file is never written; a refused write leaves the user's as it was.
        QFile f(systemPath);
        // In the row without a file open() fails, and the empty array stands in for its contents.
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), system);
        QSettings raw(m_settings->path(), QSettings::IniFormat);
        // For a free key the value was changed and then removed, so nothing is left: the Timeout
        // row starts at 750, becomes "changed" and ends empty. For a fixed key the user's own
        // entry, though hidden, must still be in the file.
        QCOMPARE(raw.value(section + "/" + key).toString(), fixed ? user : QString());
    }

    void administratorFileLocation() {
        if (::getuid() != 0)
            QSKIP("an administrator's file must belong to root");
        if (QFileInfo::exists("/etc/xdg/Quorvia/Quorvia Session Viewer.ini"))
            QSKIP("this machine has an administrator's file of its own");
        QTemporaryDir dir;
        // Only "b" gets the file. "a" comes first in the search path but does not exist, so the
        // search has to go on past it.
        QVERIFY(QDir().mkpath(dir.filePath("b/Quorvia")));
        QFile f(dir.filePath("b/Quorvia/Quorvia Session Viewer.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[QuorviaSettings]\nEnable[$i]=1\n");
        f.close();
        // Kept to restore the variable at the end. A null array means it was not set, which is
        // different from being set to an empty text.
        const QByteArray before = qgetenv("XDG_CONFIG_DIRS");
        // The first folder that has the file.
        qputenv("XDG_CONFIG_DIRS", (dir.filePath("a") + ":" + dir.filePath("b")).toLocal8Bit());
        QCOMPARE(CSettingsStore::systemFile(), f.fileName());
        CSettingsStore::Reload();
        QCOMPARE(Value(Setting::Enable), 1);
        QVERIFY(IsFixed(Setting::Enable));
        // The environment cannot put another file in its place.
        qputenv("QUORVIA_SYSTEM_SETTINGS", "/nonexistent/system.ini");
        // QUORVIA_SYSTEM_SETTINGS counts only when the search of the configuration folders finds
        // no acceptable file, as the next steps show.
        QCOMPARE(CSettingsStore::systemFile(), f.fileName());
        CSettingsStore::Reload();
        QVERIFY(IsFixed(Setting::Enable));
        // A file that others may write is nobody's lock: passed over.
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::WriteOther));
        // The fallback path is returned even though no file exists there; the lookup does not
        // check that one.
        QCOMPARE(CSettingsStore::systemFile(), QString("/nonexistent/system.ini"));
        qunsetenv("QUORVIA_SYSTEM_SETTINGS");
        qputenv("XDG_CONFIG_DIRS", dir.filePath("a").toLocal8Bit());
        // With the variable gone and only the folder without a file to search, there is no
        // administrator's file, and the result is empty.
        QCOMPARE(CSettingsStore::systemFile(), QString());
        if (before.isNull())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", before);
    }

    // Pointed at the administrator's file as its own settings file, the program still does
    // not write it.
    void administratorFileNeverWritten() {
        QTemporaryDir dir;
        const QByteArray text = "[QuorviaSettings]\nEnable[$i]=1\nTimeout=900\n";
        QFile f(dir.filePath("system.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        f.close();
        qputenv("QUORVIA_SYSTEM_SETTINGS", f.fileName().toLocal8Bit());
        // Both roles now point to the same file, so a Flush would overwrite the administrator's
        // text if the store did not compare the two.
        CAppPaths::setSettingsFile(f.fileName());
        CSettingsStore::setWriteFailureHandler([](const QString&) {});
        // Timeout has no marker, so storing it is accepted in memory; the refusal comes only when
        // Flush tries to write.
        QVERIFY(Store(Setting::Timeout, "750"));
        QVERIFY(CSettingsStore::Flush().contains("administrator's settings file"));
        CSettingsStore::setWriteFailureHandler({});
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The bytes are compared, not the values, so even a rewrite that only changed the layout
        // would be noticed.
        QCOMPARE(f.readAll(), text);
        CAppPaths::setSettingsFile(m_settings->path());
    }

    // The groups and rules files can be imposed like any setting: every reader and writer
    // then uses the shared files.
    void administratorFixesTheFiles() {
        // A relative file name is taken from the program's own folder, while an absolute one, as
        // in the administrator's file below, is used as it stands.
        QCOMPARE(ConfigFilePath(), CurrentPath() + "/Quorvia.cfg");
        QCOMPARE(CHangupConfig::FilePath(), CurrentPath() + "/Hangup.cfg");
        Store(Setting::GroupsFile, "mine.cfg");
        QCOMPARE(ConfigFilePath(), CurrentPath() + "/mine.cfg");
        QTemporaryDir dir;
        QFile f(dir.filePath("system.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[QuorviaSettings]\nGroupsFile[$i]=/etc/quorvia/Quorvia.cfg\n"
                "RulesFile[$i]=/etc/quorvia/Hangup.cfg\n");
        f.close();
        qputenv("QUORVIA_SYSTEM_SETTINGS", f.fileName().toLocal8Bit());
        CSettingsStore::Reload();
        // The user's "mine.cfg" was stored before, yet the fixed value wins for both paths.
        QCOMPARE(ConfigFilePath(), QString("/etc/quorvia/Quorvia.cfg"));
        QCOMPARE(CHangupConfig::FilePath(), QString("/etc/quorvia/Hangup.cfg"));
        QVERIFY(!Store(Setting::GroupsFile, "mine.cfg"));
    }

    void passwordHash_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<bool>("matches");
        // The stored form has four parts joined by "$": scheme, iteration count, salt and hash.
        // 1000 iterations instead of the default 200000 keep the rows quick.
        const QString good = PasswordHash::Make("Adm1n pass", 1000);
        const QStringList p = good.split('$');
        // Replaces one part of the good hash by its index and joins the parts again, so that each
        // bad row differs from the good one in a single place.
        const auto with = [&p](int i, const QString& part) {
            QStringList q = p;
            q[i] = part;
            return q.join('$');
        };
        QTest::newRow("made from it") << good << true << true;
        QTest::newRow("blanks around") << " " + good + "\n" << true << true;
        // Still a proper hash, but 999 rounds derive another key than 1000 did, so the right
        // password no longer fits.
        QTest::newRow("other iteration count") << with(1, "999") << true << false;
        QTest::newRow("other salt") << with(2, "c2FsdA==") << true << false;
        QTest::newRow("other scheme") << with(0, "pbkdf2-sha1") << false << false;
        QTest::newRow("not base64") << with(2, "#!") << false << false;
        QTest::newRow("no iterations") << with(1, "0") << false << false;
        // Cutting at the last "$" drops the hash and leaves three parts.
        QTest::newRow("cut short") << good.left(good.lastIndexOf('$')) << false << false;
        QTest::newRow("the password itself") << "Adm1n pass" << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }
    void passwordHash() {
        QFETCH(QString, stored);
        QFETCH(bool, wellFormed);
        QFETCH(bool, matches);
        QCOMPARE(PasswordHash::IsHash(stored), wellFormed);
        QCOMPARE(PasswordHash::Matches("Adm1n pass", stored), matches);
        // Holds for every row, the good one included: a single letter in the other case is a
        // different password.
        QVERIFY(!PasswordHash::Matches("adm1n pass", stored));
    }

    void passwordHashIsSaltedAndFullStrength() {
        const QString a = PasswordHash::Make("Adm1n pass"), b = PasswordHash::Make("Adm1n pass");
        QVERIFY(a != b); // a salt of its own each time
        QVERIFY(a.startsWith("pbkdf2-sha256$200000$"));
        QCOMPARE(QByteArray::fromBase64(a.split('$')[2].toLatin1()).size(), 16);
        // `b` has another salt than `a`, so this works only because the salt is read from the
        // stored text.
        QVERIFY(PasswordHash::Matches("Adm1n pass", b));
        QVERIFY(!a.contains("Adm1n"));
    }

    // The scrambled password of older files: a wrong answer changes nothing, the right one is
    // accepted and replaced by its hash, unless the administrator's file fixes it.
    void oldScrambledPasswordReplacedByItsHash_data() {
        QTest::addColumn<bool>("fixedBySystem");
        QTest::newRow("user's file") << false;
        QTest::newRow("fixed by the administrator") << true;
    }
    void oldScrambledPasswordReplacedByItsHash() {
        QFETCH(bool, fixedBySystem);
        // A clock that stands still keeps the waiting time independent of how long the hashing
        // takes.
        CPasswordThrottle::SetClock([] { return qint64(0); });
        const QString scrambled = ScramblePassword("Adm1n pass", PasswordKey());
        QTemporaryDir dir;
        if (fixedBySystem) {
            // The administrator copies the line from a user's file and marks it fixed.
            {
                // Writing the line through QSettings gives it the same escaping as a real user's
                // file; the block ends so that it is on disk before it is read.
                QSettings own(dir.filePath("own.ini"), QSettings::IniFormat);
                own.setValue("QuorviaSettings/MMS", scrambled);
            }
            QFile own(dir.filePath("own.ini"));
            QVERIFY(own.open(QIODevice::ReadOnly));
            QFile f(dir.filePath("system.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(own.readAll().replace("MMS=", "MMS[$i]="));
            f.close();
            qputenv("QUORVIA_SYSTEM_SETTINGS", f.fileName().toLocal8Bit());
            CSettingsStore::Reload();
        } else {
            Store(Setting::MMS, scrambled);
        }
        QCOMPARE(Stored(Setting::MMS), scrambled);
        QVERIFY(CAdminPassword::IsSet());
        QVERIFY(!CAdminPassword::Check("adm1n pass"));
        // Setting the clock also clears the wait begun by the wrong answer. With time standing at
        // 0, that wait would not run out and the right password would be refused.
        CPasswordThrottle::SetClock([] { return qint64(0); }); // no wait for the next try
        QCOMPARE(Stored(Setting::MMS), scrambled);
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        // In the user's file the scrambled text gives way to its hash. If the administrator fixed
        // it, the store cannot write the key, so both stay as they were and the password is still
        // accepted.
        QCOMPARE(Stored(Setting::MMS).isEmpty(), !fixedBySystem);
        QCOMPARE(PasswordHash::IsHash(Stored(Setting::PasswordHash)), !fixedBySystem);
        // The second check runs against what the first one left: the new hash in the user's case,
        // the scrambled text in the fixed one.
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        QVERIFY(CSettingsStore::Flush().isEmpty());
        QSettings user(m_settings->path(), QSettings::IniFormat);
        // True in both rows: the user's entry was removed when it was replaced, and in the fixed
        // row it was never in this file.
        QVERIFY(!user.contains("QuorviaSettings/MMS"));
        QCOMPARE(PasswordHash::IsHash(user.value("QuorviaSettings/PasswordHash").toString()),
                 !fixedBySystem);
        CPasswordThrottle::SetClock({});
    }

    // A password the administrator fixed cannot be replaced: not by a hash of the user's own
    // beside it, nor by setting a new one.
    void fixedPasswordHolds() {
        CPasswordThrottle::SetClock([] { return qint64(0); });
        // Stored while the key is still free, so the user's file holds a competing hash when the
        // administrator's file comes in.
        Store(Setting::PasswordHash, PasswordHash::Make("mine", 1000));
        QTemporaryDir dir;
        QFile f(dir.filePath("system.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[QuorviaSettings]\nPasswordHash[$i]=" +
                PasswordHash::Make("Adm1n pass", 1000).toUtf8() + "\n");
        f.close();
        qputenv("QUORVIA_SYSTEM_SETTINGS", f.fileName().toLocal8Bit());
        CSettingsStore::Reload();
        QVERIFY(CAdminPassword::IsFixed());
        QVERIFY(!CAdminPassword::Check("mine"));
        // Clears the wait that the wrong answer "mine" has started, since otherwise the next check
        // would be refused unseen.
        CPasswordThrottle::SetClock([] { return qint64(0); });
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        QVERIFY(!CAdminPassword::Set("new"));
        // An empty password would remove the protection, so it is refused just like a new one.
        QVERIFY(!CAdminPassword::Set(QString()));
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        // A scrambled password of the user's does not count beside a fixed hash either.
        Store(Setting::MMS, ScramblePassword("old", PasswordKey()));
        QVERIFY(!CAdminPassword::Check("old"));
        CPasswordThrottle::SetClock({});
    }

    void setAndClearPassword() {
        Store(Setting::MMS, ScramblePassword("old", PasswordKey()));
        QVERIFY(CAdminPassword::Set("Adm1n pass"));
        // The old scrambled text has to go when a hash is set; otherwise the former password would
        // remain in the settings.
        QVERIFY(Stored(Setting::MMS).isEmpty());
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        QVERIFY(CAdminPassword::Set(QString()));
        QVERIFY(!CAdminPassword::IsSet());
        QVERIFY(CAdminPassword::Check(QString())); // no password: only the empty answer
    }

    // Wrong answers wait 0.5 s, doubling up to 8 s; an answer given before the wait is over
    // is refused unseen, and a right one starts again from nothing.
    void retryDelayGrows() {
        // The clock reads this variable by reference, so the test moves time by adding to it. The
        // clock must be taken out before the function returns, as the variable ends with it.
        qint64 now = 1000;
        CPasswordThrottle::SetClock([&now] { return now; });
        CAdminPassword::Set(QString());
        Store(Setting::PasswordHash, PasswordHash::Make("Adm1n pass", 1000));
        QCOMPARE(CPasswordThrottle::RemainingMs(), qint64(0));
        // Each wait is twice the one before, up to 8000; the sixth entry repeats 8000 to show that
        // the growth stops there.
        const qint64 expected[] = {500, 1000, 2000, 4000, 8000, 8000};
        for (qint64 delay : expected) {
            QVERIFY(!CAdminPassword::Check("wrong"));
            QCOMPARE(CPasswordThrottle::RemainingMs(), delay);
            // First round: the wrong answer at 1000 starts a wait of 500, at 1499 even the right
            // password is refused, and at 1500 nothing remains.
            now += delay - 1;
            QVERIFY(!CAdminPassword::Check("Adm1n pass")); // too soon: not even looked at
            now += 1;
            QCOMPARE(CPasswordThrottle::RemainingMs(), qint64(0));
        }
        // Twelve checks failed, but only the six wrong answers count. The early ones are turned
        // away without adding to the count or extending the wait.
        QCOMPARE(CPasswordThrottle::Failures(), 6);
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        QCOMPARE(CPasswordThrottle::Failures(), 0);
        QVERIFY(!CAdminPassword::Check("wrong"));
        // After a success the next mistake costs 500 again, not 8000.
        QCOMPARE(CPasswordThrottle::RemainingMs(), qint64(500));
        CPasswordThrottle::SetClock({});
    }

    void pathOverrides() {
        // Options may give their value as the next argument or after "=". Both forms are removed
        // from the list, so that only the command and its own arguments remain.
        QStringList args = {"sysinfo", "--settings", "/tmp/q/s.ini", "--home=/tmp/qhome/", "h"};
        QString err;
        QVERIFY(CAppPaths::applyGlobalOptions(args, &err));
        QCOMPARE(args, QStringList({"sysinfo", "h"}));
        QCOMPARE(CAppPaths::settingsFile(), QString("/tmp/q/s.ini"));
        // The slash at the end of the option's value is dropped, so that joining a file name to
        // the path does not double it.
        QCOMPARE(CurrentPath(), QString("/tmp/qhome"));
        QCOMPARE(ConfigFilePath(), QString("/tmp/qhome/Quorvia.cfg"));

        // An option without its value makes the call fail, and the message names the option.
        QStringList bad = {"x", "--home"};
        QVERIFY(!CAppPaths::applyGlobalOptions(bad, &err));
        QVERIFY(err.contains("--home"));

        // Without options the environment decides, and without it the user's config dir.
        CAppPaths::setSettingsFile({});
        // Empty texts withdraw the values given by the options, which would otherwise hide the
        // environment variables set next.
        CAppPaths::setHome({});
        qputenv("QUORVIA_SETTINGS", "/tmp/env.ini");
        qputenv("QUORVIA_HOME", "/tmp/envhome");
        QCOMPARE(CAppPaths::settingsFile(), QString("/tmp/env.ini"));
        QCOMPARE(CurrentPath(), QString("/tmp/envhome"));
        qunsetenv("QUORVIA_SETTINGS");
        qunsetenv("QUORVIA_HOME");
        // The environment is looked up at the time of the call, so unsetting the variables takes
        // effect at once.
        QVERIFY(CAppPaths::settingsFile().endsWith("/Quorvia/Quorvia Session Viewer.ini"));
        QVERIFY(CurrentPath().endsWith("/Quorvia"));
    }

private:
    // Holds the test's own settings path. It is replaced in init(), and the last one lives until
    // the test object ends.
    std::unique_ptr<CTestSettings> m_settings;
};

// No display is needed, but the QCoreApplication that this macro creates is: the store's delayed
// write depends on its event loop.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
