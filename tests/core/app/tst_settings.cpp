#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_settings.reset(); // the old one restores the paths before the new one sets them
        m_settings = std::make_unique<CTestSettings>();
        CSettingsStore::Flush();
        QFile::remove(m_settings->path());
        CSettingsStore::Reload();
    }

    void freshStoreGivesEveryDefault() {
        // Every key of the table reads back its default, with fallbacks for empty texts.
        for (size_t i = 0; i < AllSettings().size(); ++i) {
            const SettingDef& d = AllSettings()[i];
            const SettingId id = SettingId(i);
            QCOMPARE(FindSetting(d.section, d.key), &d);
            if (d.type == SettingType::Int)
                QCOMPARE(Value(IntSetting{id}), d.intDefault);
            else
                QCOMPARE(Value(TextSetting{id}),
                         d.emptyMeans ? QString::fromUtf8(d.emptyMeans) : QString());
        }
        QCOMPARE(Value(Setting::Timeout), QString("3000"));
        QCOMPARE(Value(Setting::Retries), QString("5"));
        QCOMPARE(Value(Setting::Tile), -1);
        QCOMPARE(Value(Setting::Excessive), 8);
        QCOMPARE(Value(Setting::PrinterLineWidth), 5);
        // A start-up group's own section has the refresh keys and their defaults.
        QCOMPARE(Value("Night Shift", Setting::RefreshAutoRefreshSecs), 30);
        QCOMPARE(Value("Night Shift", Setting::RefreshOverwrite), 1);
        QCOMPARE(FindSetting("Night Shift", "CKLog"), &Definition(SettingId::RefreshCKLog));
        // The raw reads take the caller's default.
        QCOMPARE(GetProfileInt("QuorviaSettings", "Excessive", 42), 42);
        QCOMPARE(GetProfileString("Mail", "SMTP", "x"), QString("x"));
    }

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
        QVERIFY(CSettingsStore::Flush().isEmpty());
        QSettings raw(m_settings->path(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups().filter("refresh", Qt::CaseInsensitive).size(), 1);
        raw.beginGroup("Refresh");
        QCOMPARE(raw.childKeys().size(), 1);
    }

    void integersAndTypeMismatch() {
        Store(Setting::ColMTU, 0);
        QCOMPARE(Value(Setting::ColMTU), 0);
        WriteProfileString("Columns", "Idle", "not a number");
        QCOMPARE(Value(Setting::ColIdle), 1);
        // Keys with blanks and "#" survive the file.
        WriteProfileInt("Columns", "Session #Size", 120);
        QCOMPARE(GetProfileInt("Columns", "Session #Size", 0), 120);
    }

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
        QVERIFY(!QFile::exists(m_settings->path()) ||
                QSettings(m_settings->path(), QSettings::IniFormat)
                        .value("QuorviaSettings/Excessive")
                        .toInt() != 12);
        {
            QSettings other(m_settings->path(), QSettings::IniFormat);
            other.setValue("Mail/SMTP", "mail.example:2525");
        }
        QTRY_COMPARE(QSettings(m_settings->path(), QSettings::IniFormat)
                         .value("QuorviaSettings/Excessive")
                         .toInt(),
                     12);
        QSettings raw(m_settings->path(), QSettings::IniFormat);
        QCOMPARE(raw.value("Mail/SMTP").toString(), QString("mail.example:2525"));
        // A file changed from outside is read again on Reload.
        raw.setValue("QuorviaSettings/Excessive", 20);
        raw.sync();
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
        CAppPaths::setSettingsFile(file);
        QString reported;
        CSettingsStore::setWriteFailureHandler([&](const QString& r) { reported = r; });
        Store(Setting::Excessive, 9);
        const QString reason = CSettingsStore::Flush();
        QVERIFY2(reason.contains(folder + ": Not a directory"), qPrintable(reason));
        QCOMPARE(reported, reason);
        QCOMPARE(Value(Setting::Excessive), 9); // still held, and tried again at the next write
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CSettingsStore::Flush().isEmpty());
        CSettingsStore::setWriteFailureHandler({});
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("QuorviaSettings/Excessive").toInt(),
                 9);
        CAppPaths::setSettingsFile(m_settings->path());
    }

    void columnWidths() {
        const QStringList titles = {"Username", "Elapsed", "Idle"};
        QCOMPARE(ReadColumnWidths(titles), std::vector<int>({75, 75, 75}));
        WriteProfileInt("Columns", "UsernameSize", 110);
        QCOMPARE(ReadColumnWidths(titles), std::vector<int>({110, 110, 110}));
        WriteProfileInt("Columns", "ElapsedSize", 60);
        QCOMPARE(ReadColumnWidths(titles), std::vector<int>({110, 60, 60}));
    }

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
        const auto p = ReadPlacement("SysInfo");
        QCOMPARE(p.has_value(), valid);
        if (valid) {
            QCOMPARE(p->toString(), text);
            QCOMPARE(p->showCmd, 3u);
            QCOMPARE(p->maxX, -8);
            QCOMPARE(p->bottom, 620);
            WritePlacement("Main", *p);
            QCOMPARE(ReadPlacement("Main"), p);
        }
    }

    void pathOverrides() {
        QStringList args = {"sysinfo", "--settings", "/tmp/q/s.ini", "--home=/tmp/qhome/", "h"};
        QString err;
        QVERIFY(CAppPaths::applyGlobalOptions(args, &err));
        QCOMPARE(args, QStringList({"sysinfo", "h"}));
        QCOMPARE(CAppPaths::settingsFile(), QString("/tmp/q/s.ini"));
        QCOMPARE(CurrentPath(), QString("/tmp/qhome"));
        QCOMPARE(ConfigFilePath(), QString("/tmp/qhome/Quorvia.cfg"));

        QStringList bad = {"x", "--home"};
        QVERIFY(!CAppPaths::applyGlobalOptions(bad, &err));
        QVERIFY(err.contains("--home"));

        // Without options the environment decides, and without it the user's config dir.
        CAppPaths::setSettingsFile({});
        CAppPaths::setHome({});
        qputenv("QUORVIA_SETTINGS", "/tmp/env.ini");
        qputenv("QUORVIA_HOME", "/tmp/envhome");
        QCOMPARE(CAppPaths::settingsFile(), QString("/tmp/env.ini"));
        QCOMPARE(CurrentPath(), QString("/tmp/envhome"));
        qunsetenv("QUORVIA_SETTINGS");
        qunsetenv("QUORVIA_HOME");
        QVERIFY(CAppPaths::settingsFile().endsWith("/Quorvia/Quorvia Session Viewer.ini"));
        QVERIFY(CurrentPath().endsWith("/Quorvia"));
    }

private:
    std::unique_ptr<CTestSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
