/*
 * Checks the text, HTML, CSV and JSON exports and the statistics log, mostly byte for byte, on
 * small lists built here. The functions that return a report take the time as text and are
 * compared with fixed results. The ones that write files read the clock themselves, so their tests
 * pick the time out of the file and rebuild the expected content from it. Before each test init()
 * sets up new settings and catches message boxes in two lists; cleanup() puts the old handler back
 * and empties the shared temporary directory.
 */
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/MessageBox.h"
#include "collect/GetInfoThread.h"
#include "view/Reports.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Lets a CSessionList be a column of test data, for addColumn and QFETCH. The macro has to stand
// at global scope, outside the namespace below.
Q_DECLARE_METATYPE(CSessionList)

namespace {

// Rows go in exactly as given. A short row is not padded here, so the tests can see how the
// reports themselves fill up missing cells.
CSessionList makeList(const QStringList& headers, const QList<QStringList>& cells,
                      const QList<int>& icons = {}) {
    CSessionList list;
    list.headers = headers;
    // value() falls back to IconOrdinary when icons is shorter than cells, so most callers can
    // leave the icons out.
    for (qsizetype i = 0; i < cells.size(); ++i)
        list.rows.append(CListRow{cells.at(i), int(icons.value(i, IconOrdinary))});
    return list;
}

CSessionList bobList() {
    return makeList({"Username", "Elapsed"}, {{"bob", "0:10:00"}});
}

// A file that cannot be opened reads as empty, so a missing report shows up as a mismatch in the
// caller's comparison.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from the function it stands in, which therefore has to be void; on failure the
// caller still runs on. The file is closed on return, so the bytes are on disk before the code
// under test opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The time texts of every "Recorded: " in a report, in order.
QStringList recordedTimes(const QByteArray& report) {
    // The capture ends at a carriage return or at '<', so the one pattern fits the text report,
    // where the line ends there, and the HTML report, where <BR> follows.
    static const QRegularExpression re("Recorded: ([^\r<]*)");
    QStringList times;
    for (auto it = re.globalMatch(QString::fromUtf8(report)); it.hasNext();)
        times.append(it.next().captured(1));
    return times;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so no row sees
// the files or messages of another.
class TestReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_settings.reset(); // the old one restores the paths before the new one sets them
        m_settings = std::make_unique<CTestSettings>();
        m_messages.clear();
        m_icons.clear();
        // The handler answers OK at once, so no box waits for a user, and it records what would
        // have been shown. setHandler returns the previous handler, which cleanup() needs.
        m_oldHandler = CMessageBox::setHandler([this](const QString& text, int icon, int) {
            m_messages.append(text);
            m_icons.append(icon);
            return int(CMessageBox::IdOk);
        });
        QVERIFY(m_dir.isValid());
    }
    void cleanup() {
        CMessageBox::setHandler(m_oldHandler);
        // removeRecursively() deletes the directory itself too. m_dir lives as long as the test
        // object, so the path has to exist again for the next test.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Every field ends in a semicolon, the last one too, lines end in CR LF, and an empty line
    // closes the block.
    void textReportLayout_data() {
        QTest::addColumn<CSessionList>("list");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one row") << bobList()
                                 << QByteArray("Recorded: Tue Mar 23 02:05:09 PM 1999\r\n"
                                               "Username;Elapsed;\r\n"
                                               "bob;0:10:00;\r\n"
                                               "\r\n");
        // Without rows the time, the header line and the closing empty line are still written.
        QTest::newRow("empty list")
            << makeList({"Username", "Elapsed"}, {})
            << QByteArray("Recorded: Tue Mar 23 02:05:09 PM 1999\r\nUsername;Elapsed;\r\n\r\n");
        // A short row still gives a field per column; the order is the list's, not sorted.
        QTest::newRow("short row, list order")
            << makeList({"Username", "Idle", "Modem"}, {{"zed", "0:01"}, {"amy"}})
            << QByteArray("Recorded: Tue Mar 23 02:05:09 PM 1999\r\n"
                          "Username;Idle;Modem;\r\n"
                          "zed;0:01;;\r\n"
                          "amy;;;\r\n"
                          "\r\n");
    }
    void textReportLayout() {
        QFETCH(CSessionList, list);
        QFETCH(QByteArray, expected);
        QCOMPARE(TextReport(list, "Tue Mar 23 02:05:09 PM 1999"), expected);
    }

    // blocks is the number of "Recorded: " blocks left in the file after three calls.
    void createReportAppendsOrTruncates_data() {
        QTest::addColumn<int>("overwrite");
        QTest::addColumn<int>("blocks");
        QTest::newRow("append") << 0 << 3;
        QTest::newRow("overwrite") << 1 << 1;
    }
    void createReportAppendsOrTruncates() {
        QFETCH(int, overwrite);
        QFETCH(int, blocks);
        const QString path = m_dir.filePath("out.txt");
        const QByteArray old = "earlier line\r\n";
        // The earlier line shows both behaviours: appending must keep it in front, overwriting
        // must drop it.
        writeFile(path, old);
        const CSessionList list = bobList();
        // CreateReport reads the clock itself. Samples from before and after the calls bound the
        // time it can have written, and each recorded time must equal one of them.
        const QString before = CGetInfoThread::GetTime(0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(CreateReport(list, path, overwrite), 1);
        const QString after = CGetInfoThread::GetTime(0);

        const QByteArray written = readFile(path);
        const QStringList times = recordedTimes(written);
        QCOMPARE(times.size(), blocks);
        // When appending, the file is the old line plus three blocks; when overwriting, just the
        // block of the last call.
        QByteArray expected = overwrite ? QByteArray() : old;
        for (const QString& t : times) {
            QVERIFY2(t == before || t == after, qPrintable(t));
            // Each block is rebuilt with the time found in the file, so everything else can be
            // compared exactly.
            expected += TextReport(list, t);
        }
        QCOMPARE(written, expected);
        QVERIFY(m_messages.isEmpty());
    }

    // The total is passed in separately from the list and printed as given.
    void htmlReportLayout() {
        // Three folded channels: the total counts the table, not the one row shown.
        const QByteArray html = HtmlReport(bobList(), 3, "Tue Mar 23 02:05:09 PM 1999");
        const QByteArray expected =
            "<HTML>\r\n<BODY>\r\n<center>"
            "<h3>Recorded: Tue Mar 23 02:05:09 PM 1999<BR><BR>Total User Sessions: 3</H3>"
            "<table border=1>\r\n"
            "<TR><TH align=center>Username</TH><TH align=center>Elapsed</TH></TR>\r\n"
            "<TR><TD>bob</TD><TD>0:10:00</TD></TR>\r\n"
            "</table>\r\n"
            "<h6>Generated By Quorvia Session Viewer - https://www.quorvia.example/</h6>"
            "</center>\r\n</BODY>\r\n</HTML>";
        QCOMPARE(html, expected);

        // An empty list still yields a complete table with its header row, directly followed by
        // the closing tag.
        const QByteArray empty = HtmlReport(makeList({"Username"}, {}), 0, "T");
        QVERIFY(empty.contains("Total User Sessions: 0</H3><table border=1>\r\n"
                               "<TR><TH align=center>Username</TH></TR>\r\n</table>\r\n<h6>"));
    }

    // Null and empty differ here: a null QByteArray() means the file is absent and the built-in
    // part is used, while QByteArray("") is a file with no content.
    void htmlIncludeFiles_data() {
        QTest::addColumn<QByteArray>("header"); // null: no file
        QTest::addColumn<QByteArray>("footer");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("end");
        // The lines of the header file are joined without their line ends and replace the built-in
        // start, <center> included. The built-in end still applies, as there is no footer file.
        QTest::newRow("two header lines") << QByteArray("<HTML>\r\n<BODY>\r\n") << QByteArray()
                                          << QByteArray("<HTML><BODY><h3>Recorded: ")
                                          << QByteArray("</h6></center>\r\n</BODY>\r\n</HTML>");
        // A bare LF ends a line as well as CR LF does, and the last line counts even without a
        // line end.
        QTest::newRow("LF footer, no final line end")
            << QByteArray() << QByteArray("<p>end</p>\n</BODY>\n</HTML>")
            << QByteArray("<HTML>\r\n<BODY>\r\n<center><h3>Recorded: ")
            << QByteArray("</table>\r\n<h6>Generated By Quorvia Session Viewer - "
                          "https://www.quorvia.example/</h6><p>end</p></BODY></HTML>");
        // An empty file still replaces the built-in part, so the page begins right at <h3> and
        // stops right after </h6>.
        QTest::newRow("empty files") << QByteArray("") << QByteArray("")
                                     << QByteArray("<h3>Recorded: ") << QByteArray("</h6>");
    }
    void htmlIncludeFiles() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, footer);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, end);
        // isNull() and not isEmpty(), because the "empty files" row must create both files
        // although they hold nothing. HtmlReport looks for them in CurrentPath().
        if (!header.isNull())
            writeFile(CurrentPath() + "/Header.htm", header);
        if (!footer.isNull())
            writeFile(CurrentPath() + "/Footer.htm", footer);
        const QByteArray html = HtmlReport(bobList(), 1, "T");
        QVERIFY2(html.startsWith(start), html.constData());
        QVERIFY2(html.endsWith(end), html.constData());
    }

    // Covers the five characters & < > " and ', in column titles as well as in cells.
    void htmlEscapesHeadersAndCells() {
        const CSessionList list = makeList({"A&B", "Username"}, {{"<b>x</b>", "o'neil \"&\" co"}});
        const QByteArray html = HtmlReport(list, 1, "T");
        QVERIFY(html.contains("<TH align=center>A&amp;B</TH><TH align=center>Username</TH>"));
        QVERIFY(html.contains(
            "<TR><TD>&lt;b&gt;x&lt;/b&gt;</TD><TD>o&#39;neil &quot;&amp;&quot; co</TD></TR>"));
        // Non-ASCII user names arrive as UTF-8.
        const QByteArray utf = HtmlReport(makeList({"Username"}, {{"jürgen"}}), 1, "T");
        // The two bytes c3 bc are the UTF-8 form of ü. The hex escape ends before the r, which is
        // not a hex digit.
        QVERIFY(utf.contains("<TD>j\xc3\xbcrgen</TD>"));
    }

    void dumpHtmlTruncatesAndUsesTheClock() {
        const QString path = m_dir.filePath("out.htm");
        // The old content is far longer than the report, so without truncation a tail of x would
        // remain. The second call below would likewise leave a second block if it appended.
        writeFile(path, QByteArray(10000, 'x'));
        const QString before = CGetInfoThread::GetTime(0);
        QCOMPARE(DumpHtml(bobList(), path, 2), 1);
        QCOMPARE(DumpHtml(bobList(), path, 2), 1);
        const QString after = CGetInfoThread::GetTime(0);
        const QByteArray written = readFile(path);
        const QStringList times = recordedTimes(written);
        QCOMPARE(times.size(), 1);
        QVERIFY2(times.first() == before || times.first() == after, qPrintable(times.first()));
        QCOMPARE(written, HtmlReport(bobList(), 2, times.first()));
    }

    // Both writers share the rest of the behaviour; just the first sentence of the message
    // differs.
    void openFailureIsReported_data() {
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("message");
        QTest::newRow("text")
            << false << "Unable to open Log file for writing.  Verify your path and try again";
        QTest::newRow("html")
            << true << "Unable to open HTML file for writing.  Verify your path and try again";
    }
    void openFailureIsReported() {
        QFETCH(bool, html);
        QFETCH(QString, message);
        // The directory "missing" does not exist and must not be created, so opening the file
        // fails.
        const QString path = m_dir.filePath("missing/out");
        const int result = html ? DumpHtml(bobList(), path, 1) : CreateReport(bobList(), path, 0);
        QCOMPARE(result, 0);
        // The fixed text, then the file and the system's reason.
        QCOMPARE(m_messages, QStringList{message + "\n\n" + path + ": No such file or directory"});
        // A single entry shows that one box appeared for the failure, with the stop icon.
        QCOMPARE(m_icons, QList<int>{CMessageBox::Stop});
        QVERIFY(!QFile::exists(path));
    }

    // The line holds the time, then name and count for each unit, then the total, which is passed
    // in and not added up here. With no units the total follows the time directly.
    void statLogLine() {
        QCOMPARE(StatLogLine("03/23/1999 14:05:09", {"unitA", "unitB"}, {"23", "17"}, 40),
                 QString("03/23/1999 14:05:09;unitA;23;unitB;17;Total;40\r\n"));
        QCOMPARE(StatLogLine("03/23/1999 14:05:09", {}, {}, 0),
                 QString("03/23/1999 14:05:09;Total;0\r\n"));
        // Units read only in part follow the total; the fields before it keep their places.
        QCOMPARE(StatLogLine("03/23/1999 14:05:09", {"unitA", "unitB"}, {"23", "4"}, 27, {"unitB"}),
                 QString("03/23/1999 14:05:09;unitA;23;unitB;4;Total;27;Incomplete;unitB\r\n"));
    }

    // One rule serves the statistics day suffix and the numbered text export.
    void fileNameRules_data() {
        // The suffix goes before the last dot of the file name, or to the end if the name has
        // none. The last column is the name for counter 2.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("daily");
        QTest::addColumn<QString>("numbered"); // counter 2
        QTest::newRow("bare with dot") << "Quorvia.log"
                                       << "Quorvia.03.23.1999.log"
                                       << "Quorvia2.log";
        QTest::newRow("no dot") << "/logs/stats"
                                << "/logs/stats.03.23.1999"
                                << "/logs/stats2";
        // The dot belongs to a directory, so it starts no extension and the suffix goes to the
        // end.
        QTest::newRow("dot in directory") << "/dir.old/stats"
                                          << "/dir.old/stats.03.23.1999"
                                          << "/dir.old/stats2";
        // Backslash paths are checked on whatever system the test runs, so the backslash has to
        // count as a separator everywhere.
        QTest::newRow("windows, no dot") << "C:\\logs\\stats"
                                         << "C:\\logs\\stats.03.23.1999"
                                         << "C:\\logs\\stats2";
        QTest::newRow("windows, dot in directory") << "C:\\dir.old\\stats"
                                                   << "C:\\dir.old\\stats.03.23.1999"
                                                   << "C:\\dir.old\\stats2";
        QTest::newRow("windows, extension") << "C:\\out\\list.txt"
                                            << "C:\\out\\list.03.23.1999.txt"
                                            << "C:\\out\\list2.txt";
        QTest::newRow("two dots, last one counts") << "/var/q/day.stats.log"
                                                   << "/var/q/day.stats.03.23.1999.log"
                                                   << "/var/q/day.stats2.log";
        // The last separator of either kind decides. Looking at the slash alone would take
        // "b\stats" for an extension.
        QTest::newRow("mixed separators") << "/srv/a.b\\stats"
                                          << "/srv/a.b\\stats.03.23.1999"
                                          << "/srv/a.b\\stats2";
    }
    void fileNameRules() {
        QFETCH(QString, name);
        QFETCH(QString, daily);
        QFETCH(QString, numbered);
        // The day text brings its own leading dot, while the number is put in bare: "Quorvia.log"
        // becomes "Quorvia.03.23.1999.log" or "Quorvia2.log".
        QCOMPARE(StatLogFileName(name, ".03.23.1999"), daily);
        QCOMPARE(NumberedFileName(name, 2), numbered);
    }

    // The number is not padded and may have several digits, so 12 turns "list" into "list12".
    void numberedSeries() {
        QStringList names;
        for (int counter = 1; counter <= 3; ++counter)
            names.append(NumberedFileName("Quorvia.txt", counter));
        QCOMPARE(names, (QStringList{"Quorvia1.txt", "Quorvia2.txt", "Quorvia3.txt"}));
        QCOMPARE(NumberedFileName("/out/list", 12), QString("/out/list12"));
    }

    void dumpStatLogAppendsToTheDaysFile() {
        // GetTime(2) gives the day part of the file name with its leading dot, as the expected
        // name below shows.
        const QString day = CGetInfoThread::GetTime(2);
        QCOMPARE(DumpStatLog(m_dir.filePath("Quorvia.log"), {"unitA", "unitB"}, {"23", "17"}, 40),
                 1);
        // Other units on the second call: each line carries its own names, so lines of different
        // shape can follow each other in one file.
        QCOMPARE(DumpStatLog(m_dir.filePath("Quorvia.log"), {"solo"}, {"5"}, 5), 1);
        // Around midnight the two calls could go to two files, so the test is skipped before the
        // check for a single file.
        if (CGetInfoThread::GetTime(2) != day)
            QSKIP("the day changed during the test");

        const QStringList files = QDir(m_dir.path()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{"Quorvia" + day + ".log"});
        const QByteArray text = readFile(m_dir.filePath(files.first()));
        // The times are matched by shape alone, since DumpStatLog takes them from the clock.
        const QRegularExpression line(
            "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;unitA;23;unitB;17;Total;40\r\n"
            "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d;solo;5;Total;5\r\n$");
        QVERIFY2(line.match(QString::fromUtf8(text)).hasMatch(), text.constData());
    }

    // Unlike CreateReport and DumpHtml, a failure here shows no box and is told by the return
    // value 0 alone.
    void dumpStatLogFailsSilently() {
        QCOMPARE(DumpStatLog(m_dir.filePath("missing/stats"), {"u"}, {"1"}, 1), 0);
        QVERIFY(m_messages.isEmpty());
    }

    // A field is quoted when it holds a comma, a quote or a line break, and inner quotes are
    // doubled. Line breaks within a field stay as they are, and a short row is filled up with
    // empty fields.
    void csvQuoting() {
        const CSessionList list =
            makeList({"Username", "Modem, slot"},
                     {{"plain", "say \"hi\""}, {"two\r\nlines", "lf\nonly"}, {"short"}});
        QCOMPARE(CsvReport(list), QByteArray("Username,\"Modem, slot\"\r\n"
                                             "plain,\"say \"\"hi\"\"\"\r\n"
                                             "\"two\r\nlines\",\"lf\nonly\"\r\n"
                                             "short,\r\n"));
        QCOMPARE(CsvReport(makeList({"Username", "Idle"}, {})), QByteArray("Username,Idle\r\n"));
    }

    // A run that could not read a unit's table whole: every export says so.
    void incompleteRunSaysSo() {
        // The note stands between the time and the column names in the text report, within the
        // heading in HTML, and in an "incomplete" array in JSON. For a complete run that key is
        // absent, not an empty array.
        CSessionList list = bobList();
        const QString note = "Incomplete session table from pop2: no answer after 407 rows";
        list.notes = {note};
        const QStringList text = QString::fromUtf8(TextReport(list, "now")).split("\r\n");
        QCOMPARE(text.mid(0, 3), QStringList({"Recorded: now", note + ";", "Username;Elapsed;"}));
        QVERIFY(HtmlReport(list, 1, "now").contains(("<BR>" + note + "</H3>").toUtf8()));
        const QJsonObject json = QJsonDocument::fromJson(JsonReport(list)).object();
        QCOMPARE(json.value("incomplete").toArray().first().toString(), note);
        QVERIFY(!QJsonDocument::fromJson(JsonReport(bobList())).object().contains("incomplete"));
    }

    // The icons are given in the order of their values 0 to 4, so the loop can compare each row's
    // icon with its index and its mark with the same place in marks.
    void jsonShape() {
        const CSessionList list =
            makeList({"Username", "Modem"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d"}, {"e", "5"}},
                     {IconMultipleLogins, IconDigitalCustomer, IconExcessiveUser, IconOrdinary,
                      IconCombinedLogins});
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(JsonReport(list), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject root = doc.object();
        // QJsonObject returns its keys sorted, so this checks which keys exist and not the order
        // they were written in.
        QCOMPARE(root.keys(), (QStringList{"columns", "rows"}));
        QCOMPARE(root.value("columns").toArray().toVariantList(),
                 (QVariantList{"Username", "Modem"}));
        const QJsonArray rows = root.value("rows").toArray();
        QCOMPARE(rows.size(), 5);
        const QStringList marks{"multiple-logins", "digital-customer", "excessive-user", "ordinary",
                                "combined-logins"};
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows.at(i).toObject();
            QCOMPARE(row.keys(), (QStringList{"cells", "icon", "mark"}));
            // The default -1 keeps a missing or non-numeric icon from passing as 0 in the first
            // row.
            QCOMPARE(row.value("icon").toInt(-1), i);
            QCOMPARE(row.value("mark").toString(), marks.at(i));
            QCOMPARE(row.value("cells").toArray().size(), 2);
        }
        // Row "d" was given one cell; the export fills it up with an empty string to match the two
        // columns.
        QCOMPARE(rows.at(3).toObject().value("cells").toArray().toVariantList(),
                 (QVariantList{"d", ""}));

        // Even a list without columns must give both arrays, so a reader need not test for missing
        // keys.
        const QJsonObject empty = QJsonDocument::fromJson(JsonReport(CSessionList{})).object();
        QVERIFY(empty.value("columns").isArray() && empty.value("rows").isArray());
        QCOMPARE(empty.value("rows").toArray().size(), 0);
    }

private:
    // Held by pointer so that init() can destroy the old settings before it creates the new ones.
    std::unique_ptr<CTestSettings> m_settings;
    QTemporaryDir m_dir;
    // Filled by the handler together with m_icons, so equal indexes belong to the same box.
    QStringList m_messages;
    QList<int> m_icons;
    // The handler that was in place before init(), kept for cleanup() to restore.
    CMessageBox::Handler m_oldHandler;
};

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
