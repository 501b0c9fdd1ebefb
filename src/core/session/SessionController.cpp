#include "session/SessionController.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/LocalTime.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "document/QuorviaDoc.h"
#include "hangup/HangUpCommand.h"
#include "hangup/NotifyMail.h"
#include "history/ChartData.h"
#include "history/FlapNotice.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "radius/GhostCheck.h"
#include "run/GetInfoThread.h"
#include "run/PollSnapshot.h"
#include "run/RunController.h"
#include "view/RefreshExports.h"
#include "view/RefreshOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <mutex>

CSessionController::CSessionController(CHostParams* hostParams, QObject* parent)
    : QObject(parent), m_pHostParams(hostParams), m_pDoc(std::make_unique<CQuorviaDoc>()) {
    m_session.setStatusHandler([this](const QString& text) { status(text, false); });
    connect(&m_refreshTimer, &QTimer::timeout, this, &CSessionController::timerProc);
    m_session.list.InitColumns();
}

CSessionController::~CSessionController() {
    // Whoever listened may be going too: nothing is reported any more.
    blockSignals(true);
    m_refreshTimer.stop();
    kill();
}

void CSessionController::setTitle(const QString& title) {
    m_pDoc->m_strTitle = title;
    Q_EMIT titleChanged(title);
}

QString CSessionController::title() const {
    return m_pDoc->m_strTitle;
}

// ---- the refresh -------------------------------------------------------------------------

bool CSessionController::disableRefresh() {
    if (!m_pDoc->m_bAutoRefresh)
        return false;
    killRefreshTimer();
    // File names, mail switches and the interval stay for the next time.
    m_pDoc->m_bCKHtml = 0;
    m_pDoc->m_bCKText = 0;
    m_pDoc->m_bCKLog = 0;
    m_pDoc->m_bAutoHangup = 0;
    m_pDoc->m_nFileCounter = 1;
    Q_EMIT mainStatus(QStringLiteral("Auto-Refresh Disabled For: ") + title());
    return true;
}

bool CSessionController::refreshOn() const {
    return m_pDoc->m_bAutoRefresh != 0;
}

void CSessionController::enableRefresh(const CRefreshOptions& options) {
    options.ApplyTo(*m_pDoc);
    m_bIncLogs = options.incLogs;
    m_strTextBaseName = m_pDoc->m_strTextFileName;
    setRefreshTimer();
}

void CSessionController::setRefreshTimer() {
    m_pDoc->m_bAutoRefresh = 1;
    m_refreshTimer.start(qMax(1, m_pDoc->m_nAutoRefreshSecs) * 1000);
    Q_EMIT refreshChanged(true);
    // The first run does not wait for the first tick.
    if (!isBusy() && !isActing())
        refresh();
}

void CSessionController::killRefreshTimer() {
    const bool was = m_pDoc->m_bAutoRefresh != 0;
    m_pDoc->m_bAutoRefresh = 0;
    m_refreshTimer.stop();
    Q_EMIT runClockStopped();
    if (was)
        Q_EMIT refreshChanged(false);
}

void CSessionController::timerProc() {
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
    const QPointer<CSessionController> self(this);
    refresh();
    if (self)
        m_bInTick = false;
}

void CSessionController::startNotify() {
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
    setRefreshTimer();
}

// ---- runs --------------------------------------------------------------------------------

bool CSessionController::isBusy() const {
    return m_pWorker && m_pWorker->isBusy();
}

void CSessionController::connectSystemInfo(CRunController* run) {
    connect(run, &CRunController::systemInfoRead, this, &CSessionController::systemInfoRead);
}

void CSessionController::startWorker(RunKind kind) {
    if (!m_pWorker) {
        m_pWorker = new CRunController(m_pHostParams, m_pDoc.get(), this);
        connect(m_pWorker, &CRunController::status, this,
                [this](const QString& text) { status(text, true); });
        connect(m_pWorker, &CRunController::identification, this,
                &CSessionController::identificationChanged);
        connect(m_pWorker, &CRunController::completion, this, &CSessionController::onCompletion);
        connect(m_pWorker, &CRunController::stopStatusTimer, this,
                &CSessionController::runClockStopped);
        connect(m_pWorker, &CRunController::finished, this, &CSessionController::onRunEnded);
        // What the run could not ask from its own thread is told here, once it has ended.
        connect(m_pWorker, &CRunController::finished, this, [this](const CRunOutcome& outcome) {
            // The list was rebuilt before the run told how it ended.
            m_bRunStopped = outcome.end == CRunOutcome::End::Stopped;
            if (m_bRunStopped)
                status(listStatus(), false);
            // A unit that did not answer, or whose make is not read, has no identification
            // line: the line of the unit polled before it would be taken for its own.
            if (outcome.kind == RunKind::Unit && !outcome.problems().isEmpty())
                Q_EMIT identificationChanged(QString());
            if (!outcome.message.isEmpty())
                tellRunMessage(outcome.message);
            // What the run saw is taken from the table once, when the history or the
            // accounting check first asks for it.
            if (outcome.kind != RunKind::SystemInfo && outcome.end != CRunOutcome::End::Killed) {
                m_lastOutcome = outcome;
                m_lastPolledAt = QDateTime::currentDateTime();
                m_lastPoll.reset();
            }
            keepInHistory(outcome);
            checkAccounting(outcome);
        });
        connectSystemInfo(m_pWorker);
    }
    m_bRunStopped = false;
    m_pWorker->start(kind);
}

// The groups file's syntax message comes from every run that reads the file. It is told once
// for the file as it is: the refreshes of a start-up window (of every window) that read the
// same broken file again say it in their status line only, and a message never stacks on one
// still up. A changed file is told anew.
void CSessionController::tellRunMessage(const QString& text) {
    static bool showing = false;
    static QString told;
    const QFileInfo file(ConfigFilePath());
    const QString key = text + '\n' + file.absoluteFilePath() + '\n' +
                        QString::number(file.size()) + '\n' +
                        QString::number(file.lastModified().toMSecsSinceEpoch());
    status(text, false);
    if (showing || key == told)
        return;
    told = key;
    showing = true;
    Q_EMIT messageNeeded(text, CMessageBox::Exclamation);
    showing = false;
}

int CSessionController::runUnit() {
    if (isBusy() || holdWhileActing([this] { runUnit(); }))
        return 0;
    Q_EMIT lookupStarted();
    const int resolved = CSessionView::ResolveAddress(*m_pHostParams);
    Q_EMIT lookupEnded();
    if (!resolved)
        return 0;
    m_bAnimating = true;
    Q_EMIT collectionStarted();
    if (m_pDoc->m_bMulti)
        m_pDoc->m_nInitColumns = 2;
    m_pDoc->m_bMulti = 0;
    m_pDoc->m_bClearList = 1;
    if (!m_pDoc->m_bUseStored)
        setTitle(m_pHostParams->get().host);
    m_pDoc->ClearDataArrays();
    startWorker(RunKind::Unit);
    Q_EMIT runClockStarted();
    return 1;
}

int CSessionController::runGroup() {
    if (isBusy() || holdWhileActing([this] { runGroup(); }))
        return 0;
    m_bAnimating = true;
    Q_EMIT collectionStarted();
    if (!m_pDoc->m_bUseStored)
        setTitle(m_pHostParams->get().groupName);
    if (m_pDoc->m_bTitlePending) {
        setTitle(m_pDoc->m_strGroupName);
        m_pDoc->m_bTitlePending = 0;
    }
    if (!m_pDoc->m_bMulti)
        m_pDoc->m_nInitColumns = 1;
    m_pDoc->m_bMulti = 1;
    m_pDoc->m_bClearList = 1;
    startWorker(RunKind::Group);
    Q_EMIT runClockStarted();
    return 1;
}

void CSessionController::refresh() {
    m_pDoc->m_bUseStored = 1;
    if (m_pDoc->m_bMulti) {
        runGroup();
        return;
    }
    if (m_pDoc->m_strHost.isEmpty())
        setTitle(m_pHostParams->get().host);
    runUnit();
}

void CSessionController::readSystemInfo() {
    Q_EMIT lookupStarted();
    const int resolved = CSessionView::ResolveAddress(*m_pHostParams);
    Q_EMIT lookupEnded();
    if (!resolved)
        return;
    if (!m_pInfoWorker) {
        m_pInfoWorker = new CRunController(m_pHostParams, m_pDoc.get(), this);
        connect(m_pInfoWorker, &CRunController::status, this,
                [this](const QString& text) { status(text, true); });
        connectSystemInfo(m_pInfoWorker);
    }
    // A read still going is given up for the new one.
    m_pInfoWorker->kill();
    m_pInfoWorker->start(RunKind::SystemInfo);
}

void CSessionController::redraw() {
    if (holdWhileActing([this] { redraw(); }))
        return;
    m_bRedrawOnly = true;
    rebuild(false);
}

void CSessionController::loaded() {
    if (!m_pDoc->m_bLoaded)
        return;
    if (m_pDoc->m_bMulti)
        m_pDoc->m_nInitColumns = 1;
    m_pDoc->m_bUseStored = 0;
    redraw();
    m_pDoc->m_bLoaded = 0;
}

void CSessionController::stop() {
    if (m_pWorker && m_pWorker->isRunning())
        m_pWorker->stop();
    if (m_pHangUp)
        m_pHangUp->stop = true;
}

void CSessionController::kill() {
    killRefreshTimer();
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

void CSessionController::onCompletion(bool ending) {
    rebuild(ending);
}

void CSessionController::onRunEnded() {
    // A report left over from a run ended just before the next one began: that run is the
    // window's now, and neither its thread nor its animation may be ended here.
    if (isBusy())
        return;
    endAnimation();
    Q_EMIT runEnded();
}

void CSessionController::endAnimation() {
    if (m_bAnimating) {
        m_bAnimating = false;
        Q_EMIT collectionEnded();
    }
}

void CSessionController::rebuild(bool ending) {
    Q_EMIT listChanging();
    CRebuildResult result;
    QStringList unread;
    {
        std::lock_guard lock(m_pDoc->tableLock());
        result = m_session.Rebuild(*m_pDoc, m_pHostParams->get().list);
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
    m_strListStatus = result.windowStatus;
    Q_EMIT listChanged(result);

    // Exports run once per run, on the completion that ends it, never for a redraw.
    if (ending && !m_bRedrawOnly) {
        m_strPolled = GetTime(0);
        writeRefreshExports();
        endAnimation();
    }
    m_bRedrawOnly = false;
    Q_EMIT listRebuilt();
}

// A list the operator stopped short says so where "Complete" would stand.
QString CSessionController::listStatus() const {
    if (!m_bRunStopped)
        return m_strListStatus;
    const QString complete = QStringLiteral("Complete - ");
    if (m_strListStatus.startsWith(complete))
        return QStringLiteral("Stopped! - ") + m_strListStatus.mid(complete.size());
    return QStringLiteral("Stopped!; ") + m_strListStatus;
}

void CSessionController::writeRefreshExports() {
    CQuorviaDoc& d = *m_pDoc;
    if (!d.m_bCKHtml && !d.m_bCKText)
        return;
    const CRefreshExports written =
        CRefreshExports::Write(m_session.list, d, m_strTextBaseName, m_bIncLogs, &m_chartPng);
    // Unattended: a file that cannot be written is told in the status line and the session
    // log, never in a message that would wait for somebody at every tick.
    for (const QString& problem : written.problems)
        status(problem, true);
    const bool mailHtml = d.m_bEmailHTML && !written.htmlFile.isEmpty();
    const bool mailText = d.m_bEmailText && !written.textFile.isEmpty();
    if (!mailHtml && !mailText) {
        Q_EMIT exportsDone(written.problems);
        return;
    }
    // The mail server may take its time: the window goes on meanwhile, and a window closed
    // before the mail is out no longer hears of it.
    const QString subject = title();
    QPointer<CSessionController> self(this);
    QThread* mail = QThread::create([written, mailHtml, mailText, subject, self] {
        const QStringList failed = written.Mail(mailHtml, mailText, subject);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, failed, written] {
            if (!self)
                return;
            for (const QString& p : failed)
                self->status(p, true);
            Q_EMIT self->exportsDone(written.problems + failed);
        });
    });
    connect(mail, &QThread::finished, mail, &QObject::deleteLater);
    mail->start();
}

QList<CUnitPoll> CSessionController::unitPolls(QList<QPair<QString, QString>>* groupUnits) const {
    std::lock_guard lock(m_pDoc->tableLock());
    const CQuorviaDoc& d = *m_pDoc;
    if (groupUnits) {
        groupUnits->clear();
        if (d.m_bMulti) {
            for (const CGroupUnit& unit : d.m_units) {
                if (unit.group == d.m_strGroupName)
                    groupUnits->append({unit.alias, unit.host});
            }
        }
    }
    return d.m_unitPolls;
}

// ---- the session history -----------------------------------------------------------------

// A refreshing window keeps every run in the session history ("History"/"Record"). The run's
// snapshot is taken here; the writing, the look-up of who reconnects again and again and the
// mail about them happen on threads of their own, so the list never waits for the database.
void CSessionController::keepInHistory(const CRunOutcome& outcome) {
    if (!m_pDoc->m_bAutoRefresh || Value(Setting::HistRecord) == 0 ||
        outcome.kind == RunKind::SystemInfo || outcome.end == CRunOutcome::End::Killed ||
        outcome.end == CRunOutcome::End::GroupsFileUnreadable ||
        outcome.end == CRunOutcome::End::UnknownGroup)
        return;
    if (!m_pHistory) {
        m_pHistory = new CHistoryWriter(CHistoryStore::FromSettings(), this);
        connect(m_pHistory, &CHistoryWriter::recorded, this,
                &CSessionController::onHistoryRecorded);
        connect(m_pHistory, &CHistoryWriter::failed, this, [this](const QString& why) {
            // Unattended: each kind of failure once in the status line and the session log,
            // not at every tick, never in a message box.
            const QString kind = why.section(QLatin1Char(':'), 0, 0);
            if (!m_historyFailures.contains(kind)) {
                m_historyFailures << kind;
                status(QStringLiteral("Unable to keep the session history: ") + why, true);
            }
            Q_EMIT historyFailed(why);
        });
    }
    m_pHistory->submit(lastPoll());
}

void CSessionController::onHistoryRecorded(const QStringList& newlyFlapping) {
    const CHistoryConfig config = CHistoryStore::FromSettings();
    for (const QString& user : newlyFlapping)
        status(CFlapNotice::LogLine(user, config.flapSessions, config.flapMinutes), true);
    // Who reconnects again and again now (users also stop doing so), the administrator's mail
    // about the new ones and the chart the next HTML export shows, away from the window's
    // thread.
    const QString subject = title();
    const bool chart = m_pDoc->m_bCKHtml != 0;
    const QStringList chartUnits = chart ? ChartUnits(*m_pDoc) : QStringList();
    const QString chartGroup = chart ? ChartGroupName(*m_pDoc) : QString();
    const QString chartTitle = m_pDoc->m_strTitle;
    const QPointer<CSessionController> self(this);
    QThread* look = QThread::create([self, config, newlyFlapping, subject, chart, chartUnits,
                                     chartGroup, chartTitle] {
        CHistoryStore store(config);
        QString error;
        QStringList users;
        if (store.open(&error))
            users = store.flapping(QDateTime::currentDateTime(), config.flapSessions,
                                   config.flapMinutes, &error);
        QStringList problems = CFlapNotice::MailAdministrator(newlyFlapping, config.flapSessions,
                                                              config.flapMinutes, subject);
        if (!error.isEmpty())
            problems.prepend(QStringLiteral("Unable to read the session history: ") + error);
        const bool read = error.isEmpty();
        // A chart that cannot be read leaves the export without one; the history's own
        // failures are told above.
        const QByteArray png =
            chart ? MakeChartPng(config, chartUnits, chartGroup, chartTitle) : QByteArray();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, users, problems, read, png] {
            if (!self)
                return;
            self->m_chartPng = png;
            for (const QString& p : problems) {
                const QString kind = p.section(QLatin1Char(':'), 0, 0);
                if (self->m_historyFailures.contains(kind))
                    continue;
                self->m_historyFailures << kind;
                self->status(p, true);
            }
            if (read)
                self->setFlappingUsers(QSet<QString>(users.begin(), users.end()));
            Q_EMIT self->historyRecorded();
        });
    });
    connect(look, &QThread::finished, look, &QObject::deleteLater);
    look->start();
}

void CSessionController::setFlappingUsers(const QSet<QString>& users) {
    if (users == m_session.marks.flappingUsers)
        return;
    m_session.marks.flappingUsers = users;
    redraw();
    Q_EMIT rowMarksChanged(m_session.marks);
}

// ---- the accounting check -----------------------------------------------------------------

QHash<QString, CRadiusUnit> CSessionController::radiusUnits() const {
    std::lock_guard lock(m_pDoc->tableLock());
    QHash<QString, CRadiusUnit> units;
    for (const CPolledUnit& u : std::as_const(m_pDoc->m_polled))
        units.insert(u.alias, u.radius);
    return units;
}

void CSessionController::setUnaccounted(const QSet<QString>& keys) {
    if (keys == m_session.marks.unaccounted)
        return;
    m_session.marks.unaccounted = keys;
    // A run under way draws them with its own rebuild.
    if (!isBusy())
        redraw();
    Q_EMIT rowMarksChanged(m_session.marks);
}

// After every run, when an accounting database is set, the sessions the units showed are
// compared with its open records on a thread of their own; the sessions without one are
// marked in the list. A database that cannot be read is told in the status line only (the
// marks stay as they were): a refreshing window must never stop at a message box.
void CSessionController::checkAccounting(const CRunOutcome& outcome) {
    if (outcome.kind == RunKind::SystemInfo || outcome.end == CRunOutcome::End::Killed)
        return;
    const CAccountingConfig config = CAccountingConfig::Read();
    if (!config.isSet()) {
        setUnaccounted({});
        return;
    }
    if (m_bChecking) {
        m_bCheckAgain = true;
        return;
    }
    startAccountingCheck(config);
}

CPollSnapshot CSessionController::lastPoll() const {
    if (!m_lastPoll && m_lastOutcome)
        m_lastPoll = CPollSnapshot::Take(*m_pDoc, *m_lastOutcome, m_lastPolledAt);
    return m_lastPoll.value_or(CPollSnapshot());
}

void CSessionController::startAccountingCheck(const CAccountingConfig& config) {
    m_bChecking = true;
    const CPollSnapshot snapshot = lastPoll();
    const QHash<QString, CRadiusUnit> units = radiusUnits();
    const QPointer<CSessionController> self(this);
    QThread* check = QThread::create([self, snapshot, units, config] {
        const CGhostReport report = CheckAccounting(snapshot, units, config);
        const QSet<QString> keys = report.marks().unaccounted;
        const QString error = report.error;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, keys, error] {
            if (!self)
                return;
            self->m_bChecking = false;
            if (error.isEmpty())
                self->setUnaccounted(keys);
            else
                self->status(error, false);
            Q_EMIT self->accountingChecked(error);
            // A run that ended meanwhile is checked now (one under way is checked when it
            // ends).
            if (std::exchange(self->m_bCheckAgain, false) && !self->isBusy()) {
                const CAccountingConfig now = CAccountingConfig::Read();
                if (now.isSet())
                    self->startAccountingCheck(now);
            }
        });
    });
    connect(check, &QThread::finished, check, &QObject::deleteLater);
    check->start();
}

// ---- commands on a thread of their own ---------------------------------------------------

bool CSessionController::holdWhileActing(std::function<void()> command) {
    if (!isActing())
        return false;
    m_held.append(std::move(command));
    return true;
}

void CSessionController::startAction(std::function<void()> body, std::function<void()> done) {
    Q_EMIT actionStarted();
    m_pAction = QThread::create(std::move(body));
    connect(m_pAction, &QThread::finished, this, [this, done] {
        done();
        endAction();
    });
    m_pAction->start();
}

void CSessionController::endAction() {
    m_pAction->wait();
    delete m_pAction;
    m_pAction = nullptr;
    m_pHangUp.reset();
    Q_EMIT actionFinished();
    // What was asked for meanwhile, in the order it was asked; a second command held here
    // holds the ones after it again.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& command : held) {
        if (!holdWhileActing(command))
            command();
    }
}

void CSessionController::actionStatus(const QString& text) {
    if (!m_bClosing)
        status(text, true);
}

void CSessionController::actionMessage(const QString& text, int icon) {
    if (!m_bClosing)
        Q_EMIT messageNeeded(text, icon);
}

bool CSessionController::actionRootPassword(QString* typed) {
    return !m_bClosing && m_askRoot && m_askRoot(typed);
}

bool CSessionController::hangUp(const QList<int>& rows) {
    if (isBusy() || isActing() || rows.isEmpty())
        return false;
    auto cmd = std::make_shared<CHangUpCommand>();
    cmd->headers = m_session.list.headers;
    for (int r : rows)
        cmd->rows.append({r, m_session.list.rows.at(r).cells});
    const CQuorviaDoc& d = *m_pDoc;
    cmd->multi = d.m_bMulti != 0;
    cmd->host = d.m_strHost;
    cmd->community = d.m_strCommunity;
    cmd->snmp = d.m_snmp;
    for (const CPolledUnit& u : d.m_polled)
        cmd->units.append({u.alias, u.address, u.community, u.password, u.snmp, u.radius});
    const CHostParams::Fields f = m_pHostParams->get();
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
                    Q_EMIT rowsRemoved();
                });
    return true;
}

bool CSessionController::emailFile(const QStringList& users, const QString& file) {
    if (isActing())
        return false;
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
                Q_EMIT messageNeeded(QStringLiteral("Unable to connect to Mail server."),
                                     CMessageBox::Exclamation);
            else if (!notSent->isEmpty())
                Q_EMIT messageNeeded(QStringLiteral("The file could not be delivered to: ") +
                                         notSent->join(QStringLiteral(", ")),
                                     CMessageBox::Exclamation);
        });
    return true;
}
