/*
 * Compares a saved poll with the open accounting records and lets the user close the stale ones,
 * with the slow work on a worker thread. startCheck() and closeSelected() copy what the job needs
 * and hand it to run(), whose second callback shows the result back in the GUI thread. m_pThread
 * doubles as the busy flag, so one job runs at a time. Ghost rows stand in the order of
 * m_report.ghosts and are matched to it by index, so the list must not be sorted or filtered apart
 * from the report.
 */
#include "dialogs/AccountingCheckDialog.h"

#include "session/QuorviaView.h"

#include "app/MessageBox.h"
#include "session/SessionController.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An invalid time gives an empty cell; a valid one is converted to local time whatever zone it
// carries.
QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QString();
}

// Sorting stays off, as is Qt's default; the index match between ghost rows and the report depends
// on that.
QTreeWidget* listOf(QWidget* parent, const char* name, const QString& accessible,
                    const QStringList& titles) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setAccessibleName(accessible);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(true);
    return list;
}

// Columns wide enough for their titles and contents.
void fitColumns(QTreeWidget* list) {
    // The last column is left out because the header stretches it over the remaining width. The
    // others get the larger of their current width and the title's, plus 12 pixels: 90 and 75 give
    // 102.
    for (int c = 0; c < list->columnCount() - 1; ++c) {
        list->resizeColumnToContents(c);
        list->setColumnWidth(c, std::max(list->columnWidth(c), list->header()->sectionSizeHint(c)) +
                                    12);
    }
}

} // namespace

// Poll, units and settings are kept as copies, so Check Again reads the database afresh but
// compares it with the same poll, even if the window has polled since.
CAccountingCheckDialog::CAccountingCheckDialog(const CPollSnapshot& poll,
                                               const QHash<QString, CRadiusUnit>& units,
                                               const CAccountingConfig& config, QWidget* parent)
    : QDialog(parent), m_poll(poll), m_units(units), m_config(config) {
    setWindowTitle(QStringLiteral("Check Accounting"));
    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("summary"));
    m_pSummary->setWordWrap(true);
    m_pSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ghostsLabel = new QLabel(
        QStringLiteral("&Ghosts: open accounting records whose session the unit no longer has "
                       "(select the ones to close)"),
        this);
    m_pGhosts =
        listOf(this, "ghosts", QStringLiteral("Ghosts"),
               {QStringLiteral("Unit"), QStringLiteral("User"), QStringLiteral("Session ID"),
                QStringLiteral("Start"), QStringLiteral("IP Address"), QStringLiteral("NAS-IP"),
                QStringLiteral("Result")});
    m_pGhosts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pGhosts->setMinimumHeight(170);
    ghostsLabel->setBuddy(m_pGhosts);

    m_pUncheckedLabel = new QLabel(QStringLiteral("&Units not checked:"), this);
    m_pUnchecked = listOf(this, "unchecked", QStringLiteral("Units not checked"),
                          {QStringLiteral("Unit"), QStringLiteral("Host"), QStringLiteral("Why")});
    m_pUnchecked->setSelectionMode(QAbstractItemView::NoSelection);
    m_pUnchecked->setMinimumHeight(80);
    m_pUncheckedLabel->setBuddy(m_pUnchecked);

    auto* buttons = new QDialogButtonBox(this);
    // An ActionRole button neither accepts nor rejects the dialog, so it stays open to show the
    // results.
    m_pClose = buttons->addButton(QStringLiteral("Close &Selected"), QDialogButtonBox::ActionRole);
    m_pClose->setObjectName(QStringLiteral("closeSelected"));
    m_pClose->setToolTip(QStringLiteral("Sends the accounting server a Stop for each selected "
                                        "ghost; the database itself is never edited"));
    m_pAgain = buttons->addButton(QStringLiteral("Check &Again"), QDialogButtonBox::ActionRole);
    m_pAgain->setObjectName(QStringLiteral("checkAgain"));
    QPushButton* done = buttons->addButton(QDialogButtonBox::Close);
    done->setObjectName(QStringLiteral("done"));
    connect(m_pClose, &QPushButton::clicked, this, &CAccountingCheckDialog::closeSelected);
    connect(m_pAgain, &QPushButton::clicked, this, &CAccountingCheckDialog::startCheck);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pGhosts, &QTreeWidget::itemSelectionChanged, this,
            &CAccountingCheckDialog::updateButtons);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(m_pSummary);
    layout->addSpacing(4);
    layout->addWidget(ghostsLabel);
    layout->addWidget(m_pGhosts, 3);
    layout->addWidget(m_pUncheckedLabel);
    layout->addWidget(m_pUnchecked, 1);
    layout->addWidget(buttons);
    resize(860, 460);
    // Last, because the check updates the summary and the buttons, which must exist by then.
    startCheck();
}

CAccountingCheckDialog::~CAccountingCheckDialog() {
    // The Stops end after the one under way; the thread is not left behind.
    if (m_pThread) {
        *m_cancel = true;
        // The finished() handler of run() needs the event loop, so it cannot delete the thread
        // during this wait, and once the dialog is gone it is not called. The thread is therefore
        // deleted here, after it has ended: deleting a running QThread aborts the program.
        m_pThread->wait();
        delete m_pThread;
    }
}

void CAccountingCheckDialog::Open(CQuorviaView* view, QWidget* parent) {
    if (!view || view->isBusy())
        return;
    const CAccountingConfig config = CAccountingConfig::Read();
    if (!config.isSet()) {
        CMessageBox::show(QStringLiteral("No accounting database is set. Choose one on the "
                                         "Accounting page of Session > Options."),
                          CMessageBox::Information);
        return;
    }
    const CSessionController& controller = view->controller();
    const CPollSnapshot poll = controller.lastPoll();
    if (poll.units.isEmpty()) {
        CMessageBox::show(QStringLiteral("This window has polled no unit yet: the check compares "
                                         "the sessions of its last poll with the accounting "
                                         "records."),
                          CMessageBox::Information);
        return;
    }
    // exec() returns when the dialog is closed, so it can live on the stack; its destructor then
    // waits for a job still under way.
    CAccountingCheckDialog dialog(poll, controller.radiusUnits(), config, parent);
    dialog.exec();
}

// Runs body on a new thread, then done in the GUI thread. Callers check isWorking() first, since
// m_pThread is overwritten here. body must work on copies or shared results and leave the widgets
// alone; done may use the dialog.
void CAccountingCheckDialog::run(std::function<void()> body, std::function<void()> done) {
    m_pThread = QThread::create(std::move(body));
    // With the dialog as context, the handler runs in the dialog's thread and not in the worker.
    connect(m_pThread, &QThread::finished, this, [this, done] {
        // finished() is emitted shortly before the thread has really ended, so it is waited for
        // before the delete.
        m_pThread->wait();
        delete m_pThread;
        // Cleared before done(), so slots of checked() and ghostsClosed() find isWorking() false
        // and may start the next job. updateButtons() comes after done() and so sees whichever
        // state results.
        m_pThread = nullptr;
        QApplication::restoreOverrideCursor();
        done();
        updateButtons();
    });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // m_pThread is already set, so this disables both action buttons before the work begins.
    updateButtons();
    m_pThread->start();
}

void CAccountingCheckDialog::startCheck() {
    if (isWorking())
        return;
    m_pSummary->setText(
        QStringLiteral("Reading the open records of %1 ...").arg(m_config.describe()));
    m_pSummary->setStyleSheet(QString());
    // The check is not given this flag. It is made so that the destructor can set *m_cancel
    // whenever a thread exists, also before any Stop was asked for.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    // The worker writes the report and the callback reads it after the thread has ended, so no
    // lock is needed. Both closures share ownership.
    auto result = std::make_shared<CGhostReport>();
    const CPollSnapshot poll = m_poll;
    const QHash<QString, CRadiusUnit> units = m_units;
    const CAccountingConfig config = m_config;
    run([result, poll, units, config] { *result = CheckAccounting(poll, units, config); },
        [this, result] {
            m_report = *result;
            showReport();
            Q_EMIT checked();
        });
}

void CAccountingCheckDialog::showReport() {
    m_pGhosts->clear();
    m_pUnchecked->clear();
    const CGhostReport& r = m_report;
    if (!r.ok()) {
        m_pSummary->setText(r.error);
        m_pSummary->setStyleSheet(QStringLiteral("color: #b00000;"));
    } else {
        // Picks the singular for exactly 1: "1 ghost", but "0 ghosts" and "2 ghosts".
        const auto count = [](qsizetype n, const char* one, const char* many) {
            return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
        };
        // One arg() call with all five texts replaces the markers in a single pass, so a percent
        // sign in the database's description is not taken for a marker.
        m_pSummary->setText(
            QStringLiteral("Poll of %1 checked against %2: %3 checked, %4, %5 without an open "
                           "record.")
                .arg(timeText(m_poll.polledAt), m_config.describe(),
                     count(r.checked.size(), "unit", "units"),
                     count(r.ghosts.size(), "ghost", "ghosts"),
                     count(r.unaccounted.size(), "session", "sessions")));
        m_pSummary->setStyleSheet(QString());
    }
    for (const CGhost& g : r.ghosts) {
        // Appended in report order, so row i shows r.ghosts.at(i). The result column has no
        // UserRole data yet, which toBool() reads as false: not closed.
        auto* row = new QTreeWidgetItem(m_pGhosts);
        row->setText(UnitColumn, g.unit);
        row->setText(UserColumn, g.user);
        row->setText(SessionColumn, g.sessionId);
        row->setText(StartColumn, timeText(g.start));
        row->setText(IpColumn, g.ip);
        row->setText(NasColumn, g.nasIp);
    }
    for (const CUncheckedUnit& u : r.notChecked) {
        auto* row = new QTreeWidgetItem(m_pUnchecked);
        row->setText(0, u.unit);
        row->setText(1, u.host);
        row->setText(2, u.reason);
        row->setToolTip(2, u.reason);
    }
    // Tells a complete check apart from a failed one, which would leave this list just as empty.
    if (r.notChecked.isEmpty() && r.ok())
        new QTreeWidgetItem(m_pUnchecked,
                            {QString(), QString(), QStringLiteral("none: every unit was checked")});
    fitColumns(m_pGhosts);
    fitColumns(m_pUnchecked);
}

void CAccountingCheckDialog::closeSelected() {
    if (isWorking())
        return;
    QList<CGhost> ghosts;
    QList<QTreeWidgetItem*> rows;
    // Walks the rows from top to bottom rather than in selection order, so ghosts and rows stay
    // parallel. With rows 0, 2 and 3 selected and 2 already closed, ghosts 0 and 3 are sent.
    for (int i = 0; i < m_pGhosts->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_pGhosts->topLevelItem(i);
        if (row->isSelected() && !row->data(ResultColumn, Qt::UserRole).toBool()) {
            ghosts << m_report.ghosts.at(i);
            rows << row;
        }
    }
    if (ghosts.isEmpty())
        return;
    for (QTreeWidgetItem* row : rows)
        row->setText(ResultColumn, QStringLiteral("sending Stop ..."));
    auto results = std::make_shared<QList<CGhostClose>>();
    const CAccountingConfig config = m_config;
    const GhostStopSender sender = m_sender;
    // A new flag for each run, held by the worker as well, so it outlives the dialog's own pointer
    // if need be.
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    // The row pointers stay valid meanwhile because startCheck(), which leads to the list being
    // cleared, refuses to run while a thread exists. Results count as the first part of ghosts:
    // with 3 rows and 2 results, the third row's "sending" text is removed.
    run([results, ghosts, config, sender,
         cancel] { *results = CloseGhosts(ghosts, config, cancel.get(), sender); },
        [this, results, rows] {
            // Rows whose Stop was not sent (the dialog was stopping) say nothing.
            for (qsizetype i = results->size(); i < rows.size(); ++i)
                rows.at(i)->setText(ResultColumn, QString());
            showClosed(*results);
            Q_EMIT ghostsClosed();
        });
}

void CAccountingCheckDialog::showClosed(const QList<CGhostClose>& results) {
    int closed = 0;
    for (const CGhostClose& c : results) {
        for (int i = 0; i < m_report.ghosts.size(); ++i) {
            const CGhost& g = m_report.ghosts.at(i);
            // Record and session ID must both agree before a result is put on a row.
            if (g.recordId != c.ghost.recordId || g.sessionId != c.ghost.sessionId)
                continue;
            QTreeWidgetItem* row = m_pGhosts->topLevelItem(i);
            row->setText(ResultColumn, c.text);
            row->setToolTip(ResultColumn, c.text);
            // This mark, not the text, is what closeSelected() and updateButtons() read to skip a
            // closed ghost. A failed one keeps false and can be tried again.
            row->setData(ResultColumn, Qt::UserRole, c.closed);
            if (c.closed) {
                ++closed;
                // Closed: shown as done and no longer chosen.
                row->setSelected(false);
                row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
                // Covers the result column too, so the red of an earlier failed attempt goes away.
                for (int col = 0; col < m_pGhosts->columnCount(); ++col)
                    row->setForeground(col, palette().brush(QPalette::Disabled, QPalette::Text));
            } else {
                row->setForeground(ResultColumn, QColor(176, 0, 0));
            }
        }
    }
    // Why a Stop failed is said here in full too (the result column may cut it short).
    QStringList why;
    // Equal reasons are named once: three Stops failing with the same text add one entry.
    for (const CGhostClose& c : results)
        if (!c.closed && !why.contains(c.text))
            why << c.text;
    QString text = QStringLiteral("%1 of %2 closed by a Stop to %3.")
                       .arg(closed)
                       .arg(results.size())
                       .arg(m_config.server);
    if (!why.isEmpty())
        text += QStringLiteral(" Not closed: ") + why.join(QStringLiteral("; "));
    m_pSummary->setText(text);
    // Red as soon as one result is not closed, for example at "2 of 3 closed".
    m_pSummary->setStyleSheet(closed == results.size() ? QString()
                                                       : QStringLiteral("color: #b00000;"));
    fitColumns(m_pGhosts);
}

void CAccountingCheckDialog::updateButtons() {
    const bool working = isWorking();
    bool any = false;
    // One selected ghost not yet closed is enough to enable the button.
    for (QTreeWidgetItem* row : m_pGhosts->selectedItems())
        any = any || !row->data(ResultColumn, Qt::UserRole).toBool();
    // A sender that was set replaces the configured server, so an empty server name does not
    // disable closing then.
    const bool server = !m_config.server.trimmed().isEmpty() || m_sender;
    m_pClose->setEnabled(!working && any && server);
    m_pClose->setToolTip(server ? QStringLiteral("Sends the accounting server a Stop for each "
                                                 "selected ghost; the database itself is never "
                                                 "edited")
                                : QStringLiteral("Set the accounting server on the Accounting "
                                                 "page of Session > Options to close ghosts"));
    m_pAgain->setEnabled(!working);
}
