// The window's RADIUS parts: the Accounting page and the RADIUS box of the groups page (what
// they store and refuse), the marks of sessions without an open accounting record and of users
// who keep reconnecting, and the accounting check against a real FreeRADIUS and the accel-ppp
// agent.
#include "GuiFixture.h"
#include "RadiusServer.h"

#include "dialogs/AccountingCheckDialog.h"
#include "dialogs/RadiusFields.h"
#include "options/AccountingPage.h"
#include "options/OptionSheet.h"
#include "options/ZivavUzoz.h"
#include "session/QuorviaView.h"
#include "session/SessionIcons.h"
#include "session/SessionModel.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Searches the whole tree below parent by object name and type. T may be a base class, as in
// F<QWidget>(page, "host"), when the test cares only about the enabled state. A missing control
// ends the program through qFatal, so callers use the result without testing it for null.
template <typename T> T* F(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// A file that cannot be opened reads as empty. A test that wants to show that something is absent
// must therefore first show that something else is present.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void choose(QComboBox* box, const QString& text) {
    const int at = box->findText(text);
    // QVERIFY2 returns from this helper and not from the test that called it. The failure is
    // recorded and the box keeps its old choice, while the caller goes on.
    QVERIFY2(at >= 0, qPrintable(text));
    box->setCurrentIndex(at);
}

// Types a unit's RADIUS settings into the groups page's RADIUS box.
void typeRadius(QWidget* page, const CRadiusUnit& r) {
    F<QLineEdit>(page, "nasIp")->setText(r.nasIp);
    choose(F<QComboBox>(page, "hangupMethod"),
           r.disconnect ? "RFC 5176 Disconnect-Request" : "The make's own");
    F<QSpinBox>(page, "dynAuthPort")->setValue(r.port);
    F<QLineEdit>(page, "dynAuthSecret")->setText(r.secret);
    // The check boxes carry the RADIUS attribute names as their object names. Each one is set
    // either way, so a tick left by an earlier unit does not slip into this one.
    for (const QString& name : CRadiusUnit::DefaultAttributes())
        F<QCheckBox>(page, qPrintable(name))->setChecked(r.attributes.contains(name));
}

// A request that is complete except for its attributes, which the caller picks. The NAS-IP stays
// blank, so a test that needs one, another port or no secret changes just that field.
CRadiusUnit disconnectUnit(const QStringList& attributes) {
    CRadiusUnit r;
    r.disconnect = true;
    r.port = 3799;
    r.secret = "nas-secret-42";
    r.attributes = attributes;
    return r;
}

} // namespace

// init() and cleanup() give each test row its own settings, message recorder and groups file. The
// agent and the RADIUS server are shared by the tests that call needPeers(), so those tests write
// their own sessions and use their own settings.
class TestAccounting : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    // Message boxes are answered with OK and recorded here. Tests compare the recorded texts,
    // where an empty list means that nothing was reported.
    std::unique_ptr<CMessageRecorder> m_messages;
    // The real peers of the accounting check, started once for the test that needs them.
    CSnmpdAgent m_agent;
    CRadiusServer m_radius;
    bool m_peersUp = false;
    // Called at the start of a test that talks to the peers, so the page tests do not start them.
    // The flag is set after both checks have passed, and a later call then finds the peers running
    // and does nothing.
    void needPeers() {
        if (!m_peersUp) {
            VERIFY_STARTED(m_agent);
            VERIFY_STARTED(m_radius);
            m_peersUp = true;
        }
    }

    // Adds a unit the way an operator would, but calls the page's handlers directly because no
    // real focus moves or clicks happen here. The group is entered and left first, then the fields
    // are filled, and OnAdd() takes them over or refuses them with a message.
    static void addUnit(CZivavUzoz* page, const QString& alias, const CRadiusUnit& r) {
        F<QComboBox>(page, "group")->setEditText("Lab");
        page->OnKillfocusGroup();
        F<QLineEdit>(page, "alias")->setText(alias);
        F<QLineEdit>(page, "hostname")->setText("127.0.0.1:1161");
        F<QLineEdit>(page, "community")->setText("public");
        typeRadius(page, r);
        page->OnAdd();
    }

private Q_SLOTS:
    void init() {
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdOk);
        // The file starts with one unit, "a" in the group Alpha. Unit counts over the whole page
        // are therefore one higher than the number a test adds.
        QVERIFY(WriteGroupsFile({{"Alpha", {{"a", "127.0.0.1:1", "alpha-c"}}}}));
    }
    void cleanupTestCase() {
        // If no test got the peers up, there is nothing to stop. Otherwise they are stopped in the
        // reverse order of their start.
        if (m_peersUp) {
            m_radius.stop();
            m_agent.stop();
        }
    }
    void cleanup() {
        // The asker is static and would outlive the test that set it. Clearing it here, which also
        // happens after a failed test, keeps its path from answering in the next one.
        CAccountingPage::setFileAsker({});
        m_messages.reset();
        m_settings.reset();
    }

    // --- Accounting page

    // What the page stores is read back into it; the password and the secret are in the
    // settings file only scrambled, and fields the database kind does not use are disabled.
    void accountingPageStoresAndReadsBack_data() {
        // "kind" is the text the operator sees in the box, while "driver" is the Qt SQL driver
        // name that the page reports and the store keeps.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("driver");
        QTest::newRow("sqlite") << "SQLite file"
                                << "QSQLITE";
        QTest::newRow("postgresql") << "PostgreSQL"
                                    << "QPSQL";
        QTest::newRow("mysql") << "MySQL / MariaDB"
                               << "QMYSQL";
    }
    void accountingPageStoresAndReadsBack() {
        QFETCH(QString, kind);
        QFETCH(QString, driver);
        // One flag splits the expectations. A database file uses the browse button and no host,
        // port, user or password; the two server kinds are the other way round.
        const bool file = driver == "QSQLITE";
        // Digits scramble into control characters: the store must keep them too.
        const QString password = "db-Pass 2024!", secret = "acct 0123456789";
        {
            // This block ends the life of the window and the sheet before the store is examined,
            // so the values checked below cannot come from controls that are still open.
            CMainFrame frame;
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CAccountingPage>();
            QVERIFY(page);
            page->ensureInitialised();
            // With nothing stored yet, the page must come up with its defaults: the SQLite driver
            // and a grace of 120 seconds. The values typed below differ from the defaults, except
            // for the driver in the sqlite row.
            QCOMPARE(page->driver(), QString("QSQLITE"));
            QCOMPARE(F<QSpinBox>(page, "grace")->value(), 120);
            choose(F<QComboBox>(page, "driver"), kind);
            for (const char* name : {"host", "port", "user", "password"})
                QVERIFY2(F<QWidget>(page, name)->isEnabled() == !file, name);
            QCOMPARE(F<QPushButton>(page, "browse")->isEnabled(), file);
            if (file) {
                // Stands in for the file dialog, which would wait for an operator. The path it
                // returns must land in the database field through the button's own click handler.
                CAccountingPage::setFileAsker([](QWidget*) { return QString("/srv/radacct.db"); });
                F<QPushButton>(page, "browse")->click();
                QCOMPARE(F<QLineEdit>(page, "database")->text(), QString("/srv/radacct.db"));
            } else {
                F<QLineEdit>(page, "database")->setText("radius");
                F<QLineEdit>(page, "host")->setText("db.isp.example");
                F<QSpinBox>(page, "port")->setValue(5433);
                F<QLineEdit>(page, "user")->setText("quorvia");
                F<QLineEdit>(page, "password")->setText(password);
            }
            // The blanks at both ends are part of the test: the stored value must come back
            // without them.
            F<QLineEdit>(page, "server")->setText(" radius.isp.example:1646 ");
            F<QLineEdit>(page, "secret")->setText(secret);
            F<QSpinBox>(page, "grace")->setValue(300);
            // The names are joined into one text so that a failure prints which controls lack an
            // accessible name, rather than just a count.
            QCOMPARE(UnnamedControls(page).join(","), QString());
            QVERIFY(sheet.Confirm());
        }
        QCOMPARE(m_messages->messages, QStringList());
        QCOMPARE(Value(Setting::AcctDriver), driver);
        QCOMPARE(Value(Setting::AcctDatabase), file ? QString("/srv/radacct.db") : "radius");
        QCOMPARE(Value(Setting::AcctServer), QString("radius.isp.example:1646"));
        QCOMPARE(Value(Setting::AcctGraceSeconds), 300);
        // CryptPass undoes itself: applied to the stored text it gives the plain secret back. The
        // check against the accounting server uses it in the other direction to store a secret.
        QCOMPARE(CryptPass(Value(Setting::AcctSecret)), secret);
        // The sqlite row typed no password, so its stored value must be empty.
        QCOMPARE(CryptPass(Value(Setting::AcctPassword)), file ? QString() : password);
        if (!file) {
            QCOMPARE(Value(Setting::AcctHost), QString("db.isp.example"));
            QCOMPARE(Value(Setting::AcctPort), 5433);
            QCOMPARE(Value(Setting::AcctUser), QString("quorvia"));
        }
        // The file is read next, so the flush has to come first. It returns an error text, which
        // is empty when the settings were written.
        QCOMPARE(CSettingsStore::Flush(), QString());
        const QByteArray stored = readFile(m_settings->path());
        // Shows that the file was read and holds the section. Without this, an unreadable file
        // would give an empty array and the next line would pass for nothing.
        QVERIFY(stored.contains("[Accounting]"));
        QVERIFY(!stored.contains(secret.toUtf8()) && !stored.contains(password.toUtf8()));

        // Read back after a restart of the store: the same values, the secrets masked.
        CSettingsStore::Reload();
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CAccountingPage>();
        page->ensureInitialised();
        QCOMPARE(page->driver(), driver);
        QCOMPARE(F<QComboBox>(page, "driver")->currentText(), kind);
        QCOMPARE(F<QLineEdit>(page, "server")->text(), QString("radius.isp.example:1646"));
        // The field holds the secret in clear again, ready to be confirmed unchanged. Only its
        // echo mode hides it on the screen.
        QCOMPARE(F<QLineEdit>(page, "secret")->text(), secret);
        QCOMPARE(F<QLineEdit>(page, "secret")->echoMode(), QLineEdit::Password);
        QCOMPARE(F<QLineEdit>(page, "password")->echoMode(), QLineEdit::Password);
        QCOMPARE(F<QLineEdit>(page, "password")->text(), file ? QString() : password);
        QCOMPARE(F<QSpinBox>(page, "grace")->value(), 300);
        QCOMPARE(F<QWidget>(page, "host")->isEnabled(), !file);
    }

    // An accounting server that is not host or host:port keeps the sheet open.
    void accountingPageRefusesBadServer_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("host") << "radius.isp.example" << true;
        // No server at all is a valid choice, so the sheet closes without a message.
        QTest::newRow("empty") << "" << true;
        // Port numbers end at 65535, so 70000 is a number but not a port.
        QTest::newRow("port too high") << "radius.isp.example:70000" << false;
        QTest::newRow("port not a number") << "radius.isp.example:acct" << false;
        QTest::newRow("no host") << ":1813" << false;
    }
    void accountingPageRefusesBadServer() {
        QFETCH(QString, server);
        QFETCH(bool, accepted);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CAccountingPage>();
        page->ensureInitialised();
        F<QLineEdit>(page, "server")->setText(server);
        // Confirm() returns false when a page refuses its input. A refusal must give exactly one
        // message and leave the setting unstored, while an accepted server is stored without a
        // message.
        QCOMPARE(sheet.Confirm(), accepted);
        QCOMPARE(m_messages->messages.size(), accepted ? 0 : 1);
        QCOMPARE(Stored(Setting::AcctServer), accepted ? server : QString());
    }

    // --- the groups page's RADIUS box

    // A unit's RADIUS settings go into the groups file and come back from it as they were; a
    // unit without them writes no RADIUS lines. The secret is kept as the communities are:
    // in clear only while the file is not scrambled.
    void radiusBoxRoundTripsThroughTheGroupsFile_data() {
        QTest::addColumn<bool>("scrambled");
        QTest::newRow("plain") << false;
        QTest::newRow("scrambled") << true;
    }
    void radiusBoxRoundTripsThroughTheGroupsFile() {
        QFETCH(bool, scrambled);
        // Decides whether the groups file is written scrambled. It has to be stored before the
        // sheet is confirmed, because confirming writes the file.
        Store(Setting::ECFG, scrambled ? 1 : 0);
        // Three shapes of settings go through the file: a NAS-IP alone, a request with two
        // attributes, and a request with the default attributes, another port and a NAS-IP.
        CRadiusUnit nasOnly;
        nasOnly.nasIp = "10.0.0.7";
        const CRadiusUnit twoAttributes = disconnectUnit({"Acct-Session-Id", "NAS-IP-Address"});
        CRadiusUnit allAttributes = disconnectUnit(CRadiusUnit::DefaultAttributes());
        allAttributes.port = 1700;
        allAttributes.nasIp = "192.0.2.1";
        {
            CMainFrame frame;
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CZivavUzoz>();
            page->ensureInitialised();
            QCOMPARE(F<CRadiusFields>(page, "radius")->radius(), CRadiusUnit());
            // Hang-up the make's way: the request's fields are disabled and not kept.
            typeRadius(page, twoAttributes);
            // A complete request has just been typed. Switching the method back must drop its
            // port, secret and attributes, so that this unit later reads back equal to nasOnly.
            choose(F<QComboBox>(page, "hangupMethod"), "The make's own");
            for (const char* name : {"dynAuthPort", "dynAuthSecret", "User-Name"})
                QVERIFY2(!F<QWidget>(page, name)->isEnabled(), name);
            F<QLineEdit>(page, "nasIp")->setText("10.0.0.7");
            F<QComboBox>(page, "group")->setEditText("Lab");
            page->OnKillfocusGroup();
            F<QLineEdit>(page, "alias")->setText("nas");
            F<QLineEdit>(page, "hostname")->setText("127.0.0.1:1161");
            F<QLineEdit>(page, "community")->setText("public");
            page->OnAdd();
            addUnit(page, "two", twoAttributes);
            addUnit(page, "all", allAttributes);
            QCOMPARE(m_messages->messages, QStringList());
            auto* units = F<QTreeWidget>(page, "units");
            // The list shows the chosen group, so it has the three Lab units but not "a" from
            // Alpha. The page's own list, read back further down, has four.
            QCOMPARE(units->topLevelItemCount(), 3);
            // Column 5 sums up a unit's RADIUS settings. The method and port appear for a
            // Disconnect-Request, and the NAS-IP follows where there is one.
            QCOMPARE(units->topLevelItem(0)->text(5), QString("NAS 10.0.0.7"));
            QCOMPARE(units->topLevelItem(2)->text(5), QString("rfc5176:1700, NAS 192.0.2.1"));
            QCOMPARE(UnnamedControls(page).join(","), QString());
            QVERIFY(sheet.Confirm());
        }
        const QByteArray file = readFile(ConfigFilePath());
        QVERIFY(file.contains("Alias=nas\r\n"));
        QVERIFY(file.contains("Nasip=10.0.0.7\r\n"));
        QVERIFY(file.contains("Hangupmethod=rfc5176\r\n"));
        // The same secret must be readable in the plain row and absent in the scrambled one, so
        // both rows together show that the setting decides it.
        QCOMPARE(file.contains("nas-secret-42"), !scrambled);
        // The unit that was there before keeps its lines as they were.
        const qsizetype a = file.indexOf("Alias=a\r\n");
        // Cuts out unit "a" from its Alias line up to the blank line that ends its group. If the
        // cut ends with the empty Portmaster line, no RADIUS lines were written after it.
        const QByteArray first = file.mid(a, file.indexOf("\r\n\r\n", a) - a);
        QVERIFY2(first.endsWith("\r\nPortmaster="), first.constData());

        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        // A second sheet reads the file from the start, so the units compared below have been
        // through writing and reading. They come in file order: "a" of Alpha, then nas, two and
        // all.
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        const QList<CGroupUnit>& units = page->lists().m_units;
        QCOMPARE(units.size(), 4);
        QCOMPARE(units.at(0).radius, CRadiusUnit());
        QCOMPARE(units.at(1).radius, nasOnly);
        QCOMPARE(units.at(2).radius, twoAttributes);
        QCOMPARE(units.at(3).radius, allAttributes);

        // Removing a unit puts its RADIUS settings back into the box.
        page->OnSelendokGroup(F<QComboBox>(page, "group")->findText("Lab"));
        auto* list = F<QTreeWidget>(page, "units");
        // Item 1 of the Lab group is the unit "two", whose request must return to the box complete
        // with its secret.
        list->setCurrentItem(list->topLevelItem(1));
        page->OnRemove();
        QCOMPARE(F<CRadiusFields>(page, "radius")->radius(), twoAttributes);
        // The method came back as a Disconnect-Request, so the fields that go with it must be
        // usable again and not just filled.
        QVERIFY(F<QWidget>(page, "dynAuthSecret")->isEnabled());
    }

    // A Disconnect-Request that could only name the session by its user, or that has no
    // secret, is refused with a message; the unit is not added.
    void radiusBoxRefusesUnsafeRequest_data() {
        QTest::addColumn<CRadiusUnit>("radius");
        QTest::addColumn<QString>("message");
        const QString userAlone = "A Disconnect-Request must name the session by "
                                  "Acct-Session-Id or Framed-IP-Address: User-Name alone could "
                                  "end every session of the user";
        QTest::newRow("User-Name alone") << disconnectUnit({"User-Name"}) << userAlone;
        // NAS-IP-Address names the access server and not a session. Together with User-Name it
        // would still match all sessions of that user there, so the refusal is the same.
        QTest::newRow("User-Name and NAS-IP")
            << disconnectUnit({"User-Name", "NAS-IP-Address"}) << userAlone;
        QTest::newRow("nothing") << disconnectUnit({}) << userAlone;
        // The attributes are good enough here, which leaves the blank secret as the one reason to
        // refuse.
        CRadiusUnit noSecret = disconnectUnit({"User-Name", "Acct-Session-Id"});
        noSecret.secret.clear();
        QTest::newRow("no secret")
            << noSecret << "The shared secret cannot be left blank for a Disconnect-Request";
        CRadiusUnit badNas;
        // No Disconnect-Request is chosen in this row, so it also shows that the NAS-IP is checked
        // whatever the hang-up method is.
        badNas.nasIp = "nas.example";
        QTest::newRow("NAS-IP not an address")
            << badNas << "NAS-IP must be an IPv4 address such as 10.0.0.7, or left blank";
        // An empty message stands for a unit that is accepted: Framed-IP-Address picks out the
        // session that User-Name leaves open.
        QTest::newRow("Framed-IP is enough")
            << disconnectUnit({"User-Name", "Framed-IP-Address"}) << QString();
    }
    void radiusBoxRefusesUnsafeRequest() {
        QFETCH(CRadiusUnit, radius);
        QFETCH(QString, message);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        addUnit(page, "r", radius);
        QCOMPARE(m_messages->messages, message.isEmpty() ? QStringList() : QStringList{message});
        // The unit "a" from init() is there in either case, so a refused unit leaves the count at
        // 1 and an accepted one makes it 2.
        QCOMPARE(page->lists().m_units.size(), message.isEmpty() ? 2 : 1);
    }

    // --- marks in the list

    // A row's marks show as a badge on its icon, a tint and a tool tip on every cell that
    // says why; a refresh that only changes the marks is told, and marks that go leave the
    // row as it was.
    void marksShowInTheList() {
        CSessionList list;
        list.headers = {"Username", "Session #", "IP Address", "Alias"};
        list.rows = {{{"alice", "a1b2", "10.0.0.5", "bras1"}, 3},
                     {{"bob", "c3d4", "10.0.0.6", "bras1"}, 3},
                     {{"carol", "", "10.0.0.7", "pm"}, 3}};
        // The model works on the list through a pointer. The test changes the list directly and
        // then calls sync() to make the model notice.
        CSessionModel model(&list);
        const auto tip = [&](int row, int column) {
            return model.data(model.index(row, column), Qt::ToolTipRole).toString();
        };
        // Icons have no comparison of their own, so each is drawn at 16 by 16 and the images are
        // compared pixel by pixel.
        const auto image = [&](int row) {
            return model.data(model.index(row, 0), Qt::DecorationRole)
                .value<QIcon>()
                .pixmap(16, 16)
                .toImage();
        };
        const auto tinted = [&](int row) {
            return model.data(model.index(row, 2), Qt::BackgroundRole).isValid();
        };
        // The icon without a badge, taken straight from the icon set with the same number as the
        // rows use. It serves as the reference before and after marking.
        const QImage plain = CSessionIcons::icon(3).pixmap(16, 16).toImage();
        QCOMPARE(image(1), plain);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        list.rows[0].marks = MarkFlapping;
        list.rows[1].marks = MarkUnaccounted;
        list.rows[2].marks = MarkUnaccounted | MarkFlapping;
        model.sync();
        // Three rows changed, but one signal must cover them, from row 0 to row 2. The texts are
        // the same as before, so the marks alone have to trigger it.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 2);
        QCOMPARE(tip(1, 2), QString("10.0.0.6\nNo open accounting record"));
        QCOMPARE(tip(0, 0), QString("alice\nReconnects again and again"));
        // Carol's session number is empty, so the tip begins with the reason and not with a blank
        // line. With both marks set, the missing record is named before the reconnecting.
        QCOMPARE(tip(2, 1), QString("No open accounting record\nReconnects again and again"));
        QVERIFY(image(0) != plain && image(1) != plain && image(2) != plain);
        // The three images must differ among themselves too, so a row with both marks cannot be
        // mistaken for a row with one.
        QVERIFY(image(0) != image(1) && image(2) != image(0) && image(2) != image(1));
        QVERIFY(tinted(0) && tinted(1) && tinted(2));

        // Taking the mark away must undo the badge, the tint and the extra line of the tip, and
        // has to be signalled like setting it.
        list.rows[1].marks = 0;
        model.sync();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(tip(1, 2), QString("10.0.0.6"));
        QCOMPARE(image(1), plain);
        QVERIFY(!tinted(1));
        QCOMPARE(model.marksOf(0), int(MarkFlapping));
    }

    // --- the accounting check of a window

    // A group window polls the accel-ppp agent (alice, bob and dave on line) and a unit that
    // does not answer; FreeRADIUS holds open records of alice, bob and carol, who is gone, and
    // of erin on the silent unit. After the poll dave's row is marked as having no record;
    // Session > Check Accounting lists carol as the one ghost and the silent unit as not
    // checked, and Close Selected ends her record by a Stop to the accounting server.
    void checkAccountingFindsAndClosesTheGhost() {
        needPeers();
        // The time in milliseconds goes into the session numbers, so records left in the database
        // by an earlier run do not match the sessions of this one.
        const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch());
        const auto sid = [&](const QString& user) { return user + "-" + tag; };
        // One line of the agent's session table. The session number, port, user and address vary
        // between users; the other fields are the same for everyone.
        const auto session = [&](const QString& user, const QString& ip, const QString& port) {
            return QStringList{sid(user), port, user, ip,  "pppoe", "active", "3725",
                               "",        "",   "1",  "1", "1",     "1"};
        };
        QVERIFY(m_agent.writeSessions({session("alice", "10.0.0.5", "ppp0"),
                                       session("bob", "10.0.0.6", "ppp1"),
                                       session("dave", "10.0.0.8", "ppp2")}));
        // Used as the start of the four records and compared again with the start time shown in
        // the ghost list.
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        QString error;
        QVERIFY2(
            m_radius.account({{"alice", sid("alice"), "10.1.0.1", "10.0.0.5", "", hourAgo, {}, 0},
                              {"bob", sid("bob"), "10.1.0.1", "10.0.0.6", "", hourAgo, {}, 0},
                              {"carol", sid("carol"), "10.1.0.1", "10.0.0.7", "", hourAgo, {}, 0},
                              {"erin", sid("erin"), "10.1.0.9", "10.0.0.9", "", hourAgo, {}, 0}},
                             &error),
            qPrintable(error));
        // The silent unit gets a port where this test starts no agent, 40 above the server's own
        // dynamic authorization port.
        const QString down = "127.0.0.1:" + QString::number(m_radius.dynAuthPort() + 40);
        QVERIFY(WriteFile(ConfigFilePath(),
                          "[ZivavUzoz]\r\n[Group]\r\nGroupname=Pop\r\nAlias=bras\r\nHost=" +
                              m_agent.endpoint().toUtf8() +
                              "\r\nCommunity=accel\r\nPortmaster=\r\nSnmpversion=2c\r\n"
                              "Nasip=10.1.0.1\r\nAlias=down\r\nHost=" +
                              down.toUtf8() +
                              "\r\nCommunity=public\r\nPortmaster=\r\nNasip=10.1.0.9\r\n"
                              "[EndZivavUzoz]\r\n"));
        QVERIFY(Store(Setting::AcctServer, m_radius.accountingServer()));
        QVERIFY(Store(Setting::AcctSecret, CryptPass(m_radius.secret())));
        QVERIFY(Store(Setting::AutoHangupAdminLogFile,
                      QFileInfo(m_settings->path()).path() + "/AdminData.log"));

        CMainFrame frame;
        frame.NewSession();
        frame.InitialShowWindow();
        // The groups file has to be written before this call, which makes the group Pop available
        // in the host bar.
        frame.hostBar()->LoadConfig();
        CQuorviaView* view = frame.activeView();
        QVERIFY(view);
        auto* check = frame.findChild<QAction*>("checkAccounting");
        QVERIFY(check && check->isEnabled());

        // Without an accounting database the command says so and opens nothing.
        {
            // Should a dialog open after all, it is rejected, so the test fails on the count below
            // and does not wait in the dialog's event loop.
            CDialogAnswerer<CAccountingCheckDialog> unexpected(
                [](CAccountingCheckDialog* d) { d->reject(); });
            check->trigger();
            QCOMPARE(m_messages->messages,
                     QStringList{"No accounting database is set. Choose one on the Accounting "
                                 "page of Session > Options."});
            QCOMPARE(unexpected.count, 0);
        }
        m_messages->clear();
        // Set only after the refusal has been seen. The window stays open, so the command and the
        // check after a poll must pick up the new value by themselves.
        QVERIFY(Store(Setting::AcctDatabase, m_radius.databasePath()));

        QComboBox* groups = frame.hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Pop"));
        // Both spies are in place before the poll starts, so a signal that comes early is not
        // missed.
        QSignalSpy ran(view, &CQuorviaView::runFinished);
        QSignalSpy checked(&view->controller(), &CSessionController::accountingChecked);
        frame.hostBar()->OnEnter(true);
        // Not while the window polls.
        QVERIFY(!check->isEnabled());
        QVERIFY(ran.wait(30000));
        QVERIFY(check->isEnabled());
        // The accounting check reports separately from the poll, so it gets its own wait. Its
        // signal carries an error text, which is empty when the database was read.
        QVERIFY(checked.wait(30000));
        QCOMPARE(checked.at(0).at(0).toString(), QString());

        // Only dave's row is marked: alice and bob have open records.
        const CSessionList& list = view->list();
        const int user = list.column("Username");
        // Collects the marks of the whole list, so a wrong mark on alice or bob fails as well as a
        // missing one on dave. Carol has no row here to be marked.
        QStringList marked;
        for (int r = 0; r < list.rowCount(); ++r) {
            const int marks = view->sessionModel()->marksOf(r);
            if (marks)
                marked << list.cell(r, user) + ":" + QString::number(marks);
        }
        QCOMPARE(marked, QStringList{"dave:" + QString::number(MarkUnaccounted)});

        // The check by hand over the window's last poll.
        CAccountingCheckDialog* shown = nullptr;
        QStringList unnamed;
        // Runs from the answerer's timer while trigger() below is still inside the dialog's event
        // loop. It must be set up before the trigger, and it has to close the dialog for the test
        // to go on.
        CDialogAnswerer<CAccountingCheckDialog> answerer([&](CAccountingCheckDialog* d) {
            shown = d;
            unnamed = UnnamedControls(d);
            QSignalSpy done(d, &CAccountingCheckDialog::checked);
            // The check may have ended before the answerer saw the dialog. Waiting without asking
            // isWorking() could then wait for a signal that has already gone by.
            if (d->isWorking() && !done.wait(30000))
                return;
            QTreeWidget* ghosts = d->ghostList();
            QStringList rows;
            for (int i = 0; i < ghosts->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = ghosts->topLevelItem(i);
                // Column 3, the start time, is left out here and compared by itself below, as it
                // has to be formatted first.
                rows << QStringList{row->text(0), row->text(1), row->text(2), row->text(4),
                                    row->text(5)}
                            .join("|");
            }
            QCOMPARE(rows, QStringList{"bras|carol|" + sid("carol") + "|10.0.0.7|10.1.0.1"});
            QCOMPARE(ghosts->topLevelItem(0)->text(3), hourAgo.toString("yyyy-MM-dd HH:mm:ss"));
            QCOMPARE(d->uncheckedList()->topLevelItemCount(), 1);
            QCOMPARE(d->uncheckedList()->topLevelItem(0)->text(0), QString("down"));
            // The wording of the reason is left open; what counts is that the operator is given
            // one.
            QVERIFY(!d->uncheckedList()->topLevelItem(0)->text(2).isEmpty());
            // The one session without an open record is dave, the same one that is marked in the
            // window.
            QVERIFY2(d->summary()->text().contains("1 session without an open record"),
                     qPrintable(d->summary()->text()));

            // Nothing is selected at first, so there is nothing to close; choosing the ghost
            // enables the button.
            QVERIFY(!d->closeButton()->isEnabled());
            ghosts->topLevelItem(0)->setSelected(true);
            QVERIFY(d->closeButton()->isEnabled());
            // Closing goes on after the click returns, so the result is read once the signal has
            // come. The spy must exist before the click.
            QSignalSpy closed(d, &CAccountingCheckDialog::ghostsClosed);
            d->closeButton()->click();
            QVERIFY(closed.wait(30000));
            QCOMPARE(ghosts->topLevelItem(0)->text(CAccountingCheckDialog::ResultColumn),
                     QString("Closed"));
            QCOMPARE(d->summary()->text(),
                     "1 of 1 closed by a Stop to " + m_radius.accountingServer() + ".");
            // A closed ghost cannot be chosen again.
            QVERIFY(!ghosts->topLevelItem(0)->isSelected());
            QVERIFY(!d->closeButton()->isEnabled());
            d->accept();
        });
        // Returns once the dialog has been closed, so what the lambda recorded can be checked from
        // here on.
        check->trigger();
        QCOMPARE(answerer.count, 1);
        QVERIFY(shown);
        QCOMPARE(unnamed.join(","), QString());
        QCOMPARE(m_messages->messages, QStringList());
        // Asks the database itself, so the Stop is proved to have arrived and not merely shown as
        // sent. Alice and bob are on line and erin's unit gave no answer, so their records must
        // remain open.
        QVERIFY(m_radius.stopTime(sid("carol")).isValid());
        for (const QString& user : QStringList{"alice", "bob", "erin"})
            QVERIFY2(!m_radius.stopTime(sid(user)).isValid(), qPrintable(user));

        // Checked again, nobody is a ghost any more.
        const CSessionController& c = view->controller();
        // Uses the poll the window already has and does not poll again. The dialog starts its
        // check by itself; the test only waits for the signal.
        CAccountingCheckDialog again(c.lastPoll(), c.radiusUnits(), CAccountingConfig::Read());
        QSignalSpy done(&again, &CAccountingCheckDialog::checked);
        QVERIFY(done.wait(30000));
        QCOMPARE(again.ghostList()->topLevelItemCount(), 0);
        // An empty ghost list could also come from a failed check, so the report must say that
        // this one succeeded.
        QVERIFY(again.report().ok());
    }

    // A database that cannot be read: the window's check after a poll says why in its status
    // line and marks nothing; the dialog says why, lists no ghost and offers nothing to
    // close. Never a message box.
    void unreadableDatabaseIsNamed() {
        needPeers();
        // The directory is missing too. SQLite can create a missing file when it opens a database,
        // but not the directory for it.
        const QString missing = "/nonexistent/dir/radacct.sqlite";
        QVERIFY(Store(Setting::AcctDatabase, missing));
        // Alice has no accounting record that can be read. If a failed read were taken for an
        // empty database, her row would be marked, which the check of marksOf() below rules out.
        QVERIFY(m_agent.writeSessions({{"feed0001", "ppp0", "alice", "10.0.0.5", "pppoe", "active",
                                        "3725", "", "", "1", "1", "1", "1"}}));
        QVERIFY(WriteFile(ConfigFilePath(),
                          "[ZivavUzoz]\r\n[Group]\r\nGroupname=Pop\r\nAlias=bras\r\nHost=" +
                              m_agent.endpoint().toUtf8() +
                              "\r\nCommunity=accel\r\nPortmaster=\r\nSnmpversion=2c\r\n"
                              "[EndZivavUzoz]\r\n"));
        CMainFrame frame;
        frame.NewSession();
        frame.InitialShowWindow();
        frame.hostBar()->LoadConfig();
        CQuorviaView* view = frame.activeView();
        QComboBox* groups = frame.hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Pop"));
        QSignalSpy checked(&view->controller(), &CSessionController::accountingChecked);
        frame.hostBar()->OnEnter(true);
        QVERIFY(checked.wait(30000));
        const QString problem = checked.at(0).at(0).toString();
        // Only the beginning is fixed. It must name the path, while the rest of the text may vary.
        QVERIFY2(problem.startsWith("Cannot read the accounting database " + missing),
                 qPrintable(problem));
        // The status line must show the same text as the signal carried, so the operator learns
        // why there are no marks.
        QCOMPARE(frame.activeChild()->pane(0)->text(), problem);
        QCOMPARE(view->list().rowCount(), 1);
        QCOMPARE(view->sessionModel()->marksOf(0), 0);

        const CSessionController& c = view->controller();
        // The dialog reads the database anew from the same poll and settings, and must arrive at
        // the same text as the window did.
        CAccountingCheckDialog d(c.lastPoll(), c.radiusUnits(), CAccountingConfig::Read());
        QSignalSpy done(&d, &CAccountingCheckDialog::checked);
        QVERIFY(done.wait(30000));
        QCOMPARE(d.summary()->text(), problem);
        QCOMPARE(d.ghostList()->topLevelItemCount(), 0);
        QVERIFY(!d.closeButton()->isEnabled());
        QCOMPARE(m_messages->messages, QStringList());
    }
};

// The tests open windows and dialogs, so they need the QApplication that this macro creates.
QTEST_MAIN(TestAccounting)
#include "tst_accounting.moc"
