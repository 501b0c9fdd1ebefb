#pragma once

#include "SessionTable.h"
#include "ThreadWrapper.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class CHostParams;
class CQuorviaDoc;

// The collection worker of a session window. Run kinds: 0 one unit, 1 a group of units from
// the groups file, 2 the system information of one unit. It reports to its owner by signals,
// which reach the owner's thread queued.
class CGetInfoThread : public QObject, public CThreadWrapper, public CSessionTable {
    Q_OBJECT
public:
    enum RunKind { RunUnit = 0, RunGroup = 1, RunSystemInfo = 2 };

    CGetInfoThread(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent = nullptr);
    ~CGetInfoThread() override;

    // Stop: seen once, by the first check after it is set. Kill: stays set; nothing more
    // reaches the document or the owner.
    void Stop() { m_hStop.store(true); }
    void Kill() { m_hKill.store(true); }

    // Reads the five system objects in one get; returns the make code, 0 when none is
    // recognised, no description was ever read or the run was killed.
    int GetSystemInfo(const QString& host, const QString& community, const QString& timeout,
                      const QString& retries);

    // Current local time: 0 "%a %b %d %I:%M:%S %p %Y", 1 "%m/%d/%Y %H:%M:%S", 2 ".%m.%d.%Y".
    static QString GetTime(int kind);
    // A host text that begins with a letter is looked up: its first address, or "NONE".
    // Any other text comes back unchanged.
    static QString ResolveIP(const QString& host);

    int m_nUnitType = 0;
    int m_bUnreachable = 0;
    int m_bStopped = 0;
    QString m_strStatus;
    QString m_strSysDescr, m_strSysUpTime, m_strSysContact, m_strSysName, m_strSysLocation;

Q_SIGNALS:
    // Identification line of the unit (second status pane).
    void identification(const QString& text);
    // Status text (first status pane, session message log).
    void status(const QString& text);
    // The document's table changed, or the run ended.
    void completion();
    // A successful system read: five (field, value) rows for the system information window.
    void systemInfoRead(const QStringList& fields, const QStringList& values);
    // The thread body has ended (the done event).
    void runEnded();

protected:
    int threadProc() override;

    bool killed() const { return m_hKill.load(); }
    // Consumes a pending stop: true once per press.
    bool stopRequested() { return m_hStop.exchange(false); }
    void sendStatus(const QString& text);

    CHostParams* m_pHostParams;
    CQuorviaDoc* m_pDoc;
    std::atomic<bool> m_hStop{false};
    std::atomic<bool> m_hKill{false};
};
