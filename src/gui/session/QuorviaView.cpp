#include "session/QuorviaView.h"

#include "options/Columns.h"
#include "options/OptionSheet.h"
#include "options/Options.h"

#include "dialogs/RefQuery.h"
#include "dialogs/RefreshDialog.h"
#include "dialogs/RootDialog.h"
#include "session/SessionFilterModel.h"
#include "session/SessionModel.h"
#include "session/SystemInformation.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "document/QuorviaDoc.h"
#include "hangup/HangUpCommand.h"
#include "hangup/NotifyMail.h"
#include "hangup/TelnetLaunch.h"
#include "print/ListPrinter.h"
#include "print/ReportTitle.h"
#include "run/GetInfoThread.h"
#include "run/RunController.h"
#include "view/ListSettings.h"
#include "view/RefreshExports.h"
#include "view/RefreshOptions.h"
#include "view/Reports.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>

#include <mutex>

CQuorviaView::CQuorviaView(CMainFrame* mainFrame, QWidget* parent)
    : QTableView(parent), m_pMainFrame(mainFrame), m_pDoc(std::make_unique<CQuorviaDoc>()) {
    m_pModel = new CSessionModel(&m_session.list, this);
    // The filter sits between the list and the window; a source row is always a list row.
    m_pFilter = new CSessionFilterModel(&m_session.list, this);
    m_pFilter->setSourceModel(m_pModel);
    setModel(m_pFilter);
    const auto countChanged = [this] {
        Q_EMIT shownCountChanged(m_pFilter->rowCount(), m_session.list.rowCount());
    };
    connect(m_pFilter, &QAbstractItemModel::modelReset, this, countChanged);
    connect(m_pFilter, &QAbstractItemModel::rowsInserted, this, countChanged);
    connect(m_pFilter, &QAbstractItemModel::rowsRemoved, this, countChanged);
    connect(m_pFilter, &QAbstractItemModel::layoutChanged, this, countChanged);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(16, 16));
    // A selection shows only while the list has the focus, as the lists always did.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Base));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::Text));
    setPalette(pal);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CQuorviaView::onHeaderClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // The user sized a column: it keeps that width next time. A drag is written
                // when the button is let go, not at every step of it.
                if (m_bSizing || column >= m_session.list.headers.size())
                    return;
                m_pendingWidths[m_session.list.headers.at(column)] = width;
                if (QGuiApplication::mouseButtons() == Qt::NoButton)
                    writePendingWidths();
            });
    horizontalHeader()->viewport()->installEventFilter(this);

    m_session.setStatusHandler([this](const QString& text) { setPane(0, text); });
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &CQuorviaView::onClockTick);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CQuorviaView::TimerProc);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_bSyncing)
            rememberPlace();
    });
    InitColumns();
}

CQuorviaView::~CQuorviaView() {
    // The main window may be going too: nothing is reported to it any more.
    blockSignals(true);
    m_refreshTimer.stop();
    m_clock.stop();
    KillSession();
}

void CQuorviaView::setPanes(QLabel* status, QLabel* identification, QLabel* clock) {
    m_pPanes[0] = status;
    m_pPanes[1] = identification;
    m_pPanes[2] = clock;
}

void CQuorviaView::setPane(int pane, const QString& text) {
    QLabel* label = m_pPanes[pane];
    if (!label)
        return;
    // A pane is one line: line breaks in a text (a Cisco description, a two-line message)
    // are shown as blanks.
    QString line = text;
    line.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
    label->setText(line);
    // A narrow window cuts a long text (the units a run could not read) at the pane's edge:
    // pointing at the pane shows it whole.
    label->setToolTip(line);
}

void CQuorviaView::setTitle(const QString& title) {
    m_pDoc->m_strTitle = title;
    Q_EMIT titleChanged(title);
}

QString CQuorviaView::title() const {
    return m_pDoc->m_strTitle;
}

bool CQuorviaView::DisableRefresh() {
    if (!m_pDoc->m_bAutoRefresh)
        return false;
    KillRefreshTimer();
    // File names, mail switches and the interval stay for the next time.
    m_pDoc->m_bCKHtml = 0;
    m_pDoc->m_bCKText = 0;
    m_pDoc->m_bCKLog = 0;
    m_pDoc->m_bAutoHangup = 0;
    m_pDoc->m_nFileCounter = 1;
    Q_EMIT mainStatus(QStringLiteral("Auto-Refresh Disabled For: ") + title());
    return true;
}

bool CQuorviaView::refreshOn() const {
    return m_pDoc->m_bAutoRefresh != 0;
}

void CQuorviaView::OnSessionEnableautorefresh() {
    if (DisableRefresh())
        return;
    const CHostParams::Fields f = HostParams().get();
    CQuorviaDoc& d = *m_pDoc;
    const auto adoptGroup = [&] {
        // The next run is a group run, titled with the group, with the "Alias" column.
        d.m_strGroupName = f.groupName;
        d.m_bTitlePending = 1;
        if (!d.m_bMulti)
            d.m_nInitColumns = 1;
        d.m_bMulti = 1;
    };
    if (f.host.isEmpty() && f.groupName.isEmpty() && d.m_strGroupName.isEmpty()) {
        CMessageBox::show(QStringLiteral("No Refresh Sessions Selected.  Auto-Refresh Aborted."));
        return;
    }
    if (d.m_strGroupName.isEmpty() && !f.groupName.isEmpty()) {
        if (f.host.isEmpty()) {
            adoptGroup();
        } else {
            CRefQuery query(this);
            if (query.exec() != QDialog::Accepted)
                return;
            if (query.choice() == CRefQuery::Group)
                adoptGroup();
        }
    }
    CRefreshDialog dialog(QStringLiteral("Refresh"), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CRefreshOptions o = dialog.options();
    o.ApplyTo(d);
    m_bIncLogs = o.incLogs;
    m_strTextBaseName = d.m_strTextFileName;
    SetRefreshTimer();
}

void CQuorviaView::SetRefreshTimer() {
    m_pDoc->m_bAutoRefresh = 1;
    m_refreshTimer.start(qMax(1, m_pDoc->m_nAutoRefreshSecs) * 1000);
    Q_EMIT refreshChanged(true);
    // The first run does not wait for the first tick.
    if (!isBusy() && !isActing())
        OnRefreshview();
}

void CQuorviaView::KillRefreshTimer() {
    const bool was = m_pDoc->m_bAutoRefresh != 0;
    m_pDoc->m_bAutoRefresh = 0;
    m_refreshTimer.stop();
    KillStatusBarTimer();
    if (was)
        Q_EMIT refreshChanged(false);
}

void CQuorviaView::TimerProc() {
    // A run still going (or a hang-up under way) takes this tick; the next one tries again.
    if (!m_pDoc->m_bAutoRefresh)
        return;
    // A tick that finds the last one still asking the user something (a host that does not
    // resolve) waits too: its boxes would pile up otherwise.
    if (isBusy() || isActing() || m_bInTick) {
        ++m_nDroppedTicks;
        return;
    }
    m_bInTick = true;
    const QPointer<CQuorviaView> self(this);
    OnRefreshview();
    if (self)
        m_bInTick = false;
}

void CQuorviaView::OnStartNotify() {
    if (m_nStartSlot <= 0)
        return;
    const QString group =
        GetProfileString(QStringLiteral("Startup"), QString::number(m_nStartSlot - 1));
    if (group.isEmpty())
        return;
    const CRefreshOptions o = CRefreshOptions::Read(group);
    CQuorviaDoc& d = *m_pDoc;
    o.ApplyTo(d);
    m_bIncLogs = o.incLogs;
    m_strTextBaseName = d.m_strTextFileName;
    if (!d.m_bMulti)
        d.m_nInitColumns = 1;
    d.m_bMulti = 1;
    d.m_strGroupName = group;
    d.m_bTitlePending = 1;
    SetRefreshTimer();
}

void CQuorviaView::InitColumns() {
    m_pModel->beginRebuild();
    m_session.list.InitColumns();
    m_pModel->endRebuild();
    m_bSizing = true;
    for (int c = 0; c < m_session.list.headers.size(); ++c)
        setColumnWidth(c, 75);
    m_bSizing = false;
}

bool CQuorviaView::isBusy() const {
    return m_pWorker && m_pWorker->isBusy();
}

void CQuorviaView::connectSystemInfo(CRunController* run) {
    connect(run, &CRunController::systemInfoRead, this,
            [this](const QStringList& fields, const QStringList& values) {
                if (m_pMainFrame)
                    m_pMainFrame->AddSystemInfo(fields, values);
            });
}

void CQuorviaView::startWorker(int kind) {
    if (!m_pWorker) {
        m_pWorker = new CRunController(&HostParams(), m_pDoc.get(), this);
        connect(m_pWorker, &CRunController::status, this, [this](const QString& text) {
            setPane(0, text);
            Q_EMIT statusShown(text);
        });
        connect(m_pWorker, &CRunController::identification, this,
                [this](const QString& text) { setPane(1, text); });
        connect(m_pWorker, &CRunController::completion, this, &CQuorviaView::onCompletion);
        connect(m_pWorker, &CRunController::stopStatusTimer, this,
                &CQuorviaView::KillStatusBarTimer);
        connect(m_pWorker, &CRunController::finished, this, &CQuorviaView::onRunEnded);
        // What the run could not ask from its own thread is shown here, once it has ended.
        connect(m_pWorker, &CRunController::finished, this, [this](const CRunOutcome& outcome) {
            // The list was rebuilt before the run told how it ended.
            m_bRunStopped = outcome.end == CRunOutcome::End::Stopped;
            if (m_bRunStopped)
                setPane(0, listStatus());
            // A unit that did not answer, or whose make is not read, has no identification
            // line: the line of the unit polled before it would be taken for its own.
            if (outcome.kind == CGetInfoThread::RunUnit && !outcome.problems().isEmpty())
                setPane(1, QString());
            if (!outcome.message.isEmpty())
                tellRunMessage(outcome.message);
        });
        connectSystemInfo(m_pWorker);
    }
    m_bRunStopped = false;
    m_pWorker->start(kind);
}

// The groups file's syntax message comes from every run that reads the file. It is shown in a
// box once for the file as it is: the refreshes of a start-up window (of every window) that
// read the same broken file again say it in their status line only, and a box never stacks
// on one still up. A changed file is told anew.
void CQuorviaView::tellRunMessage(const QString& text) {
    static bool showing = false;
    static QString told;
    const QFileInfo file(ConfigFilePath());
    const QString key = text + '\n' + file.absoluteFilePath() + '\n' +
                        QString::number(file.size()) + '\n' +
                        QString::number(file.lastModified().toMSecsSinceEpoch());
    setPane(0, text);
    if (showing || key == told)
        return;
    told = key;
    showing = true;
    CMessageBox::show(text, CMessageBox::Exclamation);
    showing = false;
}

void CQuorviaView::OnGetinfo() {
    const CHostParams::Fields f = HostParams().get();
    if (!m_pDoc->m_bAutoRefresh && !f.host.isEmpty() && !f.community.isEmpty())
        ViewSessionInfo();
    if (f.host.isEmpty() || f.community.isEmpty())
        CMessageBox::show(
            QStringLiteral("You must first enter a hostname and SNMP community into the "
                           "corresponding fields on the HostBar.  Consult the Quorvia "
                           "documentation for more information."),
            CMessageBox::Stop);
}

int CQuorviaView::ViewSessionInfo() {
    if (isBusy() || holdWhileActing([this] { ViewSessionInfo(); }))
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int resolved = CSessionView::ResolveAddress(HostParams());
    QApplication::restoreOverrideCursor();
    if (!resolved)
        return 0;
    m_bAnimating = true;
    Q_EMIT collectionStarted();
    if (m_pDoc->m_bMulti)
        m_pDoc->m_nInitColumns = 2;
    m_pDoc->m_bMulti = 0;
    m_pDoc->m_bClearList = 1;
    if (!m_pDoc->m_bUseStored)
        setTitle(HostParams().get().host);
    m_pDoc->ClearDataArrays();
    startWorker(CGetInfoThread::RunUnit);
    LaunchStatusBarTimer();
    return 1;
}

void CQuorviaView::OnMquor() {
    if (!m_pDoc->m_bAutoRefresh)
        LaunchMQR();
}

int CQuorviaView::LaunchMQR() {
    if (isBusy() || holdWhileActing([this] { LaunchMQR(); }))
        return 0;
    m_bAnimating = true;
    Q_EMIT collectionStarted();
    if (!m_pDoc->m_bUseStored)
        setTitle(HostParams().get().groupName);
    if (m_pDoc->m_bTitlePending) {
        setTitle(m_pDoc->m_strGroupName);
        m_pDoc->m_bTitlePending = 0;
    }
    if (!m_pDoc->m_bMulti)
        m_pDoc->m_nInitColumns = 1;
    m_pDoc->m_bMulti = 1;
    m_pDoc->m_bClearList = 1;
    startWorker(CGetInfoThread::RunGroup);
    LaunchStatusBarTimer();
    return 1;
}

void CQuorviaView::OnSysinfo() {
    if (m_pMainFrame)
        m_pMainFrame->LaunchInfoWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int resolved = CSessionView::ResolveAddress(HostParams());
    QApplication::restoreOverrideCursor();
    if (!resolved)
        return;
    if (!m_pInfoWorker) {
        m_pInfoWorker = new CRunController(&HostParams(), m_pDoc.get(), this);
        connect(m_pInfoWorker, &CRunController::status, this, [this](const QString& text) {
            setPane(0, text);
            Q_EMIT statusShown(text);
        });
        connectSystemInfo(m_pInfoWorker);
    }
    // A read still going is given up for the new one.
    m_pInfoWorker->kill();
    m_pInfoWorker->start(CGetInfoThread::RunSystemInfo);
}

void CQuorviaView::OnRefreshview() {
    m_pDoc->m_bUseStored = 1;
    if (m_pDoc->m_bMulti) {
        LaunchMQR();
        return;
    }
    if (m_pDoc->m_strHost.isEmpty())
        setTitle(HostParams().get().host);
    ViewSessionInfo();
}

void CQuorviaView::OnRedraw() {
    if (holdWhileActing([this] { OnRedraw(); }))
        return;
    m_bRedrawOnly = true;
    rebuild(false);
}

void CQuorviaView::OnStop() {
    if (m_pWorker && m_pWorker->isRunning())
        m_pWorker->stop();
    if (m_pHangUp)
        m_pHangUp->stop = true;
}

void CQuorviaView::KillSession() {
    KillRefreshTimer();
    endAnimation();
    if (m_pAction) {
        // The window goes: no more messages; the command ends after its current request,
        // and whatever it is waiting on here is let through.
        m_bClosing = true;
        if (m_pHangUp)
            m_pHangUp->stop = true;
        disconnect(m_pAction, nullptr, this, nullptr);
        while (!m_pAction->wait(20))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        delete m_pAction;
        m_pAction = nullptr;
        m_pHangUp.reset();
        m_held.clear();
        QApplication::restoreOverrideCursor();
    }
    if (m_pWorker) {
        disconnect(m_pWorker, nullptr, this, nullptr);
        m_pWorker->kill();
        delete m_pWorker;
        m_pWorker = nullptr;
    }
    if (m_pInfoWorker) {
        disconnect(m_pInfoWorker, nullptr, this, nullptr);
        m_pInfoWorker->kill();
        delete m_pInfoWorker;
        m_pInfoWorker = nullptr;
    }
}

void CQuorviaView::OnClearsysinfo() {
    if (m_pMainFrame && m_pMainFrame->systemInformation())
        m_pMainFrame->systemInformation()->Clear();
}

void CQuorviaView::OnLoaded() {
    if (!m_pDoc->m_bLoaded)
        return;
    if (m_pDoc->m_bMulti)
        m_pDoc->m_nInitColumns = 1;
    m_pDoc->m_bUseStored = 0;
    OnRedraw();
    m_pDoc->m_bLoaded = 0;
}

void CQuorviaView::onCompletion(bool ending) {
    rebuild(ending);
}

void CQuorviaView::onRunEnded() {
    // A report left over from a run ended just before the next one began: that run is the
    // window's now, and neither its thread nor its tray animation may be ended here.
    if (isBusy())
        return;
    endAnimation();
    Q_EMIT runFinished();
}

void CQuorviaView::endAnimation() {
    if (m_bAnimating) {
        m_bAnimating = false;
        Q_EMIT collectionEnded();
    }
}

void CQuorviaView::rebuild(bool ending) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    const qsizetype columnsBefore = m_session.list.headers.size();
    CRebuildResult result;
    QStringList unread;
    {
        std::unique_lock<std::mutex> lock;
        if (m_pWorker)
            lock = std::unique_lock(m_pWorker->tableLock());
        result = m_session.Rebuild(*m_pDoc, HostParams().get().list);
        for (const CUnitPoll& poll : std::as_const(m_pDoc->m_unitPolls)) {
            const QString line = UnitProblemText(poll);
            if (!line.isEmpty())
                unread << line;
        }
    }
    // Units that gave no sessions are named where "Complete" would stand, so an empty or
    // short list is never taken for nobody being on line.
    if (!unread.isEmpty()) {
        const QString complete = QStringLiteral("Complete");
        const QString rest = result.windowStatus.startsWith(complete + QStringLiteral(" - "))
                                 ? result.windowStatus.mid(complete.size())
                                 : QStringLiteral("; ") + result.windowStatus;
        result.windowStatus = unread.join(QStringLiteral("; ")) + rest;
    }
    // The list follows the table in place, so the operator keeps the rows he is working on.
    syncModel();
    // A group view's "Alias" column comes in 75 pixels wide, as every column does.
    if (m_session.list.headers.size() > columnsBefore) {
        m_bSizing = true;
        setColumnWidth(int(m_session.list.headers.size()) - 1, 75);
        m_bSizing = false;
    }
    if (result.sizeColumns)
        sizeColumns(m_pDoc->m_bAutoSize);
    showSortMark();
    m_strListStatus = result.windowStatus;
    setPane(0, listStatus());
    Q_EMIT mainStatus(result.mainStatus);
    setUpdatesEnabled(true);

    // Exports run once per run, on the completion that ends it, never for a redraw.
    if (ending && !m_bRedrawOnly) {
        m_strPolled = CGetInfoThread::GetTime(0);
        writeRefreshExports();
        endAnimation();
    }
    QApplication::restoreOverrideCursor();
    m_bRedrawOnly = false;
    viewport()->update();
    Q_EMIT rebuilt();
}

// A list the operator stopped short says so where "Complete" would stand.
QString CQuorviaView::listStatus() const {
    if (!m_bRunStopped)
        return m_strListStatus;
    const QString complete = QStringLiteral("Complete - ");
    if (m_strListStatus.startsWith(complete))
        return QStringLiteral("Stopped! - ") + m_strListStatus.mid(complete.size());
    return QStringLiteral("Stopped!; ") + m_strListStatus;
}

void CQuorviaView::writeRefreshExports() {
    CQuorviaDoc& d = *m_pDoc;
    if (!d.m_bCKHtml && !d.m_bCKText)
        return;
    const CRefreshExports written =
        CRefreshExports::Write(m_session.list, d, m_strTextBaseName, m_bIncLogs);
    // Unattended: a file that cannot be written is told in the status line and the session
    // log, never in a box that would wait for somebody at every tick.
    for (const QString& problem : written.problems) {
        setPane(0, problem);
        Q_EMIT statusShown(problem);
    }
    const bool mailHtml = d.m_bEmailHTML && !written.htmlFile.isEmpty();
    const bool mailText = d.m_bEmailText && !written.textFile.isEmpty();
    if (!mailHtml && !mailText) {
        Q_EMIT exportsDone(written.problems);
        return;
    }
    // The mail server may take its time: the window goes on meanwhile, and a window closed
    // before the mail is out no longer hears of it.
    const QString subject = title();
    QPointer<CQuorviaView> self(this);
    QThread* mail = QThread::create([written, mailHtml, mailText, subject, self] {
        const QStringList failed = written.Mail(mailHtml, mailText, subject);
        QMetaObject::invokeMethod(qApp, [self, failed, written] {
            if (!self)
                return;
            for (const QString& p : failed) {
                self->setPane(0, p);
                Q_EMIT self->statusShown(p);
            }
            Q_EMIT self->exportsDone(written.problems + failed);
        });
    });
    connect(mail, &QThread::finished, mail, &QObject::deleteLater);
    mail->start();
}

void CQuorviaView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (!selectionModel())
        return;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_bSyncing)
            rememberPlace();
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_bSyncing)
            rememberPlace();
    });
}

int CQuorviaView::sourceRow(const QModelIndex& index) const {
    QModelIndex i = index;
    while (i.isValid() && i.model() != m_pModel) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(i.model());
        if (!proxy)
            return -1;
        i = proxy->mapToSource(i);
    }
    return i.isValid() ? i.row() : -1;
}

QModelIndex CQuorviaView::viewIndex(int row) const {
    // The chain of proxies from the model shown down to ours, then mapped back up.
    QList<const QAbstractProxyModel*> chain;
    for (const QAbstractItemModel* m = model(); m && m != m_pModel;) {
        const auto* proxy = qobject_cast<const QAbstractProxyModel*>(m);
        if (!proxy)
            return {};
        chain.prepend(proxy);
        m = proxy->sourceModel();
    }
    QModelIndex i = m_pModel->index(row, 0);
    for (const QAbstractProxyModel* proxy : chain)
        i = proxy->mapFromSource(i);
    return i;
}

void CQuorviaView::rememberPlace() {
    m_selectedKeys.clear();
    for (const QModelIndex& index : selectionModel()->selectedRows())
        m_selectedKeys.insert(m_pModel->rowKey(sourceRow(index)));
    m_currentKey = m_pModel->rowKey(sourceRow(currentIndex()));
    m_topKey = m_pModel->rowKey(sourceRow(indexAt(QPoint(0, 0))));
}

void CQuorviaView::restorePlace() {
    if (!model() || model()->rowCount() == 0)
        return;
    // The view lays itself out now, so that its scroll range fits the rows it has.
    executeDelayedItemsLayout();
    QItemSelection selection;
    QModelIndex current, top;
    const int lastColumn = model()->columnCount() - 1;
    for (int r = 0; r < m_pModel->rowCount(); ++r) {
        const QString key = m_pModel->rowKey(r);
        const bool selected = m_selectedKeys.contains(key);
        if (!selected && key != m_currentKey && key != m_topKey)
            continue;
        const QModelIndex index = viewIndex(r);
        if (!index.isValid())
            continue; // not shown (filtered out)
        if (selected && lastColumn >= 0)
            selection.select(index, index.sibling(index.row(), lastColumn));
        if (key == m_currentKey)
            current = index;
        if (key == m_topKey)
            top = index;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (top.isValid())
        scrollTo(top, QAbstractItemView::PositionAtTop);
}

void CQuorviaView::syncModel() {
    m_bSyncing = true;
    m_pModel->sync();
    restorePlace();
    m_bSyncing = false;
}

void CQuorviaView::writePendingWidths() {
    for (auto it = m_pendingWidths.cbegin(); it != m_pendingWidths.cend(); ++it)
        WriteProfileInt(QStringLiteral("Columns"), it.key() + QStringLiteral("Size"), it.value());
    m_pendingWidths.clear();
}

bool CQuorviaView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, &CQuorviaView::writePendingWidths);
    return QTableView::eventFilter(watched, event);
}

void CQuorviaView::sizeColumns(bool autoSize) {
    m_bSizing = true;
    const int columns = int(m_session.list.headers.size());
    if (autoSize) {
        for (int c = 0; c < columns; ++c) {
            resizeColumnToContents(c);
            setColumnWidth(c, qMax(75, columnWidth(c)));
        }
    } else {
        const std::vector<int> widths = ReadColumnWidths(m_session.list.headers);
        for (int c = 0; c < columns && c < int(widths.size()); ++c)
            setColumnWidth(c, widths[size_t(c)]);
    }
    m_bSizing = false;
}

void CQuorviaView::showSortMark() {
    const CSessionList& l = m_session.list;
    horizontalHeader()->setSortIndicatorShown(l.sortMarkColumn >= 0);
    if (l.sortMarkColumn >= 0)
        horizontalHeader()->setSortIndicator(
            l.sortMarkColumn, l.sortMarkDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CQuorviaView::onHeaderClicked(int column) {
    // The running command removes rows by their place in the list: no sorting meanwhile.
    if (isActing())
        return;
    m_session.list.OnColumnclick(column);
    syncModel();
    showSortMark();
}

QString CQuorviaView::SelectedRowsText() const {
    const QList<int> rows = selectedRowNumbers();
    QString text;
    const int columns = int(m_session.list.headers.size());
    for (int row : rows) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << m_session.list.cell(row, c);
        text += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return text;
}

void CQuorviaView::setFilterText(const QString& text) {
    // Rows selected before the keystroke stay selected while they are shown.
    const QList<int> selected = selectedRowNumbers();
    const int current =
        currentIndex().isValid() ? m_pFilter->mapToSource(currentIndex()).row() : -1;
    m_pFilter->setFilterText(text);
    const int lastColumn = m_pFilter->columnCount() - 1;
    QItemSelection keep;
    int first = -1, last = -1;
    const auto flush = [&] {
        if (first >= 0)
            keep.select(m_pFilter->index(first, 0), m_pFilter->index(last, lastColumn));
    };
    for (int row : selected) {
        const int shown = m_pFilter->mapFromSource(m_pModel->index(row, 0)).row();
        if (shown < 0)
            continue;
        if (shown == last + 1 && first >= 0) {
            last = shown;
            continue;
        }
        flush();
        first = last = shown;
    }
    flush();
    if (current >= 0) {
        const QModelIndex shown = m_pFilter->mapFromSource(m_pModel->index(current, 0));
        if (shown.isValid())
            selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
    }
    if (!keep.isEmpty())
        selectionModel()->select(keep, QItemSelectionModel::Select);
    Q_EMIT shownCountChanged(m_pFilter->rowCount(), m_session.list.rowCount());
}

QString CQuorviaView::filterText() const {
    return m_pFilter->filterText();
}

int CQuorviaView::shownRowCount() const {
    return m_pFilter->rowCount();
}

CSessionList CQuorviaView::shownList() const {
    if (!m_pFilter->isFiltering())
        return m_session.list;
    CSessionList shown = m_session.list;
    shown.rows.clear();
    const int rows = m_pFilter->rowCount();
    shown.rows.reserve(rows);
    for (int r = 0; r < rows; ++r)
        shown.rows.append(
            m_session.list.rows.at(m_pFilter->mapToSource(m_pFilter->index(r, 0)).row()));
    return shown;
}

QList<CUnitPoll> CQuorviaView::unitPolls(QList<QPair<QString, QString>>* groupUnits) const {
    std::unique_lock<std::mutex> lock;
    if (m_pWorker)
        lock = std::unique_lock(m_pWorker->tableLock());
    const CQuorviaDoc& d = *m_pDoc;
    if (groupUnits) {
        groupUnits->clear();
        if (d.m_bMulti) {
            for (qsizetype u = 0; u < d.m_csaUnitGroup.size(); ++u) {
                if (d.m_csaUnitGroup.at(u) == d.m_strGroupName)
                    groupUnits->append({d.m_csaUnitAlias.value(u), d.m_csaUnitHost.value(u)});
            }
        }
    }
    return d.m_unitPolls;
}

void CQuorviaView::CopySelection() {
    const QString text = SelectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void CQuorviaView::keyPressEvent(QKeyEvent* event) {
    // The Control key alone copies the selected rows; so Ctrl+C does too.
    if (event->key() == Qt::Key_Control || event->matches(QKeySequence::Copy)) {
        CopySelection();
        if (event->key() != Qt::Key_Control)
            return;
    }
    QTableView::keyPressEvent(event);
}

void CQuorviaView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Hang-up"), this, &CQuorviaView::OnHangup);
    menu.addAction(QStringLiteral("&Telnet"), this, &CQuorviaView::OnSessionTelnet);
    menu.addAction(QStringLiteral("E-mai&l This User"), this, &CQuorviaView::OnPopupEmailthisuser);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&View\tCtrl+G"), this, &CQuorviaView::OnGetinfo);
    menu.addAction(QStringLiteral("&ZivavUzoz\tCtrl+M"), this, &CQuorviaView::OnMquor);
    menu.addAction(QStringLiteral("&System Information\tCtrl+I"), this, &CQuorviaView::OnSysinfo);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Refresh\tF5"), this, &CQuorviaView::OnRefreshview);
    menu.addAction(QStringLiteral("Re&draw View..."), this, &CQuorviaView::OnRedraw);
    menu.addAction(QStringLiteral("Stop/Halt\tESC"), this, &CQuorviaView::OnStop);
    menu.addSeparator();
    QMenu* exportMenu = menu.addMenu(QStringLiteral("Export"));
    exportMenu->addAction(QStringLiteral("To &Html..."), this, &CQuorviaView::OnExportHtml);
    exportMenu->addAction(QStringLiteral("To &Text File..."), this, &CQuorviaView::OnExportText);
    exportMenu->addAction(QStringLiteral("To &PDF..."), this, &CQuorviaView::OnExportPdf);
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Options..."), this, &CQuorviaView::OnOptions);
    menu.exec(event->globalPos());
}

QString CQuorviaView::NextClockText(const QString& shown) {
    int h = 0, m = 0, s = 0;
    if (!shown.isEmpty()) {
        h = shown.mid(0, 2).toInt();
        m = shown.mid(3, 2).toInt();
        s = shown.mid(6, 2).toInt();
    }
    if (++s >= 60) {
        s = 0;
        if (++m >= 60) {
            m = 0;
            if (++h >= 100)
                h = m = s = 0;
        }
    }
    auto two = [](int n) {
        return (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n);
    };
    return two(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

void CQuorviaView::LaunchStatusBarTimer() {
    m_clock.stop();
    m_bResetClock = true;
    m_clock.start();
}

void CQuorviaView::KillStatusBarTimer() {
    m_clock.stop();
}

void CQuorviaView::onClockTick() {
    if (!m_pPanes[2])
        return;
    QString shown = m_pPanes[2]->text();
    if (shown.isEmpty() || m_bResetClock) {
        m_bResetClock = false;
        shown = QStringLiteral("00:00:00");
    }
    m_pPanes[2]->setText(NextClockText(shown));
}

void CQuorviaView::OnExportHtml() {
    if (m_session.list.rows.isEmpty()) {
        CMessageBox::show(QStringLiteral("No Stats!  Click the 'View Session Information' "
                                         "option to gather information."),
                          CMessageBox::Information);
        return;
    }
    const QString file = CMainFrame::askFileName(this, QStringLiteral("To Html"),
                                                 QStringLiteral("HTML Files (*.htm *.html)"));
    if (!file.isEmpty())
        DumpHtml(shownList(), file,
                 m_pFilter->isFiltering() ? shownRowCount() : m_pDoc->rowCount());
}

void CQuorviaView::OnExportText() {
    if (m_session.list.rows.isEmpty()) {
        CMessageBox::show(QStringLiteral("No Stats!  Click the 'View Session Information' "
                                         "option to gather information."),
                          CMessageBox::Information);
        return;
    }
    const QString file = CMainFrame::askFileName(this, QStringLiteral("To Text File"),
                                                 QStringLiteral("Text Files (*.txt *.log)"));
    if (!file.isEmpty())
        CreateReport(shownList(), file, 1);
}

void CQuorviaView::OnOptions() {
    if (!m_pMainFrame->CheckLock(m_pMainFrame->hostBar()->m_bOptions, this))
        return;
    COptionSheet sheet(m_pMainFrame, model()->columnCount(), m_pMainFrame);
    if (sheet.exec() != QDialog::Accepted)
        return;
    const CColumns* columns = sheet.page<CColumns>();
    m_pDoc->m_bAutoSize = columns->wasShown() ? columns->autoSize() : Value(Setting::AutoSize);
    sheet.page<COptions>()->CopyBack();
    m_pMainFrame->hostBar()->UpdateControls();
}

void CQuorviaView::OnExportPdf() {
    if (m_session.list.rows.isEmpty()) {
        CMessageBox::show(QStringLiteral("No Stats!  Click the 'View Session Information' "
                                         "option to gather information."),
                          CMessageBox::Information);
        return;
    }
    QString file = CMainFrame::askFileName(this, QStringLiteral("To PDF"),
                                           QStringLiteral("PDF Files (*.pdf)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    // A saved session carries no time of its own: the file's is the nearest to its poll.
    QString polled = m_strPolled;
    QString path;
    for (QWidget* w = parentWidget(); w && path.isEmpty(); w = w->parentWidget())
        path = w->property("path").toString();
    if (polled.isEmpty() && !path.isEmpty())
        polled = RecordedText(QFileInfo(path).lastModified().toSecsSinceEpoch());
    if (polled.isEmpty())
        polled = CGetInfoThread::GetTime(0);
    CListPrinter::ExportPdf(
        shownList(), file,
        ReportTitleLine(title(), polled,
                        m_pFilter->isFiltering() ? shownRowCount() : m_pDoc->rowCount()));
}

void CQuorviaView::OnFilePrint() {
    CListPrinter::OnFilePrint(this, shownList());
}

void CQuorviaView::OnFilePrintPreview() {
    CListPrinter::OnFilePrintPreview(this, shownList());
}

QList<int> CQuorviaView::selectedRowNumbers() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << m_pFilter->mapToSource(index).row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CQuorviaView::holdWhileActing(std::function<void()> command) {
    if (!isActing())
        return false;
    m_held.append(std::move(command));
    return true;
}

void CQuorviaView::startAction(std::function<void()> body, std::function<void()> done) {
    // The window stays usable, so the cursor shows work in the background, not a wait.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_pAction = QThread::create(std::move(body));
    connect(m_pAction, &QThread::finished, this, [this, done] {
        done();
        endAction();
    });
    m_pAction->start();
}

void CQuorviaView::endAction() {
    m_pAction->wait();
    delete m_pAction;
    m_pAction = nullptr;
    m_pHangUp.reset();
    QApplication::restoreOverrideCursor();
    Q_EMIT actionFinished();
    // What was asked for meanwhile, in the order it was asked; a second command held here
    // holds the ones after it again.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& command : held) {
        if (!holdWhileActing(command))
            command();
    }
}

void CQuorviaView::actionStatus(const QString& text) {
    if (m_bClosing)
        return;
    setPane(0, text);
    Q_EMIT statusShown(text);
}

void CQuorviaView::actionMessage(const QString& text, int icon) {
    if (!m_bClosing)
        CMessageBox::show(text, icon);
}

bool CQuorviaView::actionRootPassword(QString* typed) {
    return !m_bClosing && CRootDialog::Ask(this, typed);
}

static const char kNoStats[] =
    "No Stats!  Run a 'View Session' or 'View ZivavUzoz Session' to gather statistics.";

void CQuorviaView::OnHangup() {
    if (holdWhileActing([this] { OnHangup(); }))
        return;
    if (isBusy()) {
        // The list is about to be rebuilt: the command takes the rows selected after that.
        connect(this, &CQuorviaView::runFinished, this, &CQuorviaView::OnHangup,
                Qt::SingleShotConnection);
        setPane(0, QStringLiteral("Hang-up waits for the refresh to end . . ."));
        return;
    }
    if (m_session.list.rows.isEmpty()) {
        CMessageBox::show(QString::fromLatin1(kNoStats), CMessageBox::Information);
        return;
    }
    if (m_pMainFrame && !m_pMainFrame->CheckLock(m_pMainFrame->hostBar()->m_bHangup, this))
        return;
    const QList<int> selected = selectedRowNumbers();
    if (selected.isEmpty())
        return;

    auto cmd = std::make_shared<CHangUpCommand>();
    cmd->headers = m_session.list.headers;
    for (int r : selected)
        cmd->rows.append({r, m_session.list.rows.at(r).cells});
    cmd->multi = m_pDoc->m_bMulti != 0;
    cmd->host = m_pDoc->m_strHost;
    cmd->community = m_pDoc->m_strCommunity;
    cmd->snmp = m_pDoc->m_snmp;
    const CQuorviaDoc& d = *m_pDoc;
    for (qsizetype u = 0; u < d.m_csaPolledAlias.size(); ++u)
        cmd->units.append({d.m_csaPolledAlias.at(u), d.m_csaPolledAddress.value(u),
                           d.m_csaPolledCommunity.value(u), d.m_csaPolledPassword.value(u),
                           d.m_polledSnmp.value(u)});
    const CHostParams::Fields f = HostParams().get();
    cmd->timeoutMs = DecimalTextToInt(f.timeout);
    cmd->retries = DecimalTextToInt(f.retries);
    // The command's thread waits on this one for a message's answer or the !root prompt;
    // status texts go ahead without waiting, in order with the messages.
    cmd->message = [this](const QString& text, int icon) {
        QMetaObject::invokeMethod(
            this, [this, text, icon] { actionMessage(text, icon); }, Qt::BlockingQueuedConnection);
    };
    cmd->status = [this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { actionStatus(text); }, Qt::QueuedConnection);
    };
    cmd->askRootPassword = [this](QString* typed) {
        bool ok = false;
        QMetaObject::invokeMethod(
            this, [this, typed, &ok] { ok = actionRootPassword(typed); },
            Qt::BlockingQueuedConnection);
        return ok;
    };
    m_pHangUp = cmd;
    auto done = std::make_shared<QList<int>>();
    startAction([cmd, done] { *done = cmd->Run(); },
                [this, done] {
                    // The session table is left alone: the next refresh brings it back in
                    // line with the list.
                    if (done->isEmpty())
                        return;
                    CHangUpCommand::RemoveRows(*done, m_session.list.rows);
                    syncModel();
                });
}

void CQuorviaView::OnSessionTelnet() {
    if (m_session.list.rows.isEmpty()) {
        CMessageBox::show(QString::fromLatin1(kNoStats), CMessageBox::Information);
        return;
    }
    const QList<int> selected = selectedRowNumbers();
    if (selected.isEmpty())
        return;
    int aliasColumn = m_session.list.column(QStringLiteral("Alias"));
    if (aliasColumn < 0)
        aliasColumn = 0;
    QStringList aliases;
    for (int r : selected)
        aliases << m_session.list.cell(r, aliasColumn);
    QList<CTelnetUnit> units;
    const CQuorviaDoc& d = *m_pDoc;
    for (qsizetype u = 0; u < d.m_csaPolledAlias.size(); ++u)
        units.append({d.m_csaPolledAlias.at(u), d.m_csaPolledAddress.value(u),
                      d.m_csaPolledPassword.value(u)});
    QStringList unknown;
    const QList<CTelnetLaunch> launches =
        TelnetLaunches(Value(Setting::TelCMD), Value(Setting::TelPort), m_pDoc->m_bMulti != 0,
                       m_pDoc->m_strHost, aliases, units, &unknown);
    QStringList problems;
    for (const QString& alias : unknown)
        problems << QStringLiteral("No unit of this group is named \"%1\"").arg(alias);
    for (const CTelnetLaunch& l : launches) {
        // Started directly: no shell ever sees the host or alias texts.
        QProcess process;
        process.setProgram(l.program);
        process.setArguments(l.arguments);
        if (l.program.isEmpty() || !process.startDetached())
            problems << QStringLiteral("Unable to start %1: %2")
                            .arg(l.program.isEmpty() ? QStringLiteral("telnet") : l.program,
                                 l.program.isEmpty() ? QStringLiteral("no program named")
                                                     : process.errorString());
    }
    if (!problems.isEmpty())
        actionStatus(problems.join(QStringLiteral("; ")));
}

void CQuorviaView::OnPopupEmailthisuser() {
    if (holdWhileActing([this] { OnPopupEmailthisuser(); }))
        return;
    if (!MailConfigured()) {
        CMessageBox::show(QStringLiteral("You must configure the Quorvia mail settings before "
                                         "selecting any e-mail options."),
                          CMessageBox::Stop);
        return;
    }
    if (m_session.list.rows.isEmpty()) {
        CMessageBox::show(QString::fromLatin1(kNoStats), CMessageBox::Information);
        return;
    }
    const int userColumn = m_session.list.column(QStringLiteral("Username"));
    if (userColumn < 0) {
        CMessageBox::show(QStringLiteral("Username column must be present to use this feature."));
        return;
    }
    const QString file =
        CMainFrame::askOpenFileName(this, QStringLiteral("Select file to E-Mail: "));
    if (file.isEmpty())
        return;
    QStringList users;
    for (int r : selectedRowNumbers())
        users << m_session.list.cell(r, userColumn);
    auto connected = std::make_shared<int>(0);
    auto notSent = std::make_shared<QStringList>();
    const auto status = [this](const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { actionStatus(text); }, Qt::QueuedConnection);
    };
    startAction(
        [users, file, status, connected, notSent] {
            *connected = EmailFileToUsers(users, file, status, 500, notSent.get());
        },
        [this, connected, notSent] {
            if (!*connected)
                CMessageBox::show(QStringLiteral("Unable to connect to Mail server."));
            else if (!notSent->isEmpty())
                CMessageBox::show(QStringLiteral("The file could not be delivered to: ") +
                                  notSent->join(QStringLiteral(", ")));
        });
}
