#pragma once

#include "run/UnitPoll.h"
#include "view/SessionView.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class CRunController;
struct CRunOutcome;
class CHangUpCommand;
class QThread;
class CMainFrame;
class CQuorviaDoc;
class CSessionModel;
class CSessionFilterModel;
class QLabel;

// The session list of one session window. It starts and stops the window's collection
// worker, rebuilds the list on every completion, keeps the run clock and answers the view
// commands.
class CQuorviaView : public QTableView {
    Q_OBJECT
public:
    explicit CQuorviaView(CMainFrame* mainFrame, QWidget* parent = nullptr);
    ~CQuorviaView() override;

    CQuorviaDoc& doc() const { return *m_pDoc; }
    const CSessionList& list() const { return m_session.list; }
    CSessionModel* sessionModel() const { return m_pModel; }
    // What the window shows of the list: the rows the filter lets through, in list order.
    CSessionFilterModel* filterModel() const { return m_pFilter; }
    void setFilterText(const QString& text);
    QString filterText() const;
    // The list as shown: every row, or only the filtered ones (exports and printing take it).
    CSessionList shownList() const;
    int shownRowCount() const;
    // The last poll of each unit, as the worker left it, and the units (alias, host) of the
    // window's group in file order.
    QList<CUnitPoll> unitPolls(QList<QPair<QString, QString>>* groupUnits = nullptr) const;
    void setPanes(QLabel* status, QLabel* identification, QLabel* clock);

    // Commands.
    void OnGetinfo();
    int ViewSessionInfo();
    void OnMquor();
    int LaunchMQR();
    void OnSysinfo();
    void OnRefreshview();
    void OnRedraw();
    void OnStop();
    void OnClearsysinfo();
    void OnExportHtml();
    void OnExportText();
    // The options sheet: asks for the administrator password when the sheet is locked, then
    // copies the confirmed values into the host bar and the main window.
    void OnOptions();
    void OnExportPdf();
    // Printing the list as it is shown.
    void OnFilePrint();
    void OnFilePrintPreview();
    // When the list was last polled (the time of the run's ending completion), as the
    // reports write it; empty before the first run.
    QString polledTime() const { return m_strPolled; }
    // Abandons a run without waiting for it (the window is closing).
    void KillSession();

    // A session file was just read into the document: show it as it was saved.
    void OnLoaded();
    void setTitle(const QString& title);
    QString title() const;
    // Refresh off for this window, with its exports, statistics log and automatic hang-up;
    // the main window's status bar says so. False when the refresh was not on.
    bool DisableRefresh();

    // Automatic refresh: the command switches it on (asking what to refresh and with which
    // options) or off. The timer belongs to the window and ends with it.
    void OnSessionEnableautorefresh();
    bool refreshOn() const;
    void SetRefreshTimer();
    void KillRefreshTimer();
    // A tick of the refresh timer: starts a run unless one is under way.
    void TimerProc();
    // The window took a start-up slot: it refreshes that slot's group with the group's options.
    void OnStartNotify();
    void setStartSlot(int slot) { m_nStartSlot = slot; }
    int startSlot() const { return m_nStartSlot; }
    int m_bIncLogs = 0;
    QString m_strTextBaseName;
    // Ticks that came while a run was under way and did nothing.
    int droppedTicks() const { return m_nDroppedTicks; }

    // The model the list is built in (the view may show it through a proxy).
    void setModel(QAbstractItemModel* model) override;

    // A run of the collection worker is under way.
    bool isBusy() const;

    // Acting on the selected rows. Hang-up and e-mail run their requests on a thread of
    // their own; the window stays usable and Stop ends them after the row at hand.
    void OnHangup();
    void OnSessionTelnet();
    void OnPopupEmailthisuser();
    // A hang-up or e-mail command is under way; a refresh or a second command asked for
    // meanwhile is held and started when it ends.
    bool isActing() const { return m_pAction != nullptr; }

    // The selected rows in list order: cells separated by tabs, each row ending in CR LF.
    QString SelectedRowsText() const;
    void CopySelection();

    // The run clock's next text after `shown` ("00:00:00" after an empty text).
    static QString NextClockText(const QString& shown);
    bool clockRunning() const { return m_clock.isActive(); }
    void LaunchStatusBarTimer();
    void KillStatusBarTimer();

    // Builds the columns from the settings, each 75 pixels wide.
    void InitColumns();

Q_SIGNALS:
    void titleChanged(const QString& title);
    // A status text shown in the first pane (the main window logs them).
    void statusShown(const QString& text);
    // For the main window's status bar: the totals line of the last completion.
    void mainStatus(const QString& text);
    // A collection started, and ended (the main window's tray animation follows them).
    void collectionStarted();
    void collectionEnded();
    // The run's body has ended (its last report has been handled).
    void runFinished();
    // A hang-up or e-mail command has ended.
    void actionFinished();
    // The rows shown changed: how many are shown of how many the list has.
    void shownCountChanged(int shown, int total);
    // The list was rebuilt after a completion or a redraw.
    void rebuilt();
    // The refresh of this window went on or off.
    void refreshChanged(bool on);
    // The exports of a refresh run have been written and mailed (problems: what failed).
    void exportsDone(const QStringList& problems);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPane(int pane, const QString& text);
    void startWorker(int kind);
    void onCompletion(bool ending);
    void onRunEnded();
    void onClockTick();
    void onHeaderClicked(int column);
    void rebuild(bool ending);
    // The refresh's exports after a run, their mail on a thread of its own.
    void writeRefreshExports();
    // The operator's place in the list: the sessions selected, the current one and the one
    // at the top, by key, kept while the list follows the table and put back after it.
    void rememberPlace();
    void restorePlace();
    QModelIndex viewIndex(int sourceRow) const;
    int sourceRow(const QModelIndex& viewIndex) const;
    void syncModel();
    void sizeColumns(bool autoSize);
    void writePendingWidths();
    void showSortMark();
    void endAnimation();
    void connectSystemInfo(CRunController* run);
    // Puts a run's message about the groups file before the user (see the definition).
    void tellRunMessage(const QString& text);
    // The selected rows' numbers in the list (not in the filtered view), ascending.
    QList<int> selectedRowNumbers() const;
    // Holds a command until the running hang-up or e-mail has ended; true when held.
    bool holdWhileActing(std::function<void()> command);
    // Runs body on a thread of its own; done follows on this thread.
    void startAction(std::function<void()> body, std::function<void()> done);
    void endAction();
    // Carries a status text or a message from the command's thread to this one; a message
    // waits there until it has been answered.
    void actionStatus(const QString& text);
    void actionMessage(const QString& text, int icon);
    bool actionRootPassword(QString* typed);

    CMainFrame* m_pMainFrame;
    std::unique_ptr<CQuorviaDoc> m_pDoc;
    CSessionView m_session;
    CSessionModel* m_pModel;
    CSessionFilterModel* m_pFilter;
    // The window's runs, and its system information reads.
    CRunController* m_pWorker = nullptr;
    CRunController* m_pInfoWorker = nullptr;
    QLabel* m_pPanes[3] = {nullptr, nullptr, nullptr};
    QTimer m_clock;
    bool m_bResetClock = false;
    bool m_bRedrawOnly = false;
    // The list's status text as the last rebuild made it, and whether the operator stopped the
    // last run; the status pane shows the one marked by the other (listStatus).
    QString m_strListStatus;
    bool m_bRunStopped = false;
    QString listStatus() const;
    bool m_bSizing = false;
    bool m_bAnimating = false;
    QMap<QString, int> m_pendingWidths; // column widths sized by the user, not yet written
    QString m_strPolled;
    QThread* m_pAction = nullptr;
    std::shared_ptr<CHangUpCommand> m_pHangUp;
    std::atomic<bool> m_bClosing{false};
    QList<std::function<void()>> m_held;
    QTimer m_refreshTimer;
    int m_nStartSlot = 0;
    int m_nDroppedTicks = 0;
    bool m_bInTick = false;
    bool m_bSyncing = false;
    QSet<QString> m_selectedKeys;
    QString m_currentKey, m_topKey;
};
