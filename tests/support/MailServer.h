#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

// The testbed's mail server on a port of its own; each delivered message becomes a file.
class CMailServer {
public:
    explicit CMailServer(const QString& script = {}) {
        QStringList args{"--dir", m_dir.path(), "--port", "0"};
        if (!script.isEmpty())
            args << "--script" << script;
        // The server dies with the test, however the test ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral(QUORVIA_SOURCE_DIR "/testbed/mailserver"), args);
        QElapsedTimer t;
        t.start();
        while (m_port == 0 && t.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("LISTENING "))
                m_port = line.mid(10).toInt();
        }
    }
    ~CMailServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Delivered messages in order of arrival, waiting for the expected number (a minute at
    // most, for a loaded machine; fewer come back only when they never arrived).
    QList<QByteArray> messages(int expected) const {
        QStringList files;
        // Fewer than expected after the wait: what came is returned, and the test compares.
        (void)QTest::qWaitFor(
            [&] {
                files = QDir(m_dir.path()).entryList({"msg-*.eml"}, QDir::Files, QDir::Name);
                return files.size() >= expected;
            },
            60000);
        QList<QByteArray> out;
        for (const QString& f : files) {
            QFile file(m_dir.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                out << file.readAll();
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};
