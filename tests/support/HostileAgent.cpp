/*
 * Starts the agent as a child process, learns its port from its first output line, collects later
 * output on request and stops it on destruction.
 */
#include "HostileAgent.h"

#include <csignal>
#include <sys/prctl.h>

CHostileAgent::CHostileAgent(const QString& unit, const QString& mode, int after) {
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUORVIA_SOURCE_DIR "/testbed/hostile-agent"),
                    {unit, mode, "--after", QString::number(after)});
    // The first line it prints is its port: waiting for it is waiting for the agent.
    while (m_process.waitForReadyRead(10000)) {
        // Output may arrive with the line still incomplete; the loop then waits again.
        if (m_process.canReadLine()) {
            const int port = m_process.readLine().trimmed().toInt();
            // Text that is not a number converts to 0 and leaves the endpoint empty.
            if (port > 0)
                m_endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
            break;
        }
    }
}

QString CHostileAgent::output() {
    QByteArray out = m_process.readAllStandardOutput();
    // Ends at the first 200 ms without new output.
    while (m_process.waitForReadyRead(200))
        out += m_process.readAllStandardOutput();
    return QString::fromLocal8Bit(out);
}

CHostileAgent::~CHostileAgent() {
    // End of input comes first; the kill is for an agent still running after 3 seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}
