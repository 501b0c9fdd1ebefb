#pragma once

#include <QProcess>
#include <QString>

// One testbed/hostile-agent: real unit data served by an agent that misbehaves in the way
// named by its mode. It dies with the test: its standard input is our pipe and it gets
// SIGKILL when the test process ends (PR_SET_PDEATHSIG), however that happens.
class CHostileAgent {
public:
    CHostileAgent(const QString& unit, const QString& mode, int after = 0);
    ~CHostileAgent();
    // "127.0.0.1:PORT", or empty when the agent did not come up.
    QString endpoint() const { return m_endpoint; }
    // What the agent has printed since its port line (reports of some modes).
    QString output();

private:
    QProcess m_process;
    QString m_endpoint;
};
