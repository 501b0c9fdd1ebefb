#include "run/RunController.h"

#include "document/QuorviaDoc.h"
#include "run/GetInfoThread.h"

CRunController::CRunController(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent)
    : QObject(parent), m_pHostParams(hostParams), m_pDoc(doc) {
    // For spies and variants; the worker hands over numbers only.
    qRegisterMetaType<CRunOutcome>();
    qRegisterMetaType<CRunOutcome::Unit>();
    makeWorker();
}

CRunController::~CRunController() {
    if (m_pWorker) {
        disconnect(m_pWorker, nullptr, this, nullptr);
        m_pWorker->Kill();
        CThreadWrapper::dispose(m_pWorker);
        m_pWorker = nullptr;
    }
}

void CRunController::makeWorker() {
    m_pWorker = new CGetInfoThread(m_pHostParams, m_pDoc);
    // The worker's signals come from its thread and are queued to this one; passed on from
    // here they keep their order.
    connect(m_pWorker, &CGetInfoThread::status, this, &CRunController::status);
    connect(m_pWorker, &CGetInfoThread::identification, this, &CRunController::identification);
    connect(m_pWorker, &CGetInfoThread::completion, this, &CRunController::completion);
    connect(m_pWorker, &CGetInfoThread::stopStatusTimer, this, &CRunController::stopStatusTimer);
    connect(m_pWorker, &CGetInfoThread::systemInfoRead, this, &CRunController::systemInfoRead);
    connect(m_pWorker, &CGetInfoThread::unitStarted, this, &CRunController::unitStarted);
    connect(m_pWorker, &CGetInfoThread::unitMerged, this, &CRunController::onUnit);
    connect(m_pWorker, &CGetInfoThread::runOutcome, this, &CRunController::onOutcome);
}

bool CRunController::start(RunKind kind, const Options& options) {
    if (!m_pWorker)
        makeWorker();
    // One run at a time, until its owner has been told how it ended: a run may end before
    // its start has returned.
    if (m_bGoing || m_pWorker->isRunning() || m_pWorker->isBusy())
        return false;
    if (options.autoHangUp)
        m_pDoc->m_bAutoHangup = *options.autoHangUp ? 1 : 0;
    m_nKind = kind;
    CGetInfoThread::Request request;
    request.kind = kind;
    request.dryRun = options.dryRun;
    m_bGoing = m_pWorker->start(request) == 1;
    return m_bGoing;
}

bool CRunController::start(RunKind kind) {
    return start(kind, Options());
}

void CRunController::stop() {
    if (CGetInfoThread* w = m_pWorker)
        w->Stop();
}

void CRunController::kill() {
    if (!m_pWorker)
        return;
    const bool going = m_bGoing || m_pWorker->isRunning() || m_pWorker->isBusy();
    m_bGoing = false;
    disconnect(m_pWorker, nullptr, this, nullptr);
    m_pWorker->Kill();
    CThreadWrapper::dispose(m_pWorker);
    m_pWorker = nullptr;
    if (!going)
        return;
    m_last = CRunOutcome();
    m_last.kind = m_nKind;
    m_last.end = CRunOutcome::End::Killed;
    Q_EMIT finished(m_last);
}

bool CRunController::isBusy() const {
    return m_bGoing || (m_pWorker && (m_pWorker->isBusy() || m_pWorker->isRunning()));
}

bool CRunController::isRunning() const {
    return m_pWorker && m_pWorker->isRunning();
}

std::mutex& CRunController::tableLock() {
    return m_pDoc->tableLock();
}

void CRunController::onUnit(int run, int index) {
    // A report of a worker given up by kill() may still have been on its way.
    if (!m_pWorker || sender() != m_pWorker)
        return;
    CRunOutcome::Unit unit;
    if (m_pWorker->outcomeUnit(run, index, &unit))
        Q_EMIT unitFinished(unit);
}

void CRunController::onOutcome(int run) {
    if (!m_pWorker || sender() != m_pWorker)
        return;
    // A run started since the report was sent is the owner's now: its thread stays.
    if (!m_pWorker->isRunning() && !m_pWorker->isBusy())
        m_pWorker->stop();
    CRunOutcome outcome;
    if (!m_pWorker->finishedOutcome(run, &outcome))
        return; // a later run has ended already; its own report follows
    m_last = outcome;
    m_bGoing = false;
    Q_EMIT finished(m_last);
}
