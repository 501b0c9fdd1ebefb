/*
 * Shows one session list in a table and turns the user's commands into calls on the
 * CSessionController it owns. Data go from the controller's list through CSessionModel and the
 * filter model to the view, so row numbers must be mapped between what is shown and the list
 * before they are used. Results come back as signals: listChanging freezes the window, rebuild
 * brings the model, columns and panes up to date, and listRebuilt ends the wait. Selection,
 * current row and scroll position are kept as row keys, which lets them survive a refresh or a
 * sort. m_bSyncing and m_bSizing mark changes made by the code, so they are not taken for the
 * user's.
 */
#include "session/QuorviaView.h"

#include "app/LocalTime.h"
#include "dialogs/RefQuery.h"
#include "dialogs/RefreshDialog.h"
#include "dialogs/RootDialog.h"
#include "session/SessionFilterModel.h"
#include "session/SessionModel.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "document/QuorviaDoc.h"
#include "hangup/NotifyMail.h"
#include "hangup/TelnetLaunch.h"
#include "history/ChartData.h"
#include "print/ListPrinter.h"
#include "print/ReportTitle.h"
#include "view/ListSettings.h"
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
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>

CQuorviaView::CQuorviaView(QWidget* parent)
    : QTableView(parent), m_pControl(std::make_unique<CSessionController>(&HostParams())),
      m_bIncLogs(m_pControl->m_bIncLogs), m_strTextBaseName(m_pControl->m_strTextBaseName) {
    // The model and the filter both get a pointer to the controller's own list, so the controller
    // must live as long as they are used.
    CSessionList* shownList = &m_pControl->list();
    m_pModel = new CSessionModel(shownList, this);
    // The filter sits between the list and the window; a source row is always a list row.
    m_pFilter = new CSessionFilterModel(shownList, this);
    m_pFilter->setSourceModel(m_pModel);
    setModel(m_pFilter);
    const auto countChanged = [this] {
        // Shown rows first, then the total: with a filter that leaves 12 of 80 sessions the signal
        // carries 12 and 80.
        Q_EMIT shownCountChanged(m_pFilter->rowCount(), list().rowCount());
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
                if (m_bSizing || column >= list().headers.size())
                    return;
                // Keyed by column title, so the steps of one drag overwrite each other and just
                // the last width is written.
                m_pendingWidths[list().headers.at(column)] = width;
                if (QGuiApplication::mouseButtons() == Qt::NoButton)
                    writePendingWidths();
            });
    // Lets eventFilter see the mouse release that ends a drag.
    horizontalHeader()->viewport()->installEventFilter(this);

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &CQuorviaView::onClockTick);
    // Scrolling by the user renews the remembered place. Scrolling done by restorePlace must not,
    // or it would overwrite what it is restoring.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_bSyncing)
            rememberPlace();
    });
    connectController();
    InitColumns();
}

CQuorviaView::~CQuorviaView() {
    // The main window may be going too: nothing is reported to it any more.
    blockSignals(true);
    // Blocked before KillSession, so nothing the kill reports reaches the slots of a window half
    // taken down. KillSession restores the busy cursor itself, since actionFinished can no longer
    // do it.
    m_pControl->blockSignals(true);
    m_clock.stop();
    KillSession();
}

// What the controller says, shown in the window's panes and passed on to the main window.
void CQuorviaView::connectController() {
    CSessionController* c = m_pControl.get();
    connect(c, &CSessionController::titleChanged, this, &CQuorviaView::titleChanged);
    // The pane shows the text either way; logged decides whether it is passed on as well.
    connect(c, &CSessionController::statusChanged, this, [this](const QString& text, bool logged) {
        setPane(0, text);
        if (logged)
            Q_EMIT statusShown(text);
    });
    connect(c, &CSessionController::identificationChanged, this,
            [this](const QString& text) { setPane(1, text); });
    connect(c, &CSessionController::mainStatus, this, &CQuorviaView::mainStatus);
    connect(c, &CSessionController::collectionStarted, this, &CQuorviaView::collectionStarted);
    connect(c, &CSessionController::collectionEnded, this, &CQuorviaView::collectionEnded);
    connect(c, &CSessionController::runClockStarted, this, &CQuorviaView::LaunchStatusBarTimer);
    connect(c, &CSessionController::runClockStopped, this, &CQuorviaView::KillStatusBarTimer);
    // Override cursors form a stack in Qt, so a set here needs its matching restore; a missing one
    // would leave the wrong cursor on the whole application.
    connect(c, &CSessionController::lookupStarted, this,
            [] { QApplication::setOverrideCursor(Qt::WaitCursor); });
    connect(c, &CSessionController::lookupEnded, this,
            [] { QApplication::restoreOverrideCursor(); });
    // Start of a list change. Updates stay off until rebuild turns them on again and the cursor
    // stays until listRebuilt, so the three signals belong together and in this order. The column
    // count is noted so that rebuild can see whether a column came in.
    connect(c, &CSessionController::listChanging, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setUpdatesEnabled(false);
        m_nColumnsBefore = list().headers.size();
    });
    connect(c, &CSessionController::listChanged, this, &CQuorviaView::rebuild);
    connect(c, &CSessionController::listRebuilt, this, [this] {
        QApplication::restoreOverrideCursor();
        viewport()->update();
        Q_EMIT rebuilt();
    });
    connect(c, &CSessionController::rowsRemoved, this, &CQuorviaView::syncModel);
    connect(c, &CSessionController::runEnded, this, &CQuorviaView::runFinished);
    connect(c, &CSessionController::refreshChanged, this, &CQuorviaView::refreshChanged);
    connect(c, &CSessionController::exportsDone, this, &CQuorviaView::exportsDone);
    connect(c, &CSessionController::systemInfoRead, this, &CQuorviaView::systemInfoRead);
    // The window stays usable while a command runs, so the cursor shows work in the
    // background, not a wait.
    connect(c, &CSessionController::actionStarted, this,
            [] { QApplication::setOverrideCursor(Qt::BusyCursor); });
    connect(c, &CSessionController::actionFinished, this, [this] {
        QApplication::restoreOverrideCursor();
        Q_EMIT actionFinished();
    });
    connect(c, &CSessionController::messageNeeded, this,
            [](const QString& text, int icon) { CMessageBox::show(text, icon); });
    // Capturing this works because the view owns the controller, which therefore does not outlive
    // it.
    c->setRootPasswordAsker([this](QString* typed) { return CRootDialog::Ask(this, typed); });
}

// Pane 0 takes the status, 1 the identification and 2 the run clock. A null label is allowed:
// setPane and onClockTick then do nothing.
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
    m_pControl->setTitle(title);
}

QString CQuorviaView::title() const {
    return m_pControl->title();
}

bool CQuorviaView::DisableRefresh() {
    return m_pControl->disableRefresh();
}

bool CQuorviaView::refreshOn() const {
    return m_pControl->refreshOn();
}

// Works as a switch: when DisableRefresh returns true the command is done. Otherwise it first
// settles what to refresh. With no host, no host bar group and no document group it gives up; a
// document that already has a group goes straight to the options. A host bar group alone is
// adopted, and when there is a host as well the user chooses.
void CQuorviaView::OnSessionEnableautorefresh() {
    if (DisableRefresh())
        return;
    const CHostParams::Fields f = HostParams().get();
    CQuorviaDoc& d = doc();
    const auto adoptGroup = [&] {
        // The next run is a group run, titled with the group, with the "Alias" column.
        d.m_strGroupName = f.groupName;
        d.m_bTitlePending = 1;
        // New columns are asked for just on the change from a single unit to a group, not when the
        // view is a group view already.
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
    m_pControl->enableRefresh(dialog.options());
}

void CQuorviaView::SetRefreshTimer() {
    m_pControl->setRefreshTimer();
}

void CQuorviaView::KillRefreshTimer() {
    m_pControl->killRefreshTimer();
}

void CQuorviaView::TimerProc() {
    m_pControl->timerProc();
}

void CQuorviaView::OnStartNotify() {
    m_pControl->startNotify();
}

void CQuorviaView::InitColumns() {
    // The model reads this very list, so the change of columns has to happen between beginRebuild
    // and endRebuild.
    m_pModel->beginRebuild();
    m_pControl->list().InitColumns();
    m_pModel->endRebuild();
    // Set while the code sizes columns, so the sectionResized handler does not store these 75
    // pixels as the user's choice.
    m_bSizing = true;
    for (int c = 0; c < list().headers.size(); ++c)
        setColumnWidth(c, 75);
    m_bSizing = false;
}

bool CQuorviaView::isBusy() const {
    return m_pControl->isBusy();
}

void CQuorviaView::OnGetinfo() {
    const CHostParams::Fields f = HostParams().get();
    // A run starts when both fields are filled and auto-refresh is off. With auto-refresh on,
    // filled fields give neither run nor message; an empty field brings the message in either
    // case.
    if (!doc().m_bAutoRefresh && !f.host.isEmpty() && !f.community.isEmpty())
        ViewSessionInfo();
    if (f.host.isEmpty() || f.community.isEmpty())
        CMessageBox::show(
            QStringLiteral("You must first enter a hostname and SNMP community into the "
                           "corresponding fields on the HostBar.  Consult the Quorvia "
                           "documentation for more information."),
            CMessageBox::Stop);
}

int CQuorviaView::ViewSessionInfo() {
    return m_pControl->runUnit();
}

// Like OnGetinfo, starts no run by hand while auto-refresh is on.
void CQuorviaView::OnMquor() {
    if (!doc().m_bAutoRefresh)
        LaunchMQR();
}

int CQuorviaView::LaunchMQR() {
    return m_pControl->runGroup();
}

void CQuorviaView::OnSysinfo() {
    Q_EMIT systemInfoWanted();
    m_pControl->readSystemInfo();
}

void CQuorviaView::OnRefreshview() {
    m_pControl->refresh();
}

void CQuorviaView::OnRedraw() {
    m_pControl->redraw();
}

void CQuorviaView::OnStop() {
    m_pControl->stop();
}

void CQuorviaView::KillSession() {
    // A command given up leaves its busy cursor behind: it goes with it.
    const bool acting = m_pControl->isActing();
    // Whether a command is running is read before this call, because the call ends it.
    m_pControl->kill();
    if (acting)
        QApplication::restoreOverrideCursor();
}

void CQuorviaView::OnClearsysinfo() {
    Q_EMIT systemInfoClearAsked();
}

void CQuorviaView::OnLoaded() {
    m_pControl->loaded();
}

// Second step of a list change, after listChanging. The model is synced before the widths are
// touched, because sizing reads the rows shown and the model's record of grown rows.
void CQuorviaView::rebuild(const CRebuildResult& result) {
    // The list follows the table in place, so the operator keeps the rows he is working on.
    syncModel();
    // A group view's "Alias" column comes in 75 pixels wide, as every column does.
    if (list().headers.size() > m_nColumnsBefore) {
        // The column that came in is taken to be the last: with 11 headers after 10, column 10
        // gets the 75 pixels. sizeColumns may still change that afterwards.
        m_bSizing = true;
        setColumnWidth(int(list().headers.size()) - 1, 75);
        m_bSizing = false;
    }
    if (result.sizeColumns)
        sizeColumns(doc().m_bAutoSize);
    showSortMark();
    setPane(0, m_pControl->listStatus());
    Q_EMIT mainStatus(result.mainStatus);
    // Undoes the setUpdatesEnabled(false) of listChanging; without it the table would stay
    // unpainted.
    setUpdatesEnabled(true);
}

// Qt makes a new selection model whenever a model is set, so these connections have to be made
// here and not once in the constructor.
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

// Follows a view index down through the proxies stacked on our model to a row of the list. Gives
// -1 for an invalid index and for a chain that meets a foreign model which is no proxy.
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
        // Prepending puts the proxy next to our model first, the order in which indexes are mapped
        // up: for a sorter set over the filter the chain is filter, sorter.
        chain.prepend(proxy);
        m = proxy->sourceModel();
    }
    QModelIndex i = m_pModel->index(row, 0);
    for (const QAbstractProxyModel* proxy : chain)
        i = proxy->mapFromSource(i);
    // Invalid when a proxy on the way hides the row, as the filter does, so callers have to test
    // it.
    return i;
}

// Stores keys, not row numbers, because a refresh or a sort moves rows. Callers skip it while
// m_bSyncing is set: the selection is in flux then and would replace the place about to be
// restored.
void CQuorviaView::rememberPlace() {
    m_selectedKeys.clear();
    for (const QModelIndex& index : selectionModel()->selectedRows())
        m_selectedKeys.insert(m_pModel->rowKey(sourceRow(index)));
    m_currentKey = m_pModel->rowKey(sourceRow(currentIndex()));
    m_topKey = m_pModel->rowKey(sourceRow(indexAt(QPoint(0, 0))));
}

// Finds the remembered rows by key in one pass over the model and sets selection, current row and
// top row again. Rows that are gone or filtered out are passed over, but their keys stay until
// rememberPlace runs next, so a session that returns in a later refresh can be selected again.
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
        // From column 0 to the last, so the whole row is selected, as it is with the mouse.
        if (selected && lastColumn >= 0)
            selection.select(index, index.sibling(index.row(), lastColumn));
        if (key == m_currentKey)
            current = index;
        if (key == m_topKey)
            top = index;
    }
    // The order matters. NoUpdate keeps setCurrentIndex from changing the selection just made, and
    // since a new current row can scroll the table, the top row is put in place last.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (top.isValid())
        scrollTo(top, QAbstractItemView::PositionAtTop);
}

void CQuorviaView::syncModel() {
    // The flag spans both calls: syncing can disturb selection and scroll position, and those
    // changes must not reach rememberPlace.
    m_bSyncing = true;
    m_pModel->sync();
    restorePlace();
    m_bSyncing = false;
}

void CQuorviaView::writePendingWidths() {
    // A column titled "Username" dragged to 120 pixels is stored in "Columns" as "UsernameSize"
    // with the value 120.
    for (auto it = m_pendingWidths.cbegin(); it != m_pendingWidths.cend(); ++it)
        WriteProfileInt(QStringLiteral("Columns"), it.key() + QStringLiteral("Size"), it.value());
    m_pendingWidths.clear();
}

bool CQuorviaView::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs before the header handles the release, so the write is put off to the next
    // pass of the event loop, when the last width has come in. With nothing pending, nothing is
    // written.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease)
        QTimer::singleShot(0, this, &CQuorviaView::writePendingWidths);
    return QTableView::eventFilter(watched, event);
}

// Chooses one of three ways: the stored widths when autoSize is off, a full fit when the list was
// refilled or is not yet fitted, and otherwise a widening for changed cells. The last saves
// measuring the whole table at a refresh and keeps columns from jumping narrower.
void CQuorviaView::sizeColumns(bool autoSize) {
    // Whether the widths are the contents' ones of an earlier sizing, so that a later refresh
    // need only widen a column for texts that grew.
    static const char* const fitted = "columnsFitted";
    m_bSizing = true;
    const int columns = int(list().headers.size());
    if (!autoSize) {
        const std::vector<int> widths = ReadColumnWidths(list().headers);
        for (int c = 0; c < columns && c < int(widths.size()); ++c)
            setColumnWidth(c, widths[size_t(c)]);
    } else if (m_pModel->refilled() || !property(fitted).toBool()) {
        // New columns or a list filled afresh: every column fits its contents.
        for (int c = 0; c < columns; ++c) {
            resizeColumnToContents(c);
            // 75 pixels is the least width here: contents of 40 give 75, contents of 160 stay at
            // 160.
            setColumnWidth(c, qMax(75, columnWidth(c)));
        }
    } else if (const auto& grown = m_pModel->grownRows(); !grown.isEmpty()) {
        // Otherwise a column only widens, for the cells that came in or grew among the rows a
        // sizing to contents measures: those shown and the rows around them, up to the
        // header's precision.
        const int shown = model()->rowCount();
        // In Qt a negative precision means every row and 0 the visible rows alone; above that it
        // is the number of rows to measure.
        const int precision = verticalHeader()->resizeContentsPrecision();
        int top = qMax(0, rowAt(0));
        int bottom = rowAt(viewport()->height());
        if (bottom < 0)
            bottom = shown - 1;
        if (precision < 0) {
            top = 0;
            bottom = shown - 1;
        } else if (precision > bottom - top + 1) {
            // Spreads the extra rows around the visible ones, then shifts the window back inside
            // the list. Rows 10 to 29 with precision 100 leave 80 spare, giving -30 to 69 and then
            // 0 to 99; in a table of 60 rows the end comes down to 59.
            const int spare = precision - (bottom - top + 1);
            top -= spare / 2;
            bottom += spare - spare / 2;
            if (top < 0) {
                bottom -= top;
                top = 0;
            }
            if (bottom >= shown) {
                top = qMax(0, top - (bottom - shown + 1));
                bottom = shown - 1;
            }
        }
        // Marked by list row, since grown rows are numbered that way and not by their place in the
        // view.
        std::vector<char> measured(size_t(m_pModel->rowCount()), 0);
        for (int r = top; r <= bottom; ++r)
            if (const int source = sourceRow(model()->index(r, 0)); source >= 0)
                measured[size_t(source)] = 1;
        std::vector<int> wanted(size_t(columns), 0);
        const int grid = showGrid() ? 1 : 0;
        for (const CSessionModel::Grown& g : grown) {
            if (g.row >= int(measured.size()) || !measured[size_t(g.row)])
                continue;
            const QModelIndex at = viewIndex(g.row);
            // The mask has 32 bits, so the columns from 31 on share the top one: when it is set,
            // all of them are measured.
            for (int c = 0; c < columns; ++c)
                if (g.columns & (quint32(1) << qMin(c, 31)))
                    wanted[size_t(c)] = qMax(
                        wanted[size_t(c)], sizeHintForIndex(at.siblingAtColumn(c)).width() + grid);
        }
        for (int c = 0; c < columns; ++c) {
            if (isColumnHidden(c) || wanted[size_t(c)] <= columnWidth(c))
                continue;
            // Once a cell is too wide the title's need counts as well. The maximum below then
            // makes sure that the column does not narrow.
            const int width = qMax(wanted[size_t(c)], horizontalHeader()->sectionSizeHint(c));
            setColumnWidth(c, std::max({75, width, columnWidth(c)}));
        }
    }
    // Using stored widths clears the mark, so the next automatic sizing measures every column
    // anew.
    setProperty(fitted, autoSize);
    m_bSizing = false;
}

void CQuorviaView::showSortMark() {
    const CSessionList& l = list();
    // A negative column means there is no sort to mark, and the arrow is hidden. The header just
    // draws the mark; the list does the sorting in OnColumnclick.
    horizontalHeader()->setSortIndicatorShown(l.sortMarkColumn >= 0);
    if (l.sortMarkColumn >= 0)
        horizontalHeader()->setSortIndicator(
            l.sortMarkColumn, l.sortMarkDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CQuorviaView::onHeaderClicked(int column) {
    // The running command removes rows by their place in the list: no sorting meanwhile.
    if (isActing())
        return;
    // The list is sorted first; syncModel then carries the new order to the view and puts
    // selection and place back by key.
    m_pControl->list().OnColumnclick(column);
    syncModel();
    showSortMark();
}

QString CQuorviaView::SelectedRowsText() const {
    // Cells are parted by tabs and rows end in CR LF, so a paste falls into spreadsheet cells. The
    // texts come from the list and are whole even where the view cuts them short.
    const QList<int> rows = selectedRowNumbers();
    QString text;
    const int columns = int(list().headers.size());
    for (int row : rows) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << list().cell(row, c);
        text += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return text;
}

void CQuorviaView::setFilterText(const QString& text) {
    // Rows selected before the keystroke stay selected while they are shown.
    const QList<int> selected = selectedRowNumbers();
    // The current row, like the selected ones, is kept as a list row, because the new filter
    // renumbers the rows shown.
    const int current =
        currentIndex().isValid() ? m_pFilter->mapToSource(currentIndex()).row() : -1;
    m_pFilter->setFilterText(text);
    const int lastColumn = m_pFilter->columnCount() - 1;
    QItemSelection keep;
    int first = -1, last = -1;
    // Adjacent rows are joined into one range: shown rows 2, 3, 4 and 7 become 2 to 4 and 7. A
    // range for every row would make large selections slow.
    const auto flush = [&] {
        if (first >= 0)
            keep.select(m_pFilter->index(first, 0), m_pFilter->index(last, lastColumn));
    };
    for (int row : selected) {
        const int shown = m_pFilter->mapFromSource(m_pModel->index(row, 0)).row();
        if (shown < 0)
            continue;
        // last starts at -1, which would make row 0 look like a continuation; first tells whether
        // a range is really open.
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
    Q_EMIT shownCountChanged(m_pFilter->rowCount(), list().rowCount());
}

QString CQuorviaView::filterText() const {
    return m_pFilter->filterText();
}

int CQuorviaView::shownRowCount() const {
    return m_pFilter->rowCount();
}

// Returns a copy. Under a filter it keeps just the rows shown, in their shown order, so exports
// and prints match the window; the headers and other fields come along unchanged.
CSessionList CQuorviaView::shownList() const {
    if (!m_pFilter->isFiltering())
        return list();
    CSessionList shown = list();
    shown.rows.clear();
    const int rows = m_pFilter->rowCount();
    shown.rows.reserve(rows);
    for (int r = 0; r < rows; ++r)
        shown.rows.append(list().rows.at(m_pFilter->mapToSource(m_pFilter->index(r, 0)).row()));
    return shown;
}

QList<CUnitPoll> CQuorviaView::unitPolls(QList<QPair<QString, QString>>* groupUnits) const {
    return m_pControl->unitPolls(groupUnits);
}

void CQuorviaView::CopySelection() {
    const QString text = SelectedRowsText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void CQuorviaView::keyPressEvent(QKeyEvent* event) {
    // The Control key alone copies the selected rows; so Ctrl+C does too.
    if (event->key() == Qt::Key_Control || event->matches(QKeySequence::Copy)) {
        CopySelection();
        // The Control key alone goes on to the base class. Ctrl+C stops here, because
        // QAbstractItemView would answer it by copying the current cell over the rows just copied.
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
    // The text after a tab is displayed as the shortcut but does not bind the key to the action.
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

// Counts the shown text up by one second: an empty text gives "00:00:01", "00:59:59" gives
// "01:00:00" and "99:59:59" starts again at "00:00:00". The digits are read at positions 0, 3 and
// 6, so the parts must keep two digits, which two() sees to.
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
    // The old time stays in the pane until the first tick, which then shows "00:00:01".
    m_bResetClock = true;
    m_clock.start();
}

// Stops the counting but leaves the last time in the pane.
void CQuorviaView::KillStatusBarTimer() {
    m_clock.stop();
}

void CQuorviaView::onClockTick() {
    if (!m_pPanes[2])
        return;
    // The pane's own text is the clock's state. No start time is kept, so ticks that come late
    // make the clock run behind.
    QString shown = m_pPanes[2]->text();
    if (shown.isEmpty() || m_bResetClock) {
        m_bResetClock = false;
        shown = QStringLiteral("00:00:00");
    }
    m_pPanes[2]->setText(NextClockText(shown));
}

void CQuorviaView::OnExportHtml() {
    // The test is on the whole list, not the filtered one, so a filter that hides every row still
    // lets a file be written.
    if (list().rows.isEmpty()) {
        CMessageBox::show(QStringLiteral("No Stats!  Click the 'View Session Information' "
                                         "option to gather information."),
                          CMessageBox::Information);
        return;
    }
    const QString file = CMainFrame::askFileName(this, QStringLiteral("To Html"),
                                                 QStringLiteral("HTML Files (*.htm *.html)"));
    // The count goes with the rows written: the shown rows under a filter, otherwise the
    // document's count.
    if (!file.isEmpty())
        DumpHtml(shownList(), file, m_pFilter->isFiltering() ? shownRowCount() : doc().rowCount());
}

void CQuorviaView::OnExportText() {
    if (list().rows.isEmpty()) {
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
    bool unlocked = true;
    // The listener answers by writing through the pointer to this local variable, so it has to run
    // before the emit returns, as it does with a direct connection.
    Q_EMIT lockAsked(OptionsLock, &unlocked);
    if (unlocked)
        Q_EMIT optionsAsked(model()->columnCount());
}

void CQuorviaView::OnExportPdf() {
    if (list().rows.isEmpty()) {
        CMessageBox::show(QStringLiteral("No Stats!  Click the 'View Session Information' "
                                         "option to gather information."),
                          CMessageBox::Information);
        return;
    }
    QString file = CMainFrame::askFileName(this, QStringLiteral("To PDF"),
                                           QStringLiteral("PDF Files (*.pdf)"));
    if (file.isEmpty())
        return;
    // The suffix is added just to a name without one: "report" becomes "report.pdf", while
    // "report.v2" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    // A saved session carries no time of its own: the file's is the nearest to its poll.
    QString polled = m_pControl->polledTime();
    QString path;
    // The nearest enclosing widget with a non-empty "path" property names the file whose time can
    // stand in.
    for (QWidget* w = parentWidget(); w && path.isEmpty(); w = w->parentWidget())
        path = w->property("path").toString();
    if (polled.isEmpty() && !path.isEmpty())
        polled = RecordedText(QFileInfo(path).lastModified().toSecsSinceEpoch());
    // Last resort, when neither the controller nor a file has given a time.
    if (polled.isEmpty())
        polled = GetTime(0);
    // A page with the last day's chart when the session history has the window's units.
    const QDateTime to = QDateTime::currentDateTime();
    // The same value of the time serves for the start and the end of the span, so the two cannot
    // drift apart.
    const CChartData chart =
        LoadChart(CHistoryStore::FromSettings(), ChartUnits(doc()), ChartGroupName(doc()),
                  ChartSpanStart(ChartSpan::Day, to), to);
    CListPrinter::ExportPdf(
        shownList(), file,
        ReportTitleLine(title(), polled,
                        m_pFilter->isFiltering() ? shownRowCount() : doc().rowCount()),
        &chart, ChartTitle(title(), ChartSpan::Day));
}

void CQuorviaView::OnFilePrint() {
    CListPrinter::OnFilePrint(this, shownList());
}

void CQuorviaView::OnFilePrintPreview() {
    CListPrinter::OnFilePrintPreview(this, shownList());
}

// Gives list rows, not view rows. They are sorted because selectedRows() promises no order, and so
// copies, mails and hang-ups follow the list.
QList<int> CQuorviaView::selectedRowNumbers() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << m_pFilter->mapToSource(index).row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

static const char kNoStats[] =
    "No Stats!  Run a 'View Session' or 'View ZivavUzoz Session' to gather statistics.";

void CQuorviaView::OnHangup() {
    // When holdWhileActing returns true this call ends here. It was handed a callback that runs
    // the command again from the top, with all its checks.
    if (m_pControl->holdWhileActing([this] { OnHangup(); }))
        return;
    // The connection is single shot; a lasting one would start another hang-up after each later
    // run.
    if (isBusy()) {
        // The list is about to be rebuilt: the command takes the rows selected after that.
        connect(this, &CQuorviaView::runFinished, this, &CQuorviaView::OnHangup,
                Qt::SingleShotConnection);
        setPane(0, QStringLiteral("Hang-up waits for the refresh to end . . ."));
        return;
    }
    if (list().rows.isEmpty()) {
        CMessageBox::show(QString::fromLatin1(kNoStats), CMessageBox::Information);
        return;
    }
    bool unlocked = true;
    // Asked after the check for an empty list, so a list without rows does not bring up the lock.
    Q_EMIT lockAsked(HangupLock, &unlocked);
    if (!unlocked)
        return;
    const QList<int> selected = selectedRowNumbers();
    if (selected.isEmpty())
        return;
    // These are row numbers of the list, so its order must hold while the command runs;
    // onHeaderClicked refuses to sort during that time.
    m_pControl->hangUp(selected);
}

void CQuorviaView::OnSessionTelnet() {
    if (list().rows.isEmpty()) {
        CMessageBox::show(QString::fromLatin1(kNoStats), CMessageBox::Information);
        return;
    }
    const QList<int> selected = selectedRowNumbers();
    if (selected.isEmpty())
        return;
    // Without an "Alias" column the first column stands in, so that cell() below gets a valid
    // column.
    int aliasColumn = list().column(QStringLiteral("Alias"));
    if (aliasColumn < 0)
        aliasColumn = 0;
    QStringList aliases;
    for (int r : selected)
        aliases << list().cell(r, aliasColumn);
    QList<CTelnetUnit> units;
    const CQuorviaDoc& d = doc();
    // The polled units supply address and password for an alias. Aliases that match no unit come
    // back in unknown and are reported further down.
    for (const CPolledUnit& u : d.m_polled)
        units.append({u.alias, u.address, u.password});
    QStringList unknown;
    const QList<CTelnetLaunch> launches =
        TelnetLaunches(Value(Setting::TelCMD), Value(Setting::TelPort), d.m_bMulti != 0,
                       d.m_strHost, aliases, units, &unknown);
    QStringList problems;
    for (const QString& alias : unknown)
        problems << QStringLiteral("No unit of this group is named \"%1\"").arg(alias);
    // A failed start is noted and the remaining ones go on. An empty program name is caught before
    // startDetached is called and gets a message of its own.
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
    // Joined into one line, because the pane shows a single line; statusShown carries the same
    // text on.
    if (!problems.isEmpty()) {
        const QString text = problems.join(QStringLiteral("; "));
        setPane(0, text);
        Q_EMIT statusShown(text);
    }
}

void CQuorviaView::OnPopupEmailthisuser() {
    if (m_pControl->holdWhileActing([this] { OnPopupEmailthisuser(); }))
        return;
    // The checks that need no input come before the file dialog, so the user does not choose a
    // file in vain.
    if (!MailConfigured()) {
        CMessageBox::show(QStringLiteral("You must configure the Quorvia mail settings before "
                                         "selecting any e-mail options."),
                          CMessageBox::Stop);
        return;
    }
    if (list().rows.isEmpty()) {
        CMessageBox::show(QString::fromLatin1(kNoStats), CMessageBox::Information);
        return;
    }
    const int userColumn = list().column(QStringLiteral("Username"));
    if (userColumn < 0) {
        CMessageBox::show(QStringLiteral("Username column must be present to use this feature."));
        return;
    }
    const QString file =
        CMainFrame::askOpenFileName(this, QStringLiteral("Select file to E-Mail: "));
    if (file.isEmpty())
        return;
    // The selection is read after the dialog has closed, so it is the one in force when the mail
    // is handed over. A user with two selected rows is in the list twice.
    QStringList users;
    for (int r : selectedRowNumbers())
        users << list().cell(r, userColumn);
    m_pControl->emailFile(users, file);
}
