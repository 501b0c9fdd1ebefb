/*
 * Drives file writing against real paths and real failures. One data-driven test calls
 * CFileTarget::write and append on regular files, a link, a FIFO, devices and a directory; the
 * other runs six writers of the program's files under a size limit or in a folder closed to
 * writing. The table from writers() supplies both row names and functions: a row carries only the
 * name, and the test body looks the function up again. The lowered limit and folder mode are put
 * back before the results are checked.
 */
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "app/FileTarget.h"
#include "app/LocalTime.h"
#include "app/MessageBox.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"
#include "view/Reports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <thread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One kind of write the program makes: it writes `path` (a big payload when asked) and gives
// the file it really touched (the statistics log adds the day) and the error text.
struct Writer {
    // Returns true on success. `error` must point to a string, since the session-file writer
    // assigns through it whether or not the save worked.
    std::function<bool(const QString& path, bool big, QString* error)> write;
    // Entries that give only `write` keep this identity; the statistics log is the one that
    // replaces it.
    std::function<QString(const QString& path)> fileOf = [](const QString& p) { return p; };
};

// The big list must outgrow the 4096-byte limit set in faults(): user0 to user3999 make 30,890
// characters of names, and the times add 28,000.
CSessionList listOf(bool big) {
    CSessionList list;
    list.headers = {"Username", "Elapsed"};
    for (int i = 0; i < (big ? 4000 : 1); ++i)
        list.rows.append(CListRow{{QStringLiteral("user%1").arg(i), "0:10:00"}, IconOrdinary});
    return list;
}

// QMap keeps its keys sorted, so the test rows come out in name order, not in the order of
// insertion here.
QMap<QString, Writer> writers() {
    QMap<QString, Writer> w;
    w["session file"] = {[](const QString& p, bool big, QString* e) {
        CQuorviaDoc doc;
        for (int i = 0; i < (big ? 4000 : 1); ++i) {
            doc.m_csaUsername << QStringLiteral("user%1").arg(i);
            doc.fillUnsetCells();
        }
        // The document is local to this call, so the result is held while its error text is copied
        // out.
        const bool ok = doc.SaveFile(p);
        *e = doc.m_strError;
        return ok;
    }};
    w["text export"] = {[](const QString& p, bool big, QString* e) {
        return CreateReport(listOf(big), p, 1, e) == 1;
    }};
    // Passing 0 where the entry above passes 1 selects appending. In faults() an append cut short
    // must leave the earlier text without a partial tail.
    w["text export, appended"] = {[](const QString& p, bool big, QString* e) {
        return CreateReport(listOf(big), p, 0, e) == 1;
    }};
    w["HTML export"] = {
        [](const QString& p, bool big, QString* e) { return DumpHtml(listOf(big), p, 1, e) == 1; }};
    // The two lists run in parallel and need equal lengths. The big ones hold 20,000 characters
    // between them, again well past the limit.
    w["statistics log"] = {[](const QString& p, bool big, QString* e) {
                               const QStringList units(big ? 4000 : 1, "unit");
                               const QStringList counts(big ? 4000 : 1, "1");
                               return DumpStatLog(p, units, counts, 1, e) == 1;
                           },
                           [](const QString& p) { return StatLogFileName(p, GetTime(2)); }};
    w["groups file"] = {[](const QString& p, bool big, QString* e) {
        return WriteConfigFile(p, QByteArray(big ? 200000 : 10, 'x'), e) == 1;
    }};
    return w;
}

} // namespace

class TestFileTarget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. This has to
        // come before the rows that lower the limit, so that the write returns an error instead.
        CFileTarget::ignoreFileSizeSignal();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdOk);
    }
    void cleanupTestCase() { m_messages.reset(); }

    // What a path names decides how it is written.
    void targets_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("new regular file") << "missing";
        QTest::newRow("regular file") << "regular";
        QTest::newRow("symlink to a regular file") << "symlink";
        QTest::newRow("FIFO with a reader") << "fifo";
        QTest::newRow("character device through a symlink") << "device";
        QTest::newRow("directory") << "directory";
    }
    void targets() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.txt");
        const QString real = dir.filePath("real.txt");
        const QByteArray bytes = "new\r\n";
        QString error;
        if (kind == "missing") {
            QVERIFY(CFileTarget::write(path, bytes, &error));
            QCOMPARE(ReadFile(path), bytes);
        } else if (kind == "regular") {
            QVERIFY(WriteFile(path, "old"));
            // 0640 differs from what a newly created file would usually get (0644 or 0600), so a
            // replacement that forgot to carry the mode over would show.
            QVERIFY(::chmod(QFile::encodeName(path), 0640) == 0);
            QVERIFY(CFileTarget::write(path, bytes, &error));
            QCOMPARE(ReadFile(path), bytes);
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(path), &st) == 0);
            QCOMPARE(int(st.st_mode & 0777), 0640);
        } else if (kind == "symlink") {
            QVERIFY(WriteFile(real, "old"));
            QVERIFY(QFile::link(real, path));
            QVERIFY(CFileTarget::write(path, bytes, &error));
            // A rename onto the link's own name would turn it into a regular file; the link must
            // stay and the bytes must land in its target.
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(ReadFile(real), bytes);
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path), 0600) == 0);
            QByteArray got;
            // Opening a FIFO for writing normally waits until someone opens it for reading, so the
            // reader needs a thread of its own.
            std::thread reader([&] { got = ReadFile(path); });
            // The result is only checked after join(): a failing QVERIFY returns from the
            // function, and destroying a thread that is still joinable terminates the program.
            // `got` may also be read only once the reader has ended.
            const bool ok = CFileTarget::write(path, bytes, &error);
            reader.join();
            QVERIFY2(ok, qPrintable(error));
            QCOMPARE(got, bytes);
            struct stat st {};
            QVERIFY(::lstat(QFile::encodeName(path), &st) == 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        } else if (kind == "device") {
            // /dev/zero takes whatever is written; the device itself must survive the write.
            struct stat st {};
            if (::stat("/dev/zero", &st) != 0 || !S_ISCHR(st.st_mode))
                QSKIP("/dev/zero is no character device on this machine");
            QVERIFY(QFile::link("/dev/zero", path));
            QVERIFY2(CFileTarget::write(path, bytes, &error), qPrintable(error));
            QVERIFY2(CFileTarget::append(path, bytes, &error), qPrintable(error));
            QCOMPARE(QFileInfo(path).symLinkTarget(), QString("/dev/zero"));
            QVERIFY(::stat("/dev/zero", &st) == 0);
            QVERIFY(S_ISCHR(st.st_mode));
            // A device that refuses the bytes gives its reason.
            if (::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
                // /dev/full answers a write with ENOSPC, which gives a repeatable "disk full"
                // without filling a disk.
                QVERIFY(!CFileTarget::write("/dev/full", bytes, &error));
                QCOMPARE(error, QString("/dev/full: No space left on device"));
                QVERIFY(::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
            }
        } else if (kind == "directory") {
            QVERIFY(QDir(dir.path()).mkdir("out.txt"));
            QVERIFY(!CFileTarget::write(path, bytes, &error));
            QCOMPARE(error, path + ": Is a directory");
            QVERIFY(!CFileTarget::append(path, bytes, &error));
            QCOMPARE(error, path + ": Is a directory");
        }
        // Nothing is left behind beside the file.
        const QStringList left = QDir(dir.path()).entryList(QDir::Hidden | QDir::Files);
        // Hidden names are listed too, as a temporary file may start with a dot.
        for (const QString& name : left)
            QVERIFY2(!name.endsWith(".tmp"), qPrintable(name));
    }

    // Every kind of write under a file-size limit and into a folder it may not write: the
    // previous file stays as it was and the error names the file and the reason.
    void faults_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("fault");
        // keys() returns a list of its own, so the loop does not depend on the temporary map. Six
        // writers with two faults each give twelve rows.
        for (const QString& w : writers().keys()) {
            QTest::newRow(qPrintable(w + ", file-size limit")) << w << "fsize";
            QTest::newRow(qPrintable(w + ", read-only folder")) << w << "readonly";
        }
    }
    void faults() {
        QFETCH(QString, writer);
        QFETCH(QString, fault);
        const Writer w = writers().value(writer);
        QTemporaryDir dir;
        const QString folder = dir.filePath("out");
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString path = folder + "/report.txt";
        // For the statistics log this is the dated name, so the old contents are planted in the
        // file the writer will really touch.
        const QString file = w.fileOf(path);
        const QByteArray old = "previous contents\r\n";
        QVERIFY(WriteFile(file, old));
        QString error;
        bool ok = true;
        QString reason;
        if (fault == "fsize") {
            rlimit saved{};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
            rlimit small = saved;
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again without privileges.
            small.rlim_cur = 4096;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            // No check may come between the two setrlimit calls: a failing one would return and
            // leave the limit on the rest of the run.
            ok = w.write(path, true, &error);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            reason = "File too large";
        } else if (::geteuid() == 0) {
            // root writes into any folder: the write runs in a child that has given up root,
            // before a folder it may only read.
            QVERIFY(::chmod(QFile::encodeName(dir.path()), 0755) == 0);
            // QTemporaryDir creates its folder for the owner alone. With 0755 on both levels the
            // other user can reach "out" but, not being its owner, cannot create files there.
            QVERIFY(::chmod(QFile::encodeName(folder), 0755) == 0);
            int fds[2];
            QVERIFY(::pipe(fds) == 0);
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(fds[0]);
                // Exit codes: 0 the write succeeded, 1 it was refused, 2 root could not be given
                // up, 3 the error text could not be sent. Only 1 passes.
                int rc = 2;
                // The group goes first, because after setuid the process no longer has the right
                // to change it. The child leaves by _exit, so it does not run the destructor that
                // would remove the parent's temporary folder.
                if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
                    QString e;
                    rc = w.write(path, false, &e) ? 0 : 1;
                    const QByteArray bytes = e.toUtf8();
                    if (::write(fds[1], bytes.constData(), size_t(bytes.size())) < 0)
                        rc = 3;
                }
                ::_exit(rc);
            }
            ::close(fds[1]);
            // With the parent's write end closed, read returns 0 once the child has exited;
            // otherwise the loop would wait forever.
            QByteArray got;
            char buf[512];
            for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
                got.append(buf, n);
            ::close(fds[0]);
            int status = 0;
            QVERIFY(::waitpid(child, &status, 0) == child);
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 1);
            ok = false;
            error = QString::fromUtf8(got);
            reason = "Permission denied";
        } else {
            // 0500 lets the owner list and enter the folder but not create in it. The mode goes
            // back before the checks, so the folder can be removed at the end.
            QVERIFY(::chmod(QFile::encodeName(folder), 0500) == 0);
            ok = w.write(path, false, &error);
            ::chmod(QFile::encodeName(folder), 0700);
            reason = "Permission denied";
        }
        QVERIFY(!ok);
        QVERIFY2(error.startsWith(file + ": "), qPrintable(error));
        QVERIFY2(error.endsWith(reason), qPrintable(error));
        if (QFile::exists(file))
            QCOMPARE(ReadFile(file), old);
        // The one entry is the planted file; a second would be a leftover of the failed write.
        if (QDir(folder).exists())
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

private:
    std::unique_ptr<CMessageRecorder> m_messages;
};

QTEST_GUILESS_MAIN(TestFileTarget)
#include "tst_filetarget.moc"
