/*
 * Starts one copy of the program per listening name and connects it to later starts. InitInstance
 * takes the screenshot option out of the arguments, tries to hand over to a copy already listening
 * on the local socket and, when none answers, listens itself and builds the main frame with its
 * windows. Later starts arrive in onNewConnection, which counts them and raises the frame.
 * takeScreenshot runs from the event loop, and only when a screenshot file was given.
 * InstallMessageBoxes needs no application object: it sets handlers for the whole process.
 */
#include "shell/QuorviaApp.h"

#include "session/QuorviaView.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/AppPaths.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

QString& nameOverride() {
    static QString name;
    return name;
}

const QByteArray kActivate = "activate\n";

} // namespace

CQuorviaApp::CQuorviaApp() = default;

CQuorviaApp::~CQuorviaApp() {
    // The frame goes first: its host bar writes the settings and the groups file.
    m_pFrame.reset();
    if (m_pServer)
        m_pServer->close();
}

QString CQuorviaApp::instanceName() {
    if (!nameOverride().isEmpty())
        return nameOverride();
    return QStringLiteral("Quorvia-%1").arg(getuid());
}

// Must come before InitInstance, which reads the name once; an empty name brings back the per-user
// one.
void CQuorviaApp::setInstanceName(const QString& name) {
    nameOverride() = name;
}

// Blocks for up to a second to connect and up to another to send. True means that the connection
// was made; the outcome of the write is not looked at.
bool CQuorviaApp::activateRunning(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

void CQuorviaApp::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The newline is trimmed off the word searched for, so "activate" matches with or
            // without it.
            if (!socket->readAll().contains(kActivate.trimmed()))
                return;
            ++m_nActivations;
            if (m_pFrame)
                m_pFrame->BringToFront();
            Q_EMIT activated();
        });
        // Bytes that came in before the lambda was connected may not be signalled again, so the
        // signal is raised by hand.
        if (socket->bytesAvailable() > 0)
            Q_EMIT socket->readyRead();
    }
}

int CQuorviaApp::InitInstance(QStringList arguments, QString* error) {
    if (!CAppPaths::applyGlobalOptions(arguments, error))
        return 0;
    // After a removal the index steps back, because the next argument has moved into the freed
    // place: with "--screenshot a.png x", i goes from 0 to -1 and the loop's ++ brings it to "x".
    for (int i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        if (a == QLatin1String("--screenshot") && i + 1 < arguments.size()) {
            m_strScreenshot = arguments.at(i + 1);
            arguments.remove(i, 2);
            --i;
        } else if (a.startsWith(QLatin1String("--screenshot="))) {
            // Everything after the first '=' is taken, so "--screenshot=a=b.png" gives "a=b.png".
            m_strScreenshot = a.section(QLatin1Char('='), 1);
            arguments.removeAt(i--);
        }
    }

    // One copy per user desktop: a second start brings the first to the front and ends.
    const QString name = instanceName();
    if (activateRunning(name))
        return 0;
    // Only right after activateRunning has failed: removing the name earlier would cut off a
    // running copy.
    QLocalServer::removeServer(name); // left behind by a copy that did not end cleanly
    m_pServer = std::make_unique<QLocalServer>();
    // The access option takes effect in listen, so it has to be set before.
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_pServer->listen(name)) {
        if (error)
            *error = QStringLiteral("cannot listen as %1: %2").arg(name, m_pServer->errorString());
        return 0;
    }
    connect(m_pServer.get(), &QLocalServer::newConnection, this, &CQuorviaApp::onNewConnection);

    m_pFrame = std::make_unique<CMainFrame>();
    // Queued, so that the frame finishes handling its close before the program quits.
    connect(m_pFrame.get(), &CMainFrame::frameClosed, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
    const QString path = arguments.isEmpty() ? QString() : arguments.first();
    if (path.isEmpty())
        m_pFrame->NewSession();
    else if (!m_pFrame->OpenSession(path))
        return 0;
    m_pFrame->InitialShowWindow();

    m_pFrame->hostBar()->LoadConfig();
    // The first window took the first start-up slot (unless it shows a file); one more
    // window for each slot left.
    while (m_pFrame->startSlotsLeft() > 0)
        m_pFrame->NewSession();
    // Any other tile value leaves the windows as they were opened.
    if (m_pFrame->tile() == 0)
        m_pFrame->TileVertically();
    else if (m_pFrame->tile() == 1)
        m_pFrame->TileHorizontally();

    // A zero timer waits for the event loop, which starts after this method has returned.
    if (!m_strScreenshot.isEmpty())
        QTimer::singleShot(0, this, &CQuorviaApp::takeScreenshot);
    return 1;
}

void CQuorviaApp::takeScreenshot() {
    // Show the selected group in the first window, then grab the main window.
    CQuorviaView* view = m_pFrame->activeView();
    auto grab = [this] {
        m_pFrame->grab().save(m_strScreenshot);
        QApplication::quit();
    };
    if (!view || m_pFrame->hostBar()->groupBox()->currentText().isEmpty()) {
        QTimer::singleShot(500, this, grab);
        return;
    }
    // Connected before OnEnter starts the run, so that even a run that ends at once is noticed.
    // The 300 ms leave time for the window to repaint.
    connect(view, &CQuorviaView::runFinished, this, [grab] { QTimer::singleShot(300, grab); });
    // If the run has not ended after a minute, the window is grabbed as it stands.
    QTimer::singleShot(60000, this, grab);
    m_pFrame->hostBar()->OnEnter(true);
}

void CQuorviaApp::InstallMessageBoxes() {
    // A settings file that cannot be written is told once per reason, not at every change.
    CSettingsStore::setWriteFailureHandler([](const QString& reason) {
        // Only the last reason is remembered: A, A, B, A shows three boxes.
        static QString told;
        static bool showing = false;
        // The box runs its own event loop, in which another write can fail; without the flag boxes
        // would pile up. A reason dropped here is not remembered, so it can still be told later.
        if (showing || reason == told)
            return;
        told = reason;
        showing = true;
        CMessageBox::show(reason, CMessageBox::Exclamation);
        showing = false;
    });
    CMessageBox::setHandler([](const QString& text, int icon, int buttons) {
        auto ask = [&]() -> int {
            QMessageBox box(QApplication::activeWindow());
            box.setWindowTitle(QStringLiteral("Quorvia"));
            box.setText(text);
            switch (icon) {
            case CMessageBox::Stop:
                box.setIcon(QMessageBox::Critical);
                break;
            case CMessageBox::Question:
                box.setIcon(QMessageBox::Question);
                break;
            case CMessageBox::Exclamation:
                box.setIcon(QMessageBox::Warning);
                break;
            case CMessageBox::Information:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
            }
            if (buttons == CMessageBox::YesNo)
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            else if (buttons == CMessageBox::OkCancel)
                box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            else
                box.setStandardButtons(QMessageBox::Ok);
            // A box asked during a busy stretch shows the ordinary pointer while it is up.
            const bool busy = QApplication::overrideCursor() != nullptr;
            // Override cursors form a stack: the arrow is pushed here and popped after the box,
            // which brings the busy pointer back.
            if (busy)
                QApplication::setOverrideCursor(Qt::ArrowCursor);
            const int chosen = box.exec();
            if (busy)
                QApplication::restoreOverrideCursor();
            switch (chosen) {
            case QMessageBox::Yes:
                return CMessageBox::IdYes;
            case QMessageBox::No:
                return CMessageBox::IdNo;
            case QMessageBox::Cancel:
                return CMessageBox::IdCancel;
            default:
                return CMessageBox::IdOk;
            }
        };
        // A blocking queued call to the thread it is made from would deadlock, so the window's
        // thread asks directly.
        if (QThread::currentThread() == qApp->thread())
            return ask();
        // A worker's question waits for the answer given on the window's thread.
        int answer = CMessageBox::IdOk;
        // Capturing by reference holds because the worker stays blocked until the lambda has run.
        // It must not hold a lock that the window's thread needs meanwhile.
        QMetaObject::invokeMethod(
            qApp, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}
