#include "MailServer.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "hangup/NotifyMail.h"
#include "hangup/SMTP.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace {

// A delivered file: envelope lines ("HELO x", "MAIL FROM:<a>", "RCPT TO:<b>"...), then the
// message: its first four header lines (Date, From, To, Message-ID) apart, the rest as it is
// and as its lines.
struct Delivered {
    QList<QByteArray> envelope;
    QList<QByteArray> standard;
    QByteArray content;
    QList<QByteArray> lines;

    explicit Delivered(const QByteArray& file) {
        const qsizetype split = file.indexOf("\r\n\r\n");
        envelope = file.left(split).split('\n');
        for (QByteArray& e : envelope)
            e = e.trimmed();
        content = file.mid(split + 4);
        for (int i = 0; i < 4; ++i) {
            const qsizetype end = content.indexOf("\r\n");
            standard << content.left(end < 0 ? 0 : end);
            content = end < 0 ? QByteArray() : content.mid(end + 2);
        }
        lines = content.split('\n');
        for (QByteArray& l : lines)
            if (l.endsWith('\r'))
                l.chop(1);
    }
};

// The headers mail servers and filters expect of every message: a Date a mail reader parses
// (RFC 5322, numeric zone) and that is now, the sender, the message's own recipients, and a
// Message-ID on the HELO domain.
void verifyStandardHeaders(const Delivered& m, const QByteArray& from, const QByteArray& to,
                           const QByteArray& domain) {
    QCOMPARE(m.standard.size(), 4);
    QVERIFY2(m.standard.at(0).startsWith("Date: "), m.standard.at(0));
    const QString date = QString::fromLatin1(m.standard.at(0).mid(6));
    QVERIFY2(QRegularExpression(R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d )"
                                R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} )"
                                R"(\d\d:\d\d:\d\d [+-]\d{4}$)")
                 .match(date)
                 .hasMatch(),
             qPrintable(date));
    const QDateTime sent = QDateTime::fromString(date, Qt::RFC2822Date);
    QVERIFY2(sent.isValid(), qPrintable(date));
    QVERIFY2(qAbs(sent.secsTo(QDateTime::currentDateTime())) < 3600, qPrintable(date));
    QCOMPARE(m.standard.at(1), "From: <" + from + ">");
    QCOMPARE(m.standard.at(2), "To: " + to);
    QVERIFY2(
        QRegularExpression("^Message-ID: <[^<>@\\s]+@" + QRegularExpression::escape(domain) + ">$")
            .match(QString::fromUtf8(m.standard.at(3)))
            .hasMatch(),
        m.standard.at(3));
}

const QByteArray kMailerHeader = "X-Mailer:<Quorvia Session Viewer Version 2.86a (032299)>";
const QByteArray kNoMatch = "No Error Number is matched with ";

} // namespace

class TestSmtp : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CTestSettings> m_settings;

    void storeMailSettings(const QString& server) {
        Store(Setting::MailSMTP, server);
        Store(Setting::MailDomain, "isp.test");
        Store(Setting::MailAdmin, "admin@isp.test");
        Store(Setting::MailReplyTo, "help@isp.test");
        Store(Setting::MailSubject, "Account notice");
        Store(Setting::AutoHangupEmailFilter, 0);
    }

private Q_SLOTS:
    void init() { m_settings = std::make_unique<CTestSettings>(); }
    void cleanup() { m_settings.reset(); }

    void timeoutSettings() {
        QCOMPARE(Value(Setting::MailConnectTimeout), 10000);
        QCOMPARE(Value(Setting::MailReplyTimeout), 30000);
    }

    // The whole conversation with a template message: envelope, headers, the template's lines
    // with the first %time% and %date% filled in and dot-transparency.
    void templateMessage() {
        CMailServer server;
        QVERIFY(server.port());
        QTemporaryDir dir;
        const QString tpl = dir.filePath("warn.cfg");
        QVERIFY(
            WriteFile(tpl, "\r\nAt %time% and %time% on %date% %date%\r\n.\n..two\nlast line\n"));

        CSMTP smtp;
        QCOMPARE(smtp.Connect(server.address(), "dom.test"), 1);
        QCOMPARE(smtp.Mail("admin@isp.test"), 1);
        QCOMPARE(smtp.SetTo("bob@isp.test"), 1);
        QCOMPARE(
            smtp.ExtendData("Time is up", tpl, MailerName(), "admin@isp.test", "help@isp.test"), 1);
        QCOMPARE(smtp.Disconnect(), 1);
        QCOMPARE(smtp.Recipients(), QStringList{"bob@isp.test"});

        const QList<QByteArray> msgs = server.messages(1);
        QCOMPARE(msgs.size(), 1);
        const Delivered m(msgs.first());
        QCOMPARE(m.envelope, (QList<QByteArray>{"HELO dom.test", "MAIL FROM:<admin@isp.test>",
                                                "RCPT TO:<bob@isp.test>"}));
        verifyStandardHeaders(m, "admin@isp.test", "<bob@isp.test>", "dom.test");
        QCOMPARE(m.lines.mid(0, 5),
                 (QList<QByteArray>{"X-Sender:<admin@isp.test>", kMailerHeader,
                                    "Reply-To:<help@isp.test>", "Subject:Time is up", ""}));
        const QRegularExpression filled(
            R"(^At \d\d:\d\d:\d\d \S+ and %time% on \S+ \S+ \d\d \d{4} %date%$)");
        QVERIFY2(filled.match(QString::fromUtf8(m.lines.at(5))).hasMatch(), m.lines.at(5));
        // The server undoes one dot per line: the lone "." did not end the message.
        QCOMPARE(m.lines.mid(6), (QList<QByteArray>{".", "..two", "last line", ""}));
        QVERIFY(!m.content.contains("QUIT"));
    }

    // Headers followed by an empty line and a body sent piece by piece; an empty subject
    // leaves "Subject:" alone.
    void headersAndBody() {
        CMailServer server;
        QVERIFY(server.port());
        CSMTP smtp;
        QCOMPARE(smtp.Connect(server.address(), "dom.test"), 1);
        smtp.Mail("admin@isp.test");
        smtp.SetTo("admin@isp.test");
        QCOMPARE(smtp.ExtendedDataHeaders("", "mailer", "admin@isp.test", "help@isp.test"), 1);
        QCOMPARE(smtp.BodyData(".first\r\nsecond\r\n.\r\n"), 1);
        QCOMPARE(smtp.BodyData("third\r\n"), 1);
        QCOMPARE(smtp.SendEndData(), 1);
        smtp.Disconnect();

        const QList<QByteArray> msgs = server.messages(1);
        QCOMPARE(msgs.size(), 1);
        verifyStandardHeaders(Delivered(msgs.first()), "admin@isp.test", "<admin@isp.test>",
                              "dom.test");
        QCOMPARE(Delivered(msgs.first()).content,
                 QByteArray("X-Sender:<admin@isp.test>\r\nX-Mailer:<mailer>\r\n"
                            "Reply-To:<help@isp.test>\r\nSubject:\r\n\r\n\r\n"
                            ".first\r\nsecond\r\n.\r\nthird\r\n"));
    }

    // CR or LF in an argument ends it: nothing can add a command or a header of its own.
    // A header line keeps to 255 bytes with its CR LF.
    void argumentsCutAtLineEnd() {
        CMailServer server;
        QVERIFY(server.port());
        CSMTP smtp;
        QCOMPARE(smtp.Connect(server.address(), "dom.test\r\nMAIL From:<evil@x.test>"), 1);
        QCOMPARE(smtp.Mail("admin@isp.test\nRCPT TO:<evil@x.test>"), 1);
        QCOMPARE(smtp.SetTo("bob@isp.test\rRCPT TO:<evil@x.test>"), 1);
        QCOMPARE(smtp.SetTo("carol@isp.test"), 1);
        smtp.ExtendedDataHeaders("Hello\r\nBcc: evil@x.test", "mailer\nX-Evil: 1", "admin@isp.test",
                                 "help@isp.test\r\n\r\nfake body");
        smtp.BodyData("body\r\n");
        smtp.SendEndData();
        smtp.Disconnect();

        QList<QByteArray> msgs = server.messages(1);
        QCOMPARE(msgs.size(), 1);
        const Delivered m(msgs.first());
        QCOMPARE(m.envelope,
                 (QList<QByteArray>{"HELO dom.test", "MAIL FROM:<admin@isp.test>",
                                    "RCPT TO:<bob@isp.test>", "RCPT TO:<carol@isp.test>"}));
        verifyStandardHeaders(m, "admin@isp.test", "<bob@isp.test>, <carol@isp.test>", "dom.test");
        QCOMPARE(m.lines.mid(0, 4),
                 (QList<QByteArray>{"X-Sender:<admin@isp.test>", "X-Mailer:<mailer>",
                                    "Reply-To:<help@isp.test>", "Subject:Hello"}));
        QVERIFY(!m.content.contains("evil") && !m.content.contains("fake"));

        CSMTP second;
        QCOMPARE(second.Connect(server.address(), "dom.test"), 1);
        second.Mail("admin@isp.test");
        second.SetTo("bob@isp.test");
        second.ExtendedDataHeaders(QString(300, 'S'), "m", "a@isp.test", "r@isp.test");
        second.SendEndData();
        second.Disconnect();
        msgs = server.messages(2);
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(Delivered(msgs.at(1)).lines.at(3), "Subject:" + QByteArray(245, 'S'));
    }

    // A refused greeting stops Connect before HELO; a refused recipient fails SetTo, and a
    // caller that goes on still sends DATA (which the server then refuses).
    void refusals() {
        {
            CMailServer server("554");
            QVERIFY(server.port());
            CSMTP smtp;
            QCOMPARE(smtp.Connect(server.address(), "dom.test"), 0);
            // Had HELO been sent, its 503 would be the error now.
            QCOMPARE(smtp.GetErrorMessage(), kNoMatch + "554 mail.test Service unavailable\r\n");
        }
        CMailServer server("550");
        QVERIFY(server.port());
        CSMTP smtp;
        QCOMPARE(smtp.Connect(server.address(), "dom.test"), 1);
        QCOMPARE(smtp.Mail("admin@isp.test"), 1);
        QCOMPARE(smtp.SetTo("bob@isp.test"), 0);
        QCOMPARE(smtp.GetErrorMessage(),
                 kNoMatch + "550 5.1.1 <bob@isp.test>: Recipient address rejected\r\n");
        QCOMPARE(smtp.ExtendData("s", "", "m", "a@isp.test", "r@isp.test"), 0);
        QVERIFY2(smtp.GetErrorMessage().startsWith(kNoMatch + "503"),
                 qPrintable(smtp.GetErrorMessage()));
        QCOMPARE(smtp.Disconnect(), 1);
        QVERIFY(server.messages(0).isEmpty());
    }

    void replyDescriptions_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("221") << "221 bye\r\n"
                             << "Service closing transmission channel";
        QTest::newRow("354") << "354 go"
                             << "Start mail input; end with <CRLF>.<CRLF>";
        QTest::newRow("other") << "421 busy\r\n"
                               << "No Error Number is matched with 421 busy\r\n";
        QTest::newRow("no code") << "hello"
                                 << "No Error Number is matched with hello";
    }
    void replyDescriptions() {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        QCOMPARE(CSMTP::GetError(reply), text);
    }

    // Nothing listening, a bad server text, a server that never speaks and one that goes
    // quiet after its greeting: a wait ends after the time-out set, not the default one (30 s;
    // the bound is wide so that a loaded machine does not fail it), and once a wait has ended
    // the later steps fail without waiting again.
    void deadServers() {
        for (const QString& server :
             {QStringLiteral("127.0.0.1:1"), QStringLiteral("127.0.0.1:99999"), QString()}) {
            CSMTP smtp;
            QCOMPARE(smtp.Connect(server, "dom.test"), 0);
            QCOMPARE(smtp.GetErrorMessage(), QString(CSMTP::kCannotConnect));
            QCOMPARE(smtp.Disconnect(), 1);
        }

        CMailServer silent("silent");
        QVERIFY(silent.port());
        QElapsedTimer t;
        t.start();
        CSMTP smtp;
        smtp.SetTimeouts(2000, 400);
        QCOMPARE(smtp.Connect(silent.address(), "dom.test"), 0);
        QCOMPARE(smtp.GetErrorMessage(), QString(CSMTP::kNoAnswer));
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));

        CMailServer greet("greet");
        QVERIFY(greet.port());
        CSMTP quiet;
        const int replyMs = 3000;
        quiet.SetTimeouts(2000, replyMs);
        QCOMPARE(quiet.Connect(greet.address(), "dom.test"), 0);
        QCOMPARE(quiet.GetErrorMessage(), QString(CSMTP::kNoAnswer));
        // The conversation is over: the later steps fail at once, as on a closed connection,
        // where a step that waited again would end with no answer in time.
        QCOMPARE(quiet.Mail("admin@isp.test"), 0);
        QCOMPARE(quiet.GetErrorMessage(), QString(CSMTP::kClosed));
        QCOMPARE(quiet.SetTo("bob@isp.test"), 0);
        QCOMPARE(quiet.ExtendData("s", "", "m", "a", "r"), 0);
        QCOMPARE(quiet.GetErrorMessage(), QString(CSMTP::kClosed));
        QCOMPARE(quiet.Disconnect(), 1);

        // A server that drops the connection in the middle of DATA: the end of the message
        // fails with the reason, and nothing was delivered.
        CMailServer drop("drop");
        QVERIFY(drop.port());
        CSMTP cut;
        cut.SetTimeouts(2000, 1000);
        QCOMPARE(cut.Connect(drop.address(), "dom.test"), 1);
        QCOMPARE(cut.Mail("admin@isp.test"), 1);
        QCOMPARE(cut.SetTo("bob@isp.test"), 1);
        QCOMPARE(cut.ExtendedDataHeaders("s", "m", "a", "r"), 1);
        cut.BodyData(QString(200000, 'x') + "\r\n");
        QCOMPARE(cut.SendEndData(), 0);
        QCOMPARE(cut.GetErrorMessage(), QString(CSMTP::kClosed));
        QCOMPARE(cut.Disconnect(), 1);
        QVERIFY(drop.messages(0).isEmpty());
    }

    // The Date header in the form RFC 5322 asks for, with English names in any locale and the
    // zone as hours and minutes either side of UTC.
    void dateHeader_data() {
        QTest::addColumn<int>("offsetSecs");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC") << 0 << "Wed, 16 Dec 2026 09:20:07 +0000";
        QTest::newRow("east") << 3600 << "Wed, 16 Dec 2026 09:20:07 +0100";
        QTest::newRow("west, half hour") << -(3 * 3600 + 1800) << "Wed, 16 Dec 2026 09:20:07 -0330";
    }
    void dateHeader() {
        QFETCH(int, offsetSecs);
        QFETCH(QString, text);
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QDateTime t(QDate(2026, 12, 16), QTime(9, 20, 7), QTimeZone(offsetSecs));
        const QString header = CSMTP::DateHeader(t);
        QLocale::setDefault(saved);
        QCOMPARE(header, text);
        QCOMPARE(QDateTime::fromString(header, Qt::RFC2822Date), t);
    }

    // A Message-ID is unique and its domain is a domain: a Domain setting that is not one
    // gives way to the machine's name or "localhost".
    void messageIds() {
        const QRegularExpression id(R"(^<\d{17}\.[0-9a-f]{16}@([A-Za-z0-9.-]+)>$)");
        QSet<QString> seen;
        for (int i = 0; i < 100; ++i)
            seen << CSMTP::MessageId("isp.test");
        QCOMPARE(seen.size(), 100);
        QVERIFY(id.match(*seen.begin()).hasMatch());
        QCOMPARE(id.match(*seen.begin()).captured(1), QString("isp.test"));
        for (const QString& bad : {QString(), QString("isp test"), QString("a..b"), QString("x@y"),
                                   QString("-isp.test")}) {
            const QRegularExpressionMatch m = id.match(CSMTP::MessageId(bad));
            QVERIFY2(m.hasMatch(), qPrintable(bad));
            QVERIFY2(m.captured(1) != bad && !m.captured(1).startsWith('-'), qPrintable(bad));
        }
    }

    void userAddress_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << "bob" << 0 << "bob@isp.test";
        QTest::newRow("blanks and @") << "  bob@other.example " << 0 << "bob@isp.test";
        QTest::newRow("filter") << "Pjohn" << 1 << "john@isp.test";
    }
    void userAddress() {
        QFETCH(QString, user);
        QFETCH(int, filter);
        QFETCH(QString, address);
        QCOMPARE(UserAddress(user, "isp.test", filter), address);
    }

    // The warning goes to the user's address with the stored subject, even an empty one, and
    // the template from the program directory.
    void emailUser() {
        CMailServer server;
        QVERIFY(server.port());
        storeMailSettings(server.address());
        Store(Setting::MailSubject, "");
        Store(Setting::AutoHangupEmailFilter, 1);
        QVERIFY(WriteFile(QDir(CurrentPath()).filePath("UserMail.cfg"),
                          "\nDear user, your time ran out at %time%.\n"));

        QCOMPARE(EmailUser("  Pjohn@dialup ", "UserMail.cfg"), 1);
        const QList<QByteArray> msgs = server.messages(1);
        QCOMPARE(msgs.size(), 1);
        const Delivered m(msgs.first());
        QCOMPARE(m.envelope.at(0), "HELO isp.test");
        QCOMPARE(m.envelope.mid(1),
                 (QList<QByteArray>{"MAIL FROM:<admin@isp.test>", "RCPT TO:<john@isp.test>"}));
        verifyStandardHeaders(m, "admin@isp.test", "<john@isp.test>", "isp.test");
        QCOMPARE(m.lines.mid(0, 5),
                 (QList<QByteArray>{"X-Sender:<admin@isp.test>", kMailerHeader,
                                    "Reply-To:<help@isp.test>", "Subject:", ""}));
        QVERIFY(QRegularExpression(R"(^Dear user, your time ran out at \d\d:\d\d:\d\d \S+\.$)")
                    .match(QString::fromUtf8(m.lines.at(5)))
                    .hasMatch());

        Store(Setting::MailSMTP, "127.0.0.1:1");
        QCOMPARE(EmailUser("bob", "UserMail.cfg"), 0);
    }

    // Two messages to the administrator: the test message and a copy of the user warning.
    void testMail() {
        CMailServer server;
        QVERIFY(server.port());
        storeMailSettings(server.address());
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath("warn.cfg"), "\nPlease log off.\n"));

        QCOMPARE(GenerateTestMail(dir.filePath("warn.cfg")), 1);
        const QList<QByteArray> msgs = server.messages(2);
        QCOMPARE(msgs.size(), 2);
        const Delivered test(msgs.at(0)), copy(msgs.at(1));
        for (const Delivered* m : {&test, &copy}) {
            QCOMPARE(m->envelope.mid(1),
                     (QList<QByteArray>{"MAIL FROM:<admin@isp.test>", "RCPT TO:<admin@isp.test>"}));
            verifyStandardHeaders(*m, "admin@isp.test", "<admin@isp.test>", "isp.test");
        }
        QVERIFY(test.standard.at(3) != copy.standard.at(3));
        QCOMPARE(test.lines.at(3), "Subject:Quorvia Test Message");
        const QByteArray body = test.content.mid(test.content.indexOf("\r\n\r\n\r\n") + 6);
        QVERIFY2(body.startsWith("This message was automatically generated by Quorvia:\r\n\r\n"
                                 "If you have received this message, then your mail server "
                                 "will work with Quorvia!  You have also been sent"),
                 body);
        const QByteArray settings =
            "mail configuration:\r\n\r\nSubject:  Account notice\r\nDefault Domain:  isp.test\r\n"
            "SMTP Server:  " +
            server.address().toUtf8() +
            "\r\nAdministrator:  admin@isp.test\r\n\r\n--------------------\r\n"
            "Quorvia Session Viewer Version 2.86a (032299)\r\nWWW: ";
        QVERIFY2(body.contains(settings), body);
        QVERIFY(!QRegularExpression("[^\r]\n").match(QString::fromUtf8(body)).hasMatch());
        QCOMPARE(copy.lines.at(3), "Subject:Quorvia User Test Message");
        QCOMPARE(copy.lines.mid(4), (QList<QByteArray>{"", "Please log off.", ""}));

        // The second message is tried although the first could not connect: with nothing
        // listening, both fail and nothing hangs.
        Store(Setting::MailSMTP, "127.0.0.1:1");
        QCOMPARE(GenerateTestMail(dir.filePath("warn.cfg")), 0);
    }

    void summary() {
        CMailServer server;
        QVERIFY(server.port());
        storeMailSettings(server.address());
        QString status;
        QCOMPARE(MailHangupSummary("group1", {}, &status), 0);
        QVERIFY(status.isEmpty());

        QCOMPARE(MailHangupSummary("", {"bob hung up", ".dotted"}, &status), 1);
        QCOMPARE(status, QString("Hang-Up E-mail Summary Delivered"));
        const QList<QByteArray> msgs = server.messages(1);
        QCOMPARE(msgs.size(), 1);
        const Delivered m(msgs.first());
        QCOMPARE(m.envelope.last(), "RCPT TO:<admin@isp.test>");
        verifyStandardHeaders(m, "admin@isp.test", "<admin@isp.test>", "isp.test");
        QCOMPARE(m.lines.at(3), "Subject:Quorvia Hang-Up Summary: Untitled");
        QCOMPARE(m.lines.mid(4, 4), (QList<QByteArray>{"", "",
                                                       "Automatically Generated by "
                                                       "Quorvia:",
                                                       ""}));
        QCOMPARE(m.lines.at(8), "Start Automatic Hang-up:");
        QVERIFY(QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d$)")
                    .match(QString::fromUtf8(m.lines.at(9)))
                    .hasMatch());
        QCOMPARE(m.lines.mid(10, 5),
                 (QList<QByteArray>{"bob hung up", ".dotted", "", "", "--------------------"}));
        QVERIFY(m.lines.at(15).startsWith("WWW: ") && m.lines.at(16).startsWith("Mail: "));

        Store(Setting::MailSMTP, "127.0.0.1:1");
        QCOMPARE(MailHangupSummary("group1", {"x"}, &status), 0);
        QCOMPARE(status, QString("Error Delivering Hang-Up E-mail Summary!"));
    }

    void exportMail_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("subject");
        QTest::newRow("text") << int(ExportText) << QByteArray("Subject:Quorvia Session: group1");
        QTest::newRow("html") << int(ExportHtml)
                              << QByteArray("Subject:HTML Quorvia Session: group1");
    }
    void exportMail() {
        QFETCH(int, kind);
        QFETCH(QByteArray, subject);
        CMailServer server;
        QVERIFY(server.port());
        storeMailSettings(server.address());
        QTemporaryDir dir;
        const QString file = dir.filePath("Quorvia.txt");
        QVERIFY(WriteFile(file, "Recorded: now\r\nUsername;Elapsed;\r\nbob;0:10:00;\r\n\r\n"));

        QCOMPARE(MailExport(kind, file, "group1"), 1);
        const QList<QByteArray> msgs = server.messages(1);
        QCOMPARE(msgs.size(), 1);
        const Delivered m(msgs.first());
        QCOMPARE(m.envelope.last(), "RCPT TO:<admin@isp.test>");
        verifyStandardHeaders(m, "admin@isp.test", "<admin@isp.test>", "isp.test");
        QCOMPARE(m.lines.at(3), subject);
        QCOMPARE(m.lines.mid(4),
                 (QList<QByteArray>{"Recorded: now", "Username;Elapsed;", "bob;0:10:00;", "", ""}));
    }

    // Several users on one connection: every message arrives, each to its own address.
    void fileToUsers() {
        CMailServer server;
        QVERIFY(server.port());
        storeMailSettings(server.address());
        QTemporaryDir dir;
        const QString file = dir.filePath("notice.txt");
        QVERIFY(WriteFile(file, "\nMaintenance tonight.\n"));

        QStringList statuses;
        QCOMPARE(EmailFileToUsers(
                     {"bob", "carol@x", "dave"}, file, [&](const QString& s) { statuses << s; }, 0),
                 1);
        QCOMPARE(statuses, (QStringList{"File sent to bob@isp.test", "File sent to carol@isp.test",
                                        "File sent to dave@isp.test"}));
        const QList<QByteArray> msgs = server.messages(3);
        QCOMPARE(msgs.size(), 3);
        const QByteArray users[] = {"bob", "carol", "dave"};
        QSet<QByteArray> ids;
        for (int i = 0; i < 3; ++i) {
            const Delivered m(msgs.at(i));
            QCOMPARE(m.envelope.last(), "RCPT TO:<" + users[i] + "@isp.test>");
            // One connection, three messages: each names only its own recipient.
            verifyStandardHeaders(m, "admin@isp.test", "<" + users[i] + "@isp.test>", "isp.test");
            ids << m.standard.at(3);
            QCOMPARE(m.lines.mid(3),
                     (QList<QByteArray>{"Subject:notice.txt", "", "Maintenance tonight.", ""}));
        }
        QCOMPARE(ids.size(), 3);
        Store(Setting::MailSMTP, "127.0.0.1:1");
        QCOMPARE(EmailFileToUsers({"bob"}, file, {}, 0), 0);
    }
};

QTEST_GUILESS_MAIN(TestSmtp)
#include "tst_smtp.moc"
