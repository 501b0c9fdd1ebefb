#pragma once

#include "Testbed.h"

#include <QObject>
#include <QTest>

#include <memory>

// A suite that polls the simulated network: a settings file of its own (SNMP waits as given)
// and the network, up before the suite's first test and stopped after its last. A suite with
// more to set up has an initTestCase of its own that makes m_settings and starts m_tb first.
class CTestbedSuite : public QObject {
    Q_OBJECT
public:
    explicit CTestbedSuite(int timeoutMs = 300, int retries = 1)
        : m_timeoutMs(timeoutMs), m_retries(retries) {}

protected:
    CTestbed m_tb;
    std::unique_ptr<CTestSettings> m_settings;

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>(m_timeoutMs, m_retries);
        VERIFY_STARTED(m_tb);
    }
    void cleanupTestCase() { m_tb.stop(); }

private:
    int m_timeoutMs, m_retries;
};
