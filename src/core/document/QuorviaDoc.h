#pragma once

#include "document/SessionTable.h"
#include "groups/GroupLists.h"
#include "run/UnitPoll.h"
#include "snmp/Snmp.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class QIODevice;

// A unit polled in a group run: its alias and host as the groups file gives them, the
// address it was asked at, and how it was asked.
struct CPolledUnit {
    QString alias, host, address;
    QString community;
    // PortMaster administrator password
    QString password;
    // How it was asked; its community is the one above.
    CSnmpCredentials snmp = CSnmpCredentials();
    // Its NAS-IP-Address and hang-up by Disconnect-Request, as the groups file gives them.
    CRadiusUnit radius = CRadiusUnit();
};

// The data of one session window: the session table of the last collection, the unit or
// group it shows, the groups file as last read, the units polled in the last group run, the
// window's refresh settings and the state of its table walk.
class CQuorviaDoc : public QObject, public CSessionTable, public CGroupLists {
    Q_OBJECT
public:
    explicit CQuorviaDoc(QObject* parent = nullptr);
    ~CQuorviaDoc() override;

    // Held while a run writes the table and the run's fields; readers that look at them while
    // a run goes on take it too.
    std::mutex& tableLock() const { return m_tableLock; }

    // Unit and run fields
    QString m_strHost;
    QString m_strCommunity;
    CSnmpCredentials m_snmp; // how the single unit is asked (its community is the one above)
    QString m_strAlias;
    QString m_strGroupName;
    QString m_strTitle;
    int m_bMulti = 0;
    int m_bAbortGroup = 0;
    int m_bUseStored = 0;
    int m_bLoaded = 0;
    int m_nInitColumns = 0;
    int m_bClearList = 0;
    int m_bTitlePending = 0;
    // What the last run said about units whose tables it could not read whole; emptied with
    // the table. Lists and exports of the table carry it.
    QStringList m_csaIncomplete;
    // Each unit of the last run, in file order, with how its poll went; and when each unit
    // (alias and host) last answered, over every run of this window.
    QList<CUnitPoll> m_unitPolls;
    QHash<QString, QDateTime> m_lastAnswered;

    // Column switches, read from the "Columns" settings when the document is made
    int m_bShowUsername = 1, m_bShowElapsed = 1, m_bShowIdle = 1, m_bShowXmit = 1, m_bShowRecv = 1,
        m_bShowInOctets = 1, m_bShowOutOctets = 1, m_bShowMTU = 1, m_bShowModem = 1,
        m_bShowIpAddress = 1, m_bShowSession = 1, m_bShowService = 1, m_bAutoSize = 1;

    // Units polled in the last group run, in poll order
    QList<CPolledUnit> m_polled;
    // The first polled unit of that alias, or null.
    const CPolledUnit* polledUnit(const QString& alias) const;

    // Refresh settings of the window
    int m_nAutoRefreshSecs = 30;
    QString m_strTextFileName, m_strHtmlFileName, m_strLogFileName;
    int m_bOverwrite = 1, m_bCKHtml = 0, m_bCKText = 0, m_bCKLog = 0, m_bEmailText = 0,
        m_bEmailHTML = 0, m_bAutoHangup = 0, m_nSesLimit = 0, m_bAutoRefresh = 0,
        m_nFileCounter = 1;

    // Fills the group lists from the groups file, emptying them and the polled lists first.
    // 0 when the file cannot be opened or holds a syntax error (the lists keep what was read).
    int ReadMulti();
    static QString CryptPass(const QString& text);

    void ClearDataArrays();
    void FreeDataArrays();

    // Writes (storing) or reads the session file. Returns 1, or 0 with m_strError set: the
    // file is damaged, cut short or not a session file. A failed read keeps what was read.
    int Serialize(QIODevice& file, bool storing);
    // Whole-file helpers: saving goes through an atomic write.
    int SaveFile(const QString& path);
    // Reads the file through a window of its own, never mapped: a file that another program
    // cuts short while it is read gives the error of a file cut short. progress, when given,
    // hears the bytes read so far after each piece.
    int LoadFile(const QString& path, const std::function<void(qint64)>& progress = {});
    QString m_strError;

    // SNMP requests; the table walk uses this document's walk state.
    CSnmpResult SnmpGet(oid_var* items, int count, const QString& agent, const QString& community,
                        int timeout, int retries);
    CSnmpResult SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                        const QString& community, int timeout, int retries);
    CSnmpStep SnmpGetNext(oid_var* items, int count, int mode, const QString& agent,
                          const QString& community, int timeout, int retries);

    // The state of this document's table walk, shared with the worker that walks.
    std::shared_ptr<CSnmpWalk> walkState() const { return m_walk; }

private:
    // Reads a session file from the device's position: a file or a buffer piece by piece, a
    // pipe (or a file that tells no length) whole.
    int readSessionFile(QIODevice& file, const std::function<void(qint64)>& progress);
    std::shared_ptr<CSnmpWalk> m_walk = std::make_shared<CSnmpWalk>();
    mutable std::mutex m_tableLock;
};
