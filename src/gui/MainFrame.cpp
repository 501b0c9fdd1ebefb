/*
 * Runs the main window: it hosts the session windows in an MDI area and routes menu, toolbar and
 * host bar commands to whichever session is active. NewSession wires each view's signals to the
 * message pane, the status log and the tray animation, and OpenSession builds on it to load a
 * document. Settings are read into members in the constructor, and closeEvent writes from those
 * members. InitialShowWindow must follow construction, since it makes the tray icon and enables
 * saving of the window's place. m_bClosing keeps late signals from touching the menus during
 * shutdown.
 */
#include "MainFrame.h"
#include "WindowPlacement.h"

#include "ChildFrame.h"
#include "HostBar.h"
#include "QuorviaView.h"
#include "SessionIcons.h"
#include "SystemInformation.h"

#include "app/AppPaths.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "collect/QuorConfig.h"
#include "collect/QuorviaDoc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace {

const QString kSettings = QStringLiteral("QuorviaSettings");
const QString kStartup = QStringLiteral("Startup");
const QString kRecentSection = QStringLiteral("Recent File List");
const QString kIdlePrompt = QStringLiteral("Input Hostname & Community");
const QString kTrayTip = QStringLiteral("Quorvia") + QStringLiteral("Version 2.86a (032299)");

// One handler for the whole program, made on first use. While it is empty, askFileName shows the
// real file dialogs.
CMainFrame::FileNameHandler& fileNameHandler() {
    static CMainFrame::FileNameHandler handler;
    return handler;
}

// The program's icon, and its dimmed twin for the tray's blinking.
QIcon programIcon(bool lit) {
    // A pixmap needs the application object, so this cannot be called from a static initializer.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(lit ? QColor(30, 90, 170) : QColor(120, 130, 150));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8, 8, 14, 14));
    p.drawLine(QPointF(19, 19), QPointF(25, 25));
    return QIcon(pm);
}

} // namespace

CMainFrame::CMainFrame() {
    setObjectName(QStringLiteral("Quorvia"));
    setWindowTitle(QStringLiteral("Quorvia Session Viewer"));
    setWindowIcon(programIcon(true));

    // The password is stored in its CryptPass form. The same call is applied here and again in
    // closeEvent, and an empty password skips it both times.
    m_strPassword = SettingText(kSettings, "MMS");
    if (!m_strPassword.isEmpty())
        m_strPassword = CQuorConfig::CryptPass(m_strPassword);
    m_bEnableAutoStart = SettingInt(kStartup, "EnableAutoStart");
    m_bStartInTray = SettingInt(kStartup, "StartInTray");
    m_bDebugLog = SettingInt(kSettings, "DebugLog");
    m_strDebugLogFile = SettingText(kSettings, "DebugLogFile");
    if (m_bDebugLog == 1) {
        // The session message log: appended to, never truncated; a log that cannot be opened
        // turns logging off without a word.
        m_log.setFileName(QDir(CurrentPath()).filePath(m_strDebugLogFile));
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            m_bDebugLog = 0;
    }
    m_bShowIcon = SettingInt(kSettings, "ShowIcon");
    m_bShowLights = SettingInt(kSettings, "ShowLights");
    // The key's spelling must stay the same here and in closeEvent, or the saved number is no
    // longer found.
    m_nStartSessions = SettingInt(kStartup, "StartSesssions");
    m_nTile = SettingInt(kStartup, "Tile");
    // The keys count from File1. Empty slots are skipped, so the list holds only real paths and
    // may be shorter than kRecentFiles.
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString path = GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i));
        if (!path.isEmpty())
            m_recent << path;
    }

    m_pMdi = new QMdiArea(this);
    m_pMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdi);
    // Also fires with no window when the last one goes, which is when the title falls back to the
    // plain program name.
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this] {
        updateMenus();
        if (CChildFrame* child = activeChild())
            setWindowTitle(QStringLiteral("Quorvia Session Viewer - ") + child->windowTitle());
        else
            setWindowTitle(QStringLiteral("Quorvia Session Viewer"));
    });

    // The host bar must exist before createMenus, which takes its toggle action for the View menu.
    // It joins the toolbar area only afterwards, behind the break that createMenus adds last.
    m_pHostBar = new CHostBar(this);
    createMenus();
    addToolBar(Qt::TopToolBarArea, m_pHostBar);
    // The view is looked up when the signal arrives, so the request goes to the session active at
    // that moment and is dropped when there is none.
    connect(m_pHostBar, &CHostBar::viewHostRequested, this, [this] {
        if (CQuorviaView* v = activeView())
            v->ViewSessionInfo();
    });
    connect(m_pHostBar, &CHostBar::viewGroupRequested, this, [this] {
        if (CQuorviaView* v = activeView())
            v->LaunchMQR();
    });

    m_pMessage = new QLabel(kIdlePrompt, this);
    statusBar()->addWidget(m_pMessage, 1);

    // Each tick flips the icon, so a full blink takes one second.
    m_blink.setInterval(500);
    connect(&m_blink, &QTimer::timeout, this, &CMainFrame::onBlink);

    // Only the normal rectangle is restored here; whether the window starts minimized, maximized
    // or in the tray is decided in InitialShowWindow.
    if (const auto saved = ReadPlacement(QStringLiteral("Main")))
        setGeometry(NormalRect(*saved));
    else
        resize(960, 600);
    updateMenus();
}

CMainFrame::~CMainFrame() {
    // Set again here because a frame can be destroyed without a close event, and its runs must be
    // ended in that case too.
    m_bClosing = true;
    KillAllSessions();
    // The windows going down with the frame must not call back into it half destroyed.
    m_pMdi->disconnect(this);
    // Windows already closed but not yet deleted count too.
    for (CChildFrame* child : findChildren<CChildFrame*>()) {
        child->disconnect(this);
        child->view()->disconnect(this);
    }
    // The window was made without a parent, so nothing else deletes it with the frame. The guarded
    // pointer is null if it has already gone.
    if (m_pSysInfo)
        delete m_pSysInfo.data();
}

// Takes a pointer to a view method and looks up the active view at each call, so one menu action
// serves every session window. Without a session the command does nothing.
template <typename F> void CMainFrame::onView(F command) {
    if (CQuorviaView* v = activeView())
        (v->*command)();
}

void CMainFrame::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New\tCtrl+N"), QKeySequence(QStringLiteral("Ctrl+N")), this,
                    [this] { NewSession(); });
    file->addAction(QStringLiteral("&Open...\tCtrl+O"), QKeySequence(QStringLiteral("Ctrl+O")),
                    this, &CMainFrame::OnFileOpen);
    QAction* close = file->addAction(QStringLiteral("&Close"), this, [this] {
        if (CChildFrame* c = activeChild())
            c->close();
    });
    QAction* save =
        file->addAction(QStringLiteral("&Save\tCtrl+S"), QKeySequence(QStringLiteral("Ctrl+S")),
                        this, [this] { OnFileSave(false); });
    QAction* saveAs =
        file->addAction(QStringLiteral("Save &As..."), this, [this] { OnFileSave(true); });
    // Actions in this list are greyed by updateMenus while no session window exists.
    m_sessionActions << close << save << saveAs;
    file->addSeparator();
    m_pRecentMenu = file->addMenu(QStringLiteral("Recent Files"));
    rebuildRecentMenu();
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* hostBarToggle = m_pHostBar->toggleViewAction();
    hostBarToggle->setText(QStringLiteral("&Host Bar"));
    hostBarToggle->setStatusTip(QStringLiteral("Show or hide Host Bar"));
    view->addAction(hostBarToggle);
    QAction* statusToggle = view->addAction(QStringLiteral("&Status Bar"));
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    m_pLaunchMinimized = view->addAction(QStringLiteral("&Launch Minimized"));
    m_pLaunchMinimized->setCheckable(true);
    // Set before the connection below, so taking over the saved value does not count as a user's
    // change. The settings must therefore be read before the menus are made.
    m_pLaunchMinimized->setChecked(m_bStartInTray == 1);
    m_pLaunchMinimized->setStatusTip(QStringLiteral("Launch Quorvia In System Tray"));
    connect(m_pLaunchMinimized, &QAction::toggled, this,
            [this](bool on) { m_bStartInTray = on ? 1 : 0; });

    QMenu* session = menuBar()->addMenu(QStringLiteral("&Session"));
    // Makes an action that runs a command on the active view and enters it in m_sessionActions.
    // Actions made without it, such as "Stop All Sessions" and "Clear System Window", are not
    // greyed along with the sessions.
    auto add = [&](QMenu* menu, const QString& text, const QString& keys, const QString& tip,
                   void (CQuorviaView::*command)()) {
        QAction* a = menu->addAction(text);
        if (!keys.isEmpty())
            a->setShortcut(QKeySequence(keys));
        a->setStatusTip(tip);
        // The command is captured by value because the connection outlives this call.
        connect(a, &QAction::triggered, this, [this, command] { onView(command); });
        m_sessionActions << a;
        return a;
    };
    add(session, QStringLiteral("&View\tCtrl+G"), "Ctrl+G",
        QStringLiteral("View Session Information"), &CQuorviaView::OnGetinfo);
    add(session, QStringLiteral("&ZivavUzoz\tCtrl+M"), "Ctrl+M",
        QStringLiteral("Get ZivavUzoz Session Information"), &CQuorviaView::OnMquor);
    add(session, QStringLiteral("System &Information\tCtrl+I"), "Ctrl+I",
        QStringLiteral("Retrieve System Information"), &CQuorviaView::OnSysinfo);
    m_pClearSysInfo = session->addAction(QStringLiteral("&Clear System Window"));
    m_pClearSysInfo->setStatusTip(QStringLiteral("Clear System Information Window"));
    m_pClearSysInfo->setEnabled(false);
    connect(m_pClearSysInfo, &QAction::triggered, this, [this] {
        if (m_pSysInfo)
            m_pSysInfo->Clear();
    });
    session->addSeparator();
    add(session, QStringLiteral("&Refresh\tF5"), "F5",
        QStringLiteral("Refresh the current document"), &CQuorviaView::OnRefreshview);
    add(session, QStringLiteral("Re&draw View"), QString(), QStringLiteral("Redraw View"),
        &CQuorviaView::OnRedraw);
    add(session, QStringLiteral("&Stop/Halt\tESC"), "Esc", QStringLiteral("Stop Current Process"),
        &CQuorviaView::OnStop);
    QAction* stopAll = session->addAction(QStringLiteral("S&top All Sessions\tCtrl+Q"));
    stopAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    stopAll->setStatusTip(QStringLiteral("Stop All Sessions"));
    connect(stopAll, &QAction::triggered, this, &CMainFrame::OnSessionStopallsessions);

    QMenu* exportMenu = menuBar()->addMenu(QStringLiteral("&Export"));
    add(exportMenu, QStringLiteral("To &Html..."), QString(), QStringLiteral("Export To HTML"),
        &CQuorviaView::OnExportHtml);
    add(exportMenu, QStringLiteral("To &Text File..."), QString(),
        QStringLiteral("Export To Delimited Text File"), &CQuorviaView::OnExportText);

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(QStringLiteral("&Cascade"), m_pMdi, &QMdiArea::cascadeSubWindows);
    window->addAction(QStringLiteral("&Tile Horizontally"), this, &CMainFrame::TileHorizontally);
    window->addAction(QStringLiteral("Tile &Vertically"), this, &CMainFrame::TileVertically);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Quorvia..."), this, &CMainFrame::OnAppAbout);

    // The session bar: the commands used most, beside the host bar.
    QToolBar* bar = addToolBar(QStringLiteral("Session Bar"));
    bar->setObjectName(QStringLiteral("SessionBar"));
    // The bar shares the menu's own action objects, so enabling, shortcuts and triggers stay in
    // step. Additions to the Session menu above this loop appear on the bar by themselves.
    for (QAction* a : session->actions())
        if (!a->isSeparator() && a != m_pClearSysInfo)
            bar->addAction(a);
    // The button text drops the shortcut and the mnemonic mark: "&View" with its tab and "Ctrl+G"
    // becomes "View". The menu text stays as it was.
    for (QAction* a : bar->actions())
        a->setIconText(a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
    // The constructor adds the host bar after this, so the break gives it a row of its own.
    addToolBarBreak();
}

void CMainFrame::LogStatus(const QString& text) {
    if (m_bDebugLog != 1 || !m_log.isOpen())
        return;
    m_log.seek(m_log.size());
    m_log.write(text.toLocal8Bit() + '\n');
    // Flushed after each line, so the text leaves the program's buffer at once and is not held
    // until the log closes.
    m_log.flush();
}

void CMainFrame::OnAppAbout() {
    QMessageBox::about(
        this, QStringLiteral("About Quorvia"),
        QStringLiteral("Quorvia Session Viewer\nVersion %1").arg(QStringLiteral(QUORVIA_VERSION)));
}

void CMainFrame::updateMenus() {
    // Views and windows still send signals while the frame shuts down; they must not reach the
    // menus then.
    if (m_bClosing)
        return;
    const bool any = activeChild() != nullptr;
    for (QAction* a : m_sessionActions)
        a->setEnabled(any);
    m_pClearSysInfo->setEnabled(!m_pSysInfo.isNull());
}

void CMainFrame::rebuildRecentMenu() {
    m_pRecentMenu->clear();
    for (int i = 0; i < m_recent.size(); ++i) {
        // The action keeps its own copy of the path, because opening a file reorders m_recent.
        const QString path = m_recent.at(i);
        m_pRecentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path), this,
                                 [this, path] { OpenSession(path); });
    }
    m_pRecentMenu->setEnabled(!m_recent.isEmpty());
}

void CMainFrame::addRecent(const QString& path) {
    // Made absolute first, so the same file reached by different relative paths takes one entry.
    // Removing it before the prepend moves a known file to the top instead of listing it twice.
    const QString full = QFileInfo(path).absoluteFilePath();
    m_recent.removeAll(full);
    m_recent.prepend(full);
    while (m_recent.size() > kRecentFiles)
        m_recent.removeLast();
    // All slots are written, not just the filled ones: value(i) is empty past the end, which
    // clears entries left from before.
    for (int i = 0; i < kRecentFiles; ++i)
        WriteProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1), m_recent.value(i));
    rebuildRecentMenu();
}

// Makes, wires and shows an empty session window and returns it active. The MDI area owns the
// window, so callers must not delete it.
CChildFrame* CMainFrame::NewSession() {
    auto* child = new CChildFrame(this);
    CQuorviaView* view = child->view();
    view->setTitle(QStringLiteral("Session %1").arg(++m_nNewCount));
    connect(view, &CQuorviaView::mainStatus, this, [this](const QString& text) {
        m_pMessage->setText(text);
        // Painted at once, so the text shows even when the sender keeps the GUI thread busy and no
        // paint event gets its turn.
        m_pMessage->repaint();
    });
    connect(view, &CQuorviaView::statusShown, this, &CMainFrame::LogStatus);
    connect(view, &CQuorviaView::collectionStarted, this, &CMainFrame::StartAnimate);
    connect(view, &CQuorviaView::collectionEnded, this, &CMainFrame::StopAnimate);
    // The signal comes while the window is still being destroyed. Waiting for the event loop lets
    // that finish before updateMenus asks which window is active.
    connect(child, &QObject::destroyed, this, [this] {
        if (!m_bClosing)
            QTimer::singleShot(0, this, &CMainFrame::updateMenus);
    });
    m_pMdi->addSubWindow(child);
    child->setWindowIcon(windowIcon());
    // Before the first show the area has no size of its own yet: go by the frame's.
    const QSize area = m_pMdi->isVisible() ? m_pMdi->viewport()->size() : size() - QSize(0, 120);
    // New windows take 85 percent of the area, but at least 400 by 240: a hidden frame of 960 by
    // 600 counts as 960 by 480 and gives 816 by 408.
    child->resize(qMax(400, area.width() * 17 / 20), qMax(240, area.height() * 17 / 20));
    if (m_pHostBar->m_nMaximize == 1)
        child->showMaximized();
    else
        child->show();
    m_pMdi->setActiveSubWindow(child);
    updateMenus();
    return child;
}

// The window is made first because the document belongs to its view. When loading fails the window
// is closed again, the document's error is shown and null is returned.
CChildFrame* CMainFrame::OpenSession(const QString& path) {
    CChildFrame* child = NewSession();
    CQuorviaDoc& doc = child->view()->doc();
    if (!doc.LoadFile(path)) {
        child->close();
        CMessageBox::show(QStringLiteral("Unable to open %1: %2").arg(path, doc.m_strError),
                          CMessageBox::Exclamation);
        return nullptr;
    }
    doc.m_bLoaded = 1;
    child->view()->setTitle(QFileInfo(path).fileName());
    // OnFileSave reads this property to save without asking. A session from NewSession has none,
    // so its first save asks for a name.
    child->setProperty("path", QFileInfo(path).absoluteFilePath());
    child->view()->OnLoaded();
    addRecent(path);
    return child;
}

void CMainFrame::OnFileOpen() {
    const QString path =
        askFileName(this, QStringLiteral("Open"), QStringLiteral("Quorvia Session (*.quor)"));
    if (!path.isEmpty())
        OpenSession(path);
}

void CMainFrame::OnFileSave(bool askName) {
    CChildFrame* child = activeChild();
    if (!child)
        return;
    QString path = child->property("path").toString();
    if (askName || path.isEmpty()) {
        path = askFileName(this, QStringLiteral("Save As"),
                           QStringLiteral("Quorvia Session (*.quor)"));
        // An empty answer means the user cancelled, and nothing is saved.
        if (path.isEmpty())
            return;
        if (!path.endsWith(QStringLiteral(".quor")))
            path += QStringLiteral(".quor");
    }
    CQuorviaDoc& doc = child->view()->doc();
    if (!doc.SaveFile(path)) {
        CMessageBox::show(QStringLiteral("Unable to save %1: %2").arg(path, doc.m_strError),
                          CMessageBox::Exclamation);
        return;
    }
    // The path, title and recent list change only after a successful save, so a failed "Save As"
    // leaves the session tied to its former file.
    child->setProperty("path", QFileInfo(path).absoluteFilePath());
    child->view()->setTitle(QFileInfo(path).fileName());
    addRecent(path);
}

QString CMainFrame::askFileName(QWidget* parent, const QString& title, const QString& filter) {
    if (fileNameHandler())
        return fileNameHandler()(parent, title, filter);
    // The title is more than a caption here: exactly "Open" gives the open dialog, any other text
    // the save dialog.
    if (title == QLatin1String("Open"))
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

void CMainFrame::setFileNameHandler(FileNameHandler handler) {
    fileNameHandler() = std::move(handler);
}

CChildFrame* CMainFrame::activeChild() const {
    QMdiSubWindow* sub = m_pMdi->activeSubWindow();
    // The area reports no active window while another application has the focus. The current
    // window then stands in, so commands and menus keep their session.
    if (!sub && !m_pMdi->subWindowList().isEmpty())
        sub = m_pMdi->currentSubWindow();
    return qobject_cast<CChildFrame*>(sub);
}

CQuorviaView* CMainFrame::activeView() const {
    CChildFrame* child = activeChild();
    return child ? child->view() : nullptr;
}

QList<CChildFrame*> CMainFrame::children() const {
    QList<CChildFrame*> result;
    for (QMdiSubWindow* sub : m_pMdi->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(sub))
            result << child;
    return result;
}

// Returns the one system information window, making and showing it on the first call or after the
// former one was deleted.
CSystemInformation* CMainFrame::LaunchInfoWindow() {
    if (!m_pSysInfo) {
        m_pSysInfo = new CSystemInformation();
        connect(m_pSysInfo, &CSystemInformation::closed, this,
                [this] { m_pClearSysInfo->setEnabled(false); });
        m_pSysInfo->show();
        m_pClearSysInfo->setEnabled(true);
    }
    return m_pSysInfo;
}

void CMainFrame::AddSystemInfo(const QStringList& fields, const QStringList& values) {
    // Blocks that arrive after the window was closed are dropped; they do not open it again.
    if (m_pSysInfo && m_pSysInfo->isVisible())
        m_pSysInfo->AddBlock(fields, values);
}

void CMainFrame::OnSessionStopallsessions() {
    for (CChildFrame* child : children())
        child->view()->OnStop();
}

void CMainFrame::KillAllSessions() {
    // Only views with a run under way are killed, whereas the "Stop All Sessions" command calls
    // OnStop on every view.
    for (CChildFrame* child : children())
        if (child->view()->isBusy())
            child->view()->KillSession();
}

void CMainFrame::TileHorizontally() {
    // Wide windows, one above the other.
    const QList<QMdiSubWindow*> subs = m_pMdi->subWindowList();
    if (subs.isEmpty())
        return;
    // Whole pixels only: three windows in a height of 500 get 166 each, and 2 pixels stay free at
    // the bottom.
    const int h = m_pMdi->viewport()->height() / int(subs.size());
    int y = 0;
    for (QMdiSubWindow* sub : subs) {
        // A maximized or minimized window must return to its normal state first, or the geometry
        // would not show.
        sub->showNormal();
        sub->setGeometry(0, y, m_pMdi->viewport()->width(), h);
        y += h;
    }
}

void CMainFrame::TileVertically() {
    // Tall windows, side by side.
    const QList<QMdiSubWindow*> subs = m_pMdi->subWindowList();
    if (subs.isEmpty())
        return;
    const int w = m_pMdi->viewport()->width() / int(subs.size());
    int x = 0;
    for (QMdiSubWindow* sub : subs) {
        sub->showNormal();
        sub->setGeometry(x, 0, w, m_pMdi->viewport()->height());
        x += w;
    }
}

void CMainFrame::createTray() {
    // A ShowIcon setting of 0 is what allows the icon; any other value keeps it away. Callers must
    // therefore expect m_pTray to stay null, and a second call changes nothing.
    if (m_pTray || m_bShowIcon != 0 || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_pTray = new QSystemTrayIcon(programIcon(true), this);
    m_pTray->setToolTip(kTrayTip);
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->addAction(QStringLiteral("&Open"), this, &CMainFrame::BringToFront);
    // The same switch as "&Launch Minimized", under the tray's own text.
    QAction* inTray = m_pTrayMenu->addAction(QStringLiteral("&Launch In System Tray"));
    inTray->setCheckable(true);
    inTray->setChecked(m_pLaunchMinimized->isChecked());
    // The two switches drive each other without looping, because setChecked signals only when the
    // state really changes.
    connect(inTray, &QAction::toggled, m_pLaunchMinimized, &QAction::setChecked);
    connect(m_pLaunchMinimized, &QAction::toggled, inTray, &QAction::setChecked);
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(QStringLiteral("&About Quorvia..."), this, &CMainFrame::OnAppAbout);
    m_pTrayMenu->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    m_pTray->setContextMenu(m_pTrayMenu);
    connect(m_pTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    BringToFront();
            });
    m_pTray->show();
}

void CMainFrame::StartAnimate() {
    // Counts the runs under way, since several sessions can collect at once. With two started, the
    // first end leaves 1 and the blinking goes on; the second stops it.
    ++m_nAnimate;
    if (m_pTray && m_bShowLights == 0 && !m_blink.isActive())
        m_blink.start();
}

void CMainFrame::StopAnimate() {
    // An end without a matching start must not push the count below zero, or the next run's end
    // would come out wrong.
    if (m_nAnimate > 0)
        --m_nAnimate;
    if (m_nAnimate == 0) {
        m_blink.stop();
        // The timer may stop on a dimmed icon, so the lit one is put back.
        if (m_pTray)
            m_pTray->setIcon(programIcon(true));
    }
}

void CMainFrame::onBlink() {
    m_bBlinkOn = !m_bBlinkOn;
    if (m_pTray)
        m_pTray->setIcon(programIcon(m_bBlinkOn));
}

void CMainFrame::InitialShowWindow() {
    const auto saved = ReadPlacement(QStringLiteral("Main"));
    if (!saved) {
        show();
        createTray();
    } else {
        // The tray comes first in this branch because the next step depends on it: hiding the
        // frame without an icon would leave no way to bring it back, so it is only minimized then.
        createTray();
        if (saved->showCmd == 2 || m_bStartInTray == 1) {
            if (m_pTray)
                hide();
            else
                showMinimized();
        } else if (saved->showCmd == 3) {
            showMaximized();
        } else {
            show();
        }
    }
    // Set last, so moves and resizes from the first show do not overwrite the saved placement
    // before it has been applied.
    m_bShown = true;
}

void CMainFrame::SaveWindowLocation() {
    if (!m_bShown)
        return;
    WritePlacement(QStringLiteral("Main"), PlacementOf(*this));
}

void CMainFrame::BringToFront() {
    // A visible window that is not minimized skips this, so a maximized frame keeps its size.
    if (isMinimized() || isHidden())
        showNormal();
    raise();
    activateWindow();
    if (CChildFrame* child = activeChild())
        child->update();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    SaveWindowLocation();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    SaveWindowLocation();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimized with a tray icon, only the tray icon stays.
    if (isMinimized() && m_pTray)
        QTimer::singleShot(0, this, &QWidget::hide);
    SaveWindowLocation();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Set before anything is stopped, so signals from ending runs and closing windows find the
    // menus already off limits.
    m_bClosing = true;
    KillAllSessions();
    // Saved while the frame still has its place on screen and before the session windows go.
    SaveWindowLocation();
    WriteProfileString(kSettings, "MMS",
                       m_strPassword.isEmpty() ? QString() : CQuorConfig::CryptPass(m_strPassword));
    WriteProfileInt(kStartup, "StartInTray", m_bStartInTray);
    WriteProfileInt(kSettings, "DebugLog", m_bDebugLog);
    WriteProfileString(kSettings, "DebugLogFile", m_strDebugLogFile);
    WriteProfileInt(kSettings, "ShowIcon", m_bShowIcon);
    WriteProfileInt(kSettings, "ShowLights", m_bShowLights);
    WriteProfileInt(kStartup, "StartSesssions", m_nStartSessions);
    // LogStatus checks that the log is open, so status texts sent after this point are dropped.
    if (m_log.isOpen())
        m_log.close();
    m_blink.stop();
    // The icon is taken down before the session windows close, and with it the tray menu that
    // could call back into the frame.
    if (m_pTray)
        m_pTray->hide();
    if (m_pSysInfo)
        m_pSysInfo->close();
    m_pMdi->closeAllSubWindows();
    event->accept();
}
