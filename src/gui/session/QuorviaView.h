#pragma once

#include "run/UnitPoll.h"
#include "session/SessionController.h"
#include "view/SessionView.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <memory>

class CQuorviaDoc;
class CSessionModel;
class CSessionFilterModel;
class QLabel;

// The session list of one session window. It shows what its controller (the document, the
// runs, the refresh and the commands on rows) says, keeps the run clock and answers the view
// commands.
class CQuorviaView : public QTableView {
    Q_OBJECT
    // First of the members: some below stand for parts of it.
    std::unique_ptr<CSessionController> m_pControl;

public:
    // The commands the administrator may lock.
    enum Lock { OptionsLock, HangupLock };

    explicit CQuorviaView(QWidget* parent = nullptr);
    ~CQuorviaView() override;

    CQuorviaDoc& doc() const { return m_pControl->doc(); }
    const CSessionList& list() const { return m_pControl->list(); }
    CSessionController& controller() const { return *m_pControl; }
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
    QString polledTime() const { return m_pControl->polledTime(); }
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
    void setStartSlot(int slot) { m_pControl->setStartSlot(slot); }
    int startSlot() const { return m_pControl->startSlot(); }
    // The refresh's text export (the controller's): whether its name counts up, and the name.
    int& m_bIncLogs;
    QString& m_strTextBaseName;
    // Ticks that came while a run was under way and did nothing.
    int droppedTicks() const { return m_pControl->droppedTicks(); }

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
    bool isActing() const { return m_pControl->isActing(); }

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
    // For the main window: the system information window is wanted, a unit's system
    // information was read for it, or it is to be cleared.
    void systemInfoWanted();
    void systemInfoRead(const QStringList& fields, const QStringList& values);
    void systemInfoClearAsked();
    // A command the administrator may lock (a Lock) is about to run: whoever answers sets
    // unlocked to false when the user may not run it (unanswered, it runs).
    void lockAsked(int lock, bool* unlocked);
    // The options sheet is wanted, for a list of `columns` columns; whoever shows it puts the
    // confirmed column sizing into the document.
    void optionsAsked(int columns);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPane(int pane, const QString& text);
    void connectController();
    void onClockTick();
    void onHeaderClicked(int column);
    // Shows the list the controller has just rebuilt.
    void rebuild(const CRebuildResult& result);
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
    // The selected rows' numbers in the list (not in the filtered view), ascending.
    QList<int> selectedRowNumbers() const;

    CSessionModel* m_pModel;
    CSessionFilterModel* m_pFilter;
    QLabel* m_pPanes[3] = {nullptr, nullptr, nullptr};
    QTimer m_clock;
    bool m_bResetClock = false;
    bool m_bSizing = false;
    qsizetype m_nColumnsBefore = 0;     // the list's columns when a rebuild began
    QMap<QString, int> m_pendingWidths; // column widths sized by the user, not yet written
    bool m_bSyncing = false;
    QSet<QString> m_selectedKeys;
    QString m_currentKey, m_topKey;
};
