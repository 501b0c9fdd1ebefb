#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"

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
        QFile::remove(m_settings->path());
    }

    void freshStoreGivesEveryDefault() {
        // Every key of the table reads back its default, with fallbacks for empty texts.
        for (const SettingDef& d : AllSettings()) {
            if (d.type == SettingType::Int)
                QCOMPARE(SettingInt(d.section, d.key), d.intDefault);
            else
                QCOMPARE(SettingText(d.section, d.key),
                         d.emptyMeans ? QString::fromLatin1(d.emptyMeans) : QString());
        }
        QCOMPARE(SettingText("QuorviaSettings", "Timeout"), QString("3000"));
        QCOMPARE(SettingText("QuorviaSettings", "Retries"), QString("5"));
        QCOMPARE(SettingInt("Startup", "Tile"), -1);
        QCOMPARE(SettingInt("QuorviaSettings", "Excessive"), 8);
        QCOMPARE(SettingInt("Printer", "LineWidth"), 5);
        // A start-up group's own section has the refresh keys and their defaults.
        QCOMPARE(SettingInt("Night Shift", "AutoRefreshSecs"), 30);
        QCOMPARE(SettingInt("Night Shift", "Overwrite"), 1);
        // The raw reads take the caller's default.
        QCOMPARE(GetProfileInt("QuorviaSettings", "Excessive", 42), 42);
        QCOMPARE(GetProfileString("Mail", "SMTP", "x"), QString("x"));
    }

    void emptyTextMeansFallbackButStoredTextWins() {
        WriteProfileString("QuorviaSettings", "Timeout", "");
        QCOMPARE(SettingText("QuorviaSettings", "Timeout"), QString("3000"));
        WriteProfileString("QuorviaSettings", "Timeout", "750");
        QCOMPARE(SettingText("QuorviaSettings", "Timeout"), QString("750"));
    }

    void namesFoundWithoutRegardToCase() {
        WriteProfileString("Refresh", "HTMLFileName", "out.htm");
        QCOMPARE(GetProfileString("Refresh", "HtmlFileName"), QString("out.htm"));
        QCOMPARE(GetProfileString("refresh", "htmlfilename"), QString("out.htm"));
        // A write under another spelling replaces the value instead of adding a second one.
        WriteProfileString("REFRESH", "HtmlFileName", "new.htm");
        QCOMPARE(GetProfileString("Refresh", "HTMLFileName"), QString("new.htm"));
        QSettings raw(m_settings->path(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups().filter("refresh", Qt::CaseInsensitive).size(), 1);
        raw.beginGroup("Refresh");
        QCOMPARE(raw.childKeys().size(), 1);
    }

    void integersAndTypeMismatch() {
        WriteProfileInt("Columns", "MTU", 0);
        QCOMPARE(SettingInt("Columns", "MTU"), 0);
        WriteProfileString("Columns", "Idle", "not a number");
        QCOMPARE(SettingInt("Columns", "Idle"), 1);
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
        WriteProfileString("WinPos", "SysInfo", text);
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
