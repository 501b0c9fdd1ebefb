// The documentation against the programs: every option and exit status that README.md, the
// manual and the man pages name exists, and each command's --help is about that command.
#include "CliRunner.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList kCommands = {"sysinfo",   "view",  "group", "show",    "hangup",
                               "mail-test", "watch", "who",   "history", "ghosts"};

QString readSource(const QString& relative) {
    QFile f(QStringLiteral(QUORVIA_SOURCE_DIR "/") + relative);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A man page as plain text: "\-" is a dash, font changes and the escaped space go.
QString manText(const QString& relative) {
    QString text = readSource(relative);
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    return text;
}

// The part of text from the first line holding `from` up to (not into) the first line after it
// that holds `to`; empty when `from` is missing.
QString between(const QString& text, const QString& from, const QString& to) {
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return QString();
    const qsizetype end = text.indexOf(to, start + from.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

// The options a text names: "--word" and "-x", not the dashes inside words or numbers, nor
// those of other programs' command lines (systemctl, journalctl). "--output" is "-o".
QSet<QString> optionsIn(QString text) {
    static const QRegularExpression others(QStringLiteral(R"(^.*(systemctl|journalctl).*$)"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression option(
        QStringLiteral(R"((?<![\w-])(--[a-z][a-z-]*[a-z]|-[a-z])(?![\w-]))"));
    text.remove(others);
    QSet<QString> found;
    for (auto it = option.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        found << (name == QLatin1String("--output") ? QStringLiteral("-o") : name);
    }
    return found;
}

// Every number that the pattern's first group catches in text.
QSet<int> numbersIn(const QString& text, const QString& pattern) {
    QSet<int> found;
    const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured(1).toInt();
    return found;
}

QString sorted(const QSet<int>& numbers) {
    QList<int> list(numbers.begin(), numbers.end());
    std::sort(list.begin(), list.end());
    QStringList texts;
    for (int n : list)
        texts << QString::number(n);
    return texts.join(' ');
}

QString sorted(const QSet<QString>& words) {
    QStringList list(words.begin(), words.end());
    list.sort();
    return list.join(' ');
}

} // namespace

class TestDocs : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home; // an empty program directory and settings: nothing is polled
    QString m_help;       // quorvia-cli --help

    CCliResult cli(const QStringList& args) {
        return RunCli(
            QStringList{"--home", m_home.path(), "--settings", m_home.filePath("settings.ini")} +
            args);
    }
    // The options a help text lists: those at the start of its option lines.
    static QSet<QString> listedOptions(const QString& help) {
        QSet<QString> found;
        static const QRegularExpression line(QStringLiteral(R"(^  (-[^ ].*?)(?:  |$))"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(help); it.hasNext();)
            found += optionsIn(it.next().captured(1));
        return found;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        const CCliResult r = cli({"--help"});
        QCOMPARE(r.exitCode, 0);
        m_help = r.out;
        // The commands the help lists are the ones this test knows.
        QSet<QString> listed;
        const QString commands = between(m_help, "Commands:", "\n\n");
        static const QRegularExpression command(QStringLiteral(R"(^  ([a-z][a-z-]*) )"),
                                                QRegularExpression::MultilineOption);
        for (auto it = command.globalMatch(commands); it.hasNext();)
            listed << it.next().captured(1);
        QCOMPARE(sorted(listed), sorted(QSet<QString>(kCommands.begin(), kCommands.end())));
    }

    // The exit statuses of README.md, the manual, the man page and --help are exactly those
    // the program defines.
    void exitStatuses() {
        const QSet<int> code =
            numbersIn(readSource("src/cli/CliCommon.h"), R"(^\s*Exit\w+\s*=\s*(\d+))");
        QVERIFY(code.size() >= 9);
        const QString readme = between(readSource("README.md"), "| Status | Meaning |", "\n\n");
        const QString manual =
            between(readSource("docs/manual.html"), "<h3>Exit status</h3>", "</table>");
        const QString man = between(manText("docs/quorvia-cli.1"), ".SH EXIT STATUS", "\n.SH");
        // --help aligns the numbers to the right: "  9", " 10".
        const QString help = between(m_help, "Exit status:", "\n\n");
        const QList<QPair<const char*, QSet<int>>> documented = {
            {"README.md", numbersIn(readme, R"(^\| (\d+) \|)")},
            {"manual", numbersIn(manual, R"(<tr><td>(\d+)</td>)")},
            {"quorvia-cli.1", numbersIn(man, R"(^\.TP\n\.B (\d+)$)")},
            {"--help", numbersIn(help, R"(^ {1,2}(\d+)  )")}};
        for (const auto& [where, statuses] : documented)
            QVERIFY2(statuses == code, qPrintable(QStringLiteral("%1: %2, the program: %3")
                                                      .arg(where, sorted(statuses), sorted(code))));
    }

    // Each command's --help is that command's: its own usage line, none of another command's,
    // not the whole list; it lists the options the man page gives the command, and the
    // command takes every one of them.
    void commandHelp_data() {
        QTest::addColumn<QString>("command");
        for (const QString& c : kCommands)
            QTest::newRow(qPrintable(c)) << c;
    }
    void commandHelp() {
        QFETCH(QString, command);
        const CCliResult r = cli({command, "--help"});
        QCOMPARE(r.exitCode, 0);
        const QString help = r.out;
        QVERIFY2(QRegularExpression("^Usage: quorvia-cli \\[GLOBAL OPTIONS\\] " +
                                    QRegularExpression::escape(command) + "[ \n]")
                     .match(help)
                     .hasMatch(),
                 qPrintable(help));
        QVERIFY(!help.contains("Commands:"));
        for (const QString& other : kCommands)
            if (other != command)
                QVERIFY2(!help.contains("[GLOBAL OPTIONS] " + other + ' '), qPrintable(other));

        // The man page's synopsis lines of the command name the same options.
        QSet<QString> synopsis;
        const QString text = between(manText("docs/quorvia-cli.1"), ".SH SYNOPSIS", ".SH DESCR");
        const QRegularExpression names("\n\\.B " + QRegularExpression::escape(command) + "[ \n]");
        for (const QString& block : text.split(".br"))
            if (names.match(block).hasMatch())
                synopsis += optionsIn(block);
        const QSet<QString> listed = listedOptions(help);
        QVERIFY2(listed == synopsis,
                 qPrintable("--help: " + sorted(listed) + "; man page: " + sorted(synopsis)));

        // Given without its value (or without the command's arguments) each option is a
        // usage error, never an unknown one.
        for (const QString& option : listed) {
            const CCliResult probe = cli({command, option});
            QVERIFY2(!probe.err.contains("unknown option"), qPrintable(option + ": " + probe.err));
            QCOMPARE(probe.exitCode, 2);
        }
    }

    // The probe above tells the two apart: an option the command does not take is refused.
    void probeSeesUnknownOptions() {
        for (const QStringList& args :
             {QStringList{"view", "--dry-run"}, QStringList{"sysinfo", "--format"},
              QStringList{"show", "--save"}}) {
            const CCliResult probe = cli(args);
            QVERIFY2(probe.err.contains("unknown option"), qPrintable(args.join(' ')));
            QCOMPARE(probe.exitCode, 2);
        }
    }

    // Every option that README.md, the manual or the man page name for quorvia-cli is one the
    // help lists; every option the help lists is in the man page.
    void documentedOptionsExist() {
        QSet<QString> known = listedOptions(m_help);
        for (const QString& c : kCommands)
            known += listedOptions(cli({c, "--help"}).out);
        const QString readme = readSource("README.md");
        const QList<QPair<const char*, QSet<QString>>> documents = {
            {"README.md", optionsIn(between(readme, "## quorvia-cli", "\n## quorvia\n"))},
            {"manual", optionsIn(between(readSource("docs/manual.html"), "<h2 id=\"cli\">",
                                         "<h2 id=\"keys\">"))},
            {"quorvia-cli.1", optionsIn(manText("docs/quorvia-cli.1"))}};
        for (const auto& [where, options] : documents) {
            QVERIFY2(!options.isEmpty(), where);
            const QSet<QString> unknown = QSet<QString>(options).subtract(known);
            QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("%1 names %2, which quorvia-cli "
                                                                  "does not list")
                                                       .arg(where, sorted(unknown))));
        }
        const QSet<QString> missing = QSet<QString>(known).subtract(documents.last().second);
        QVERIFY2(missing.isEmpty(), qPrintable("not in quorvia-cli.1: " + sorted(missing)));
    }

    // The desktop program's options in its man page and the README are ones its code reads.
    void desktopOptionsExist() {
        QString code;
        for (const QString& dir : {QStringLiteral("src/gui"), QStringLiteral("src/core/app")}) {
            QDirIterator it(QStringLiteral(QUORVIA_SOURCE_DIR "/") + dir, {"*.cpp"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly))
                    code += QString::fromUtf8(f.readAll());
            }
        }
        const QSet<QString> options =
            optionsIn(between(manText("docs/quorvia.1"), ".SH SYNOPSIS", ".SH EXIT STATUS")) +
            optionsIn(between(readSource("README.md"), "\n## quorvia\n", "\n## Performance"));
        QVERIFY(options.contains("--settings") && options.contains("--home"));
        for (const QString& option : options)
            QVERIFY2(code.contains('"' + option + '"'), qPrintable(option));
    }
};

QTEST_GUILESS_MAIN(TestDocs)
#include "tst_docs.moc"
