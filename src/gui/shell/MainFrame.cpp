/*
 * Runs the main window: an MDI area of session windows, two tool bars, the menus, the tray icon,
 * the message log and the saved layout. Commands are built once as actions keyed by id and shared
 * by menus, session bar and tray; a session command looks up the active view at the moment it is
 * triggered. New and opened sessions both go through createChild, which wires the view's signals
 * back to the frame, so menus, status text, log, tray animation and the system information window
 * follow the views. Settings are read at start and re-read on change, and most are written back on
 * close. Construction order matters, and m_bClosing keeps late callbacks from touching the menus
 * during shutdown.
 */
#include "shell/MainFrame.h"

#include "dialogs/PasswordEntry.h"
#include "shell/WindowPlacement.h"

#include "components/FlatToolBar.h"
#include "components/HyperLink.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/AccountingCheckDialog.h"
#include "dialogs/HistoryDialog.h"
#include "options/OptionSheet.h"
#include "session/QuorviaView.h"
#include "session/SessionChart.h"
#include "session/SessionIcons.h"
#include "session/SystemInformation.h"
#include "shell/AnimateIcon.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/SettingsNotifier.h"

#include "print/ListPrinter.h"

#include "app/AppPaths.h"
#include "app/MessageBox.h"
#include "app/PasswordHash.h"
#include "app/PasswordScramble.h"
#include "app/Product.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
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
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace {

// Section shared by SaveBarState and RestoreBarState; the keys under it are "Layout" and
// "StatusBar".
const QString kBarStates = QStringLiteral("BarStates");
// The keys in this section count from 1 ("File1", "File2"), while m_recent counts from 0.
const QString kRecentSection = QStringLiteral("Recent File List");
// Stands in the status bar until a view first sends mainStatus.
const QString kIdlePrompt = QStringLiteral("Input Hostname & Community");
// "To PDF..." has no number of the original menus; this one is free.
const QString kTrayTip = QStringLiteral("Quorvia") + QStringLiteral("Version 2.86a (032299)");

// One handler for the process, kept in a function-local static so that it exists from the first
// use on. While it is empty the real file dialogs are shown; setFileNameHandler replaces it.
CMainFrame::FileNameHandler& fileNameHandler() {
    static CMainFrame::FileNameHandler handler;
    return handler;
}

// The session bar's pictures: the desktop theme's where it has them, else the style's own.
QIcon SessionBarIcon(Command id) {
    struct Picture {
        Command id;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    // One row per button of the session bar. A command added to the groups at the end of
    // createMenus needs a row here too, or its button has no picture.
    static const Picture pictures[] = {
        {Command::FileNew, "document-new", QStyle::SP_FileIcon},
        {Command::FileOpen, "document-open", QStyle::SP_DialogOpenButton},
        {Command::FileSave, "document-save", QStyle::SP_DialogSaveButton},
        {Command::SessionView, "network-server", QStyle::SP_ComputerIcon},
        {Command::SessionZivavUzoz, "network-workgroup", QStyle::SP_DriveNetIcon},
        {Command::SessionSysInfo, "dialog-information", QStyle::SP_MessageBoxInformation},
        {Command::SessionOptions, "preferences-system", QStyle::SP_FileDialogDetailedView},
        {Command::SessionEnableAutoRefresh, "media-playlist-repeat", QStyle::SP_MediaSeekForward},
        {Command::SessionRefresh, "view-refresh", QStyle::SP_BrowserReload},
        {Command::SessionRedraw, "view-list-details", QStyle::SP_FileDialogListView},
        {Command::SessionStop, "process-stop", QStyle::SP_BrowserStop},
        {Command::FilePrint, "document-print", QStyle::SP_DriveFDIcon},
        {Command::AppAbout, "help-about", QStyle::SP_MessageBoxQuestion},
    };
    // The style's picture is handed over as the fallback, so it is used just when the theme lacks
    // the named one. An id without a row falls through to the null icon.
    for (const Picture& p : pictures)
        if (p.id == id)
            return QIcon::fromTheme(QLatin1String(p.theme),
                                    QApplication::style()->standardIcon(p.fallback));
    return QIcon();
}

} // namespace

// The order of the steps counts: settings come before the menus that show them, the host bar
// before createMenus, which takes its toggle action, and both bars before RestoreBarState. The
// window is not shown here; InitialShowWindow does that and decides between normal, maximized,
// minimized and hidden.
CMainFrame::CMainFrame() {
    setObjectName(QStringLiteral("Quorvia"));
    setWindowTitle(QStringLiteral("Quorvia Session Viewer"));
    setWindowIcon(CAnimateIcon::Icon(CAnimateIcon::kIconLit));

    // These two are read once and left out of readSettings. The "Launch Minimized" switch changes
    // m_bStartInTray in memory and closeEvent stores it, so a re-read after some other settings
    // change would undo a click not yet stored.
    m_bEnableAutoStart = Value(Setting::EnableAutoStart);
    m_bStartInTray = Value(Setting::StartInTray);
    readSettings();
    if (m_bDebugLog == 1) {
        // The session message log: appended to, never truncated; a log that cannot be opened
        // turns logging off without a word (and the options show it off).
        if (!OpenLog(m_strDebugLogFile)) {
            m_bDebugLog = 0;
            // Stored as well as cleared, because readSettings takes m_bDebugLog from the store
            // again at the next change.
            Store(Setting::DebugLog, 0);
        }
    }
    // Connected before the host bar and menus exist, which works because readSettings touches
    // nothing but plain fields of the frame.
    connect(&CSettingsNotifier::instance(), &CSettingsNotifier::changed, this,
            &CMainFrame::readSettings);
    // Stays true until takeStartSlot has served m_nStartSessions new windows. A count of zero
    // turns the automatic start off even when it is enabled.
    m_bAutoStartPending = m_bEnableAutoStart == 1 && m_nStartSessions > 0;
    m_nTile = Value(Setting::Tile);
    // Empty slots are skipped, so a gap in the stored list closes up: File1 and File3 set with
    // File2 empty gives two entries.
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString path = GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i));
        if (!path.isEmpty())
            m_recent << path;
    }

    m_pMdi = new QMdiArea(this);
    m_pMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdi);
    // The signal also comes with no window at all when the last one goes or activation is lost.
    // The slot therefore ignores its argument and asks activeChild, which has its own fallback,
    // and the caption returns to the plain title when that finds nothing.
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this] {
        updateMenus();
        updateRefreshCheck();
        if (CChildFrame* child = activeChild())
            setWindowTitle(QStringLiteral("Quorvia Session Viewer - ") + child->windowTitle());
        else
            setWindowTitle(QStringLiteral("Quorvia Session Viewer"));
    });

    // Must exist before createMenus, which puts the bar's toggle action in the View menu.
    m_pHostBar = new CHostBar(this);
    createMenus();
    // Added after createMenus on purpose: that call ends with a tool bar break, so the host bar
    // starts a second row below the session bar.
    addToolBar(Qt::TopToolBarArea, m_pHostBar);
    // The bar knows nothing of the session windows. Its requests go to whichever view is active
    // when they arrive and are dropped when there is none.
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
    // Has to follow both addToolBar calls, as restoreState can place just the bars the window
    // already has. It also needs m_pStatusBarToggle from createMenus.
    RestoreBarState();

    // Takes just the normal rectangle; whether the window comes up maximized or minimized is
    // settled in InitialShowWindow. The resulting move and resize events save nothing, since
    // m_bShown is still false.
    if (const auto saved = ReadPlacement(QStringLiteral("Main")))
        setGeometry(NormalRect(*saved));
    else
        resize(960, 600);
    // With no session window yet, this first call hides the session menus and disables the session
    // commands.
    updateMenus();
}

// Runs at construction and again on each settings change. It refreshes the fields only: a changed
// m_bDebugLog neither opens nor closes the log file, and a changed m_bShowIcon neither adds nor
// removes the tray icon. Those effects come from the option sheet's signals, see
// AnswerOptionSheet.
void CMainFrame::readSettings() {
    m_bDebugLog = Value(Setting::DebugLog);
    m_strDebugLogFile = Value(Setting::DebugLogFile);
    m_bShowIcon = Value(Setting::ShowIcon);
    m_bShowLights = Value(Setting::ShowLights);
    m_nStartSessions = Value(Setting::StartSesssions);
}

// Connects an option sheet to the parts of the frame that must react while the sheet is still
// open: the log file, the tray icon and the host bar's group list.
void CMainFrame::AnswerOptionSheet(COptionSheet* sheet) {
    // The sheet learns the outcome through the pointer it passes, so the slot has to run within
    // the emit; a queued connection would write to it too late. Switching on with a log already
    // open reports success and keeps the present file.
    connect(sheet, &COptionSheet::logSwitched, this,
            [this](bool on, const QString& path, bool* open) {
                if (on) {
                    *open = IsLogOpen() || OpenLog(path);
                } else {
                    CloseLog();
                    *open = false;
                }
            });
    connect(sheet, &COptionSheet::trayIconSwitched, this, [this](bool hidden) {
        // The field has the reverse sense of its name: 1 means the tray icon is hidden and 0 means
        // it is shown. InitialShowWindow tests it the same way.
        m_bShowIcon = hidden ? 1 : 0;
        if (hidden)
            KillIcon();
        else
            AddIcon();
    });
    connect(sheet, &COptionSheet::groupsWritten, m_pHostBar, &CHostBar::SetGroups);
}

// Also covers a frame that goes without a closeEvent, so it repeats the closing flag and the
// stopping of busy sessions. Connections are cut before the base class deletes the child widgets,
// because their slots use members that are gone by then.
CMainFrame::~CMainFrame() {
    m_bClosing = true;
    KillAllSessions();
    // The windows going down with the frame must not call back into it half destroyed.
    m_pMdi->disconnect(this);
    // Windows already closed but not yet deleted count too.
    for (CChildFrame* child : findChildren<CChildFrame*>()) {
        child->disconnect(this);
        child->view()->disconnect(this);
    }
    // The system information window has no parent, so Qt does not delete it with the frame. The
    // pointer is a guarded one and reads as null if the window has already gone.
    if (m_pSysInfo)
        delete m_pSysInfo.data();
}

// Calls a parameterless view method on the active view, or does nothing when no session window is
// open. The view is looked up per call, so one action serves whichever window is in front.
template <typename F> void CMainFrame::onView(F command) {
    if (CQuorviaView* v = activeView())
        (v->*command)();
}

// Creates a menu action and files it in m_actions under its id, where the session bar, the tray
// menu and updateRefreshCheck find it again. The caller connects it. Null or empty keys mean no
// shortcut.
QAction* CMainFrame::addCommand(QMenu* menu, Command id, const QString& text, const char* keys,
                                const QString& prompt) {
    QAction* a = menu->addAction(text);
    if (keys && *keys)
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    // A prompt reads "status text\ntool tip"; the tool tip may stand after an empty field.
    const QStringList fields = prompt.split(QLatin1Char('\n'));
    a->setStatusTip(fields.value(0));
    QString tip;
    // Takes the first non-empty field after the status text. "Telnet To Host\n\nTelnet" splits
    // into "Telnet To Host", "" and "Telnet", so the tip is "Telnet"; "E-mail This User" has one
    // field, which then serves as both.
    for (qsizetype i = 1; i < fields.size() && tip.isEmpty(); ++i)
        tip = fields.at(i);
    a->setToolTip(tip.isEmpty() ? fields.value(0) : tip);
    a->setData(int(id));
    m_actions.insert(id, a);
    return a;
}

// Builds menus and session bar together, since both show the same actions. The bar is created
// early, because the View menu needs its toggle, but filled last, when m_actions holds the
// commands its buttons use. Along the way actions are sorted into lists that updateMenus later
// enables or hides as a group.
void CMainFrame::createMenus() {
    // Wraps a view method as a slot. Just the method is captured, not a view, so the menu can be
    // built before a session window exists.
    auto view = [this](void (CQuorviaView::*command)()) {
        return [this, command] { onView(command); };
    };
    // Commands whose windows come with later parts of the program stay listed but disabled.
    auto later = [this](QAction* a) {
        // Disabling alone would not last, since updateMenus enables the session actions when a
        // window opens; it skips those found in m_laterActions.
        a->setEnabled(false);
        m_laterActions << a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(addCommand(file, Command::FileNew, QStringLiteral("&New\tCtrl+N"), "Ctrl+N",
                       QStringLiteral("Create a new document\nNew")),
            &QAction::triggered, this, [this] { NewSession(); });
    connect(addCommand(file, Command::FileOpen, QStringLiteral("&Open...\tCtrl+O"), "Ctrl+O",
                       QStringLiteral("Open an existing document\nOpen")),
            &QAction::triggered, this, &CMainFrame::OnFileOpen);
    QAction* close = addCommand(file, Command::FileClose, QStringLiteral("&Close"), nullptr,
                                QStringLiteral("Close the active document\nClose"));
    connect(close, &QAction::triggered, this, [this] {
        if (CChildFrame* c = activeChild())
            c->close();
    });
    QAction* save = addCommand(file, Command::FileSave, QStringLiteral("&Save\tCtrl+S"), "Ctrl+S",
                               QStringLiteral("Save the active document\nSave"));
    connect(save, &QAction::triggered, this, [this] { OnFileSave(false); });
    QAction* saveAs =
        addCommand(file, Command::FileSaveAs, QStringLiteral("Save &As..."), nullptr,
                   QStringLiteral("Save the active document with a new name\nSave As"));
    connect(saveAs, &QAction::triggered, this, [this] { OnFileSave(true); });
    QAction* sep1 = file->addSeparator();
    QAction* preview = addCommand(file, Command::FilePrintPreview, QStringLiteral("Print Pre&view"),
                                  nullptr, QStringLiteral("Display full pages\nPrint Preview"));
    QAction* print = addCommand(file, Command::FilePrint, QStringLiteral("&Print...\tCtrl+P"),
                                "Ctrl+P", QStringLiteral("Print the active document\nPrint"));
    connect(preview, &QAction::triggered, this, view(&CQuorviaView::OnFilePrintPreview));
    connect(print, &QAction::triggered, this, view(&CQuorviaView::OnFilePrint));
    connect(addCommand(file, Command::FilePrintSetup, QStringLiteral("P&rint Setup..."), nullptr,
                       QStringLiteral("Change the printer and printing options\nPrint Setup")),
            &QAction::triggered, this, [this] { CListPrinter::OnFilePrintSetup(this); });
    // Two lists with different effects: m_sessionActions are greyed without a session window,
    // m_sessionOnly vanish. Hiding an action hides its session bar button too, so Save and Print
    // leave the bar as well. The separator is listed to avoid a stray line in the menu.
    m_sessionActions << close << save << saveAs << preview << print;
    m_sessionOnly << close << save << saveAs << sep1 << preview << print;
    file->addSeparator();
    m_pRecentMenu = file->addMenu(QStringLiteral("Recent Files"));
    rebuildRecentMenu();
    file->addSeparator();
    // Goes through close() rather than quitting directly, so that closeEvent saves the settings
    // and stops busy sessions.
    connect(addCommand(file, Command::AppExit, QStringLiteral("E&xit"), nullptr,
                       QStringLiteral("Quit the application\nExit")),
            &QAction::triggered, this, &QWidget::close);

    // The session bar.
    m_pSessionBar = new CFlatToolBar(QStringLiteral("Session Bar"), this);
    // saveState and restoreState recognise a tool bar by its object name. With another name the
    // stored layout no longer applies to this bar.
    m_pSessionBar->setObjectName(QStringLiteral("SessionBar"));
    m_pSessionBar->SetFlatLookStyle();
    m_pSessionBar->setIconSize(QSize(19, 20));

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    // Qt's own toggle action stays in step with the bar however it is shown or hidden. As it does
    // not come from addCommand, it is given its tips and entered in m_actions by hand.
    m_pSessionBarToggle = m_pSessionBar->toggleViewAction();
    m_pSessionBarToggle->setStatusTip(QStringLiteral("Show or hide the Session toolbar"));
    m_pSessionBarToggle->setToolTip(QStringLiteral("Toggle ToolBar"));
    m_actions.insert(Command::ViewToolbar, m_pSessionBarToggle);
    viewMenu->addAction(m_pSessionBarToggle);
    m_pHostBarToggle = m_pHostBar->toggleViewAction();
    m_pHostBarToggle->setStatusTip(QStringLiteral("Show or hide Host Bar"));
    m_pHostBarToggle->setToolTip(QStringLiteral("Toggle Host Bar"));
    m_actions.insert(Command::ViewHostBar, m_pHostBarToggle);
    viewMenu->addAction(m_pHostBarToggle);
    m_pStatusBarToggle =
        addCommand(viewMenu, Command::ViewStatusBar, QStringLiteral("&Status Bar"), nullptr,
                   QStringLiteral("Show or hide the status bar\nToggle StatusBar"));
    m_pStatusBarToggle->setCheckable(true);
    // Set before the connect below, so building the menu does not run the slot. RestoreBarState
    // unchecks it later, which does run the slot and hides the bar.
    m_pStatusBarToggle->setChecked(true);
    connect(m_pStatusBarToggle, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    viewMenu->addSeparator();
    QAction* filter =
        addCommand(viewMenu, Command::ViewFilter, QStringLiteral("&Filter\tCtrl+F"), "Ctrl+F",
                   QStringLiteral("Type to show only the matching sessions\nFilter"));
    connect(filter, &QAction::triggered, this, [this] {
        if (CChildFrame* c = activeChild())
            c->focusFilter();
    });
    QAction* unitsPane = addCommand(
        viewMenu, Command::ViewUnitsPane, QStringLiteral("&Units Pane"), nullptr,
        QStringLiteral("Show or hide each unit's last poll below a group's list\nUnits Pane"));
    unitsPane->setCheckable(true);
    // The initial state is set before connecting; otherwise building the menu could write the
    // setting straight back.
    unitsPane->setChecked(Value(Setting::ShowUnitsPane) != 0);
    connect(unitsPane, &QAction::toggled, this, [this](bool on) {
        // Stored at once rather than on close, then passed to the windows already open.
        Store(Setting::ShowUnitsPane, on ? 1 : 0);
        for (CChildFrame* c : children())
            c->setUnitsPaneWanted(on);
    });
    // The window's sessions over time, from the session history.
    QAction* chart = viewMenu->addAction(QStringLiteral("&Chart"));
    chart->setObjectName(QStringLiteral("viewChart"));
    chart->setStatusTip(
        QStringLiteral("Show the window's sessions over the last hour, day or week"));
    chart->setToolTip(QStringLiteral("Sessions Chart"));
    connect(chart, &QAction::triggered, this, [this] { CSessionChart::ShowFor(activeView()); });
    // Being in this list, both are disabled while no session window is open.
    m_sessionActions << filter << chart;
    // Who had an address, or a user's sessions, from the session history: no window needed.
    QAction* history = viewMenu->addAction(QStringLiteral("&History..."));
    history->setObjectName(QStringLiteral("viewHistory"));
    history->setStatusTip(QStringLiteral("Look up who had an address, or a user's sessions, in "
                                         "the session history"));
    history->setToolTip(QStringLiteral("Session History"));
    connect(history, &QAction::triggered, this, [this] {
        // Not modal, and it deletes itself when closed. A second click opens a second, independent
        // dialog.
        auto* dialog = new CHistoryDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });
    viewMenu->addSeparator();
    m_pLaunchMinimized =
        addCommand(viewMenu, Command::ViewLaunchMinimized, QStringLiteral("&Launch Minimized"),
                   nullptr, QStringLiteral("Launch Quorvia In System Tray"));
    m_pLaunchMinimized->setCheckable(true);
    m_pLaunchMinimized->setChecked(m_bStartInTray == 1);
    // Changes the field only; closeEvent writes it. AddIcon ties the tray menu's entry to this
    // action, so both switches end up here.
    connect(m_pLaunchMinimized, &QAction::toggled, this,
            [this](bool on) { m_bStartInTray = on ? 1 : 0; });

    QMenu* session = menuBar()->addMenu(QStringLiteral("&Session"));
    // Adds a command that works on the active view and lists it in m_sessionActions. A null method
    // means the command has no action yet: it is listed but stays disabled.
    auto add = [&](QMenu* menu, Command id, const QString& text, const char* keys,
                   const QString& prompt, void (CQuorviaView::*command)()) {
        QAction* a = addCommand(menu, id, text, keys, prompt);
        if (command)
            connect(a, &QAction::triggered, this, view(command));
        else
            later(a);
        m_sessionActions << a;
        return a;
    };
    add(session, Command::SessionView, QStringLiteral("&View\tCtrl+G"), "Ctrl+G",
        QStringLiteral("View Session Information\nView"), &CQuorviaView::OnGetinfo);
    add(session, Command::SessionZivavUzoz, QStringLiteral("&ZivavUzoz\tCtrl+M"), "Ctrl+M",
        QStringLiteral("Get ZivavUzoz Session Information\nZivavUzoz"), &CQuorviaView::OnMquor);
    add(session, Command::SessionSysInfo, QStringLiteral("System &Information\tCtrl+I"), "Ctrl+I",
        QStringLiteral("Retrieve System Information\nSystem Information"),
        &CQuorviaView::OnSysinfo);
    // Kept out of m_sessionActions because it depends on the system information window, not on a
    // session window: LaunchInfoWindow enables it and that window's closed signal disables it.
    m_pClearSysInfo =
        addCommand(session, Command::SessionClearSysInfo, QStringLiteral("&Clear System Window"),
                   nullptr, QStringLiteral("Clear System Information Window\nClear"));
    m_pClearSysInfo->setEnabled(false);
    connect(m_pClearSysInfo, &QAction::triggered, this, [this] {
        if (m_pSysInfo)
            m_pSysInfo->Clear();
    });
    session->addSeparator();
    add(session, Command::SessionHangup, QStringLiteral("&Hangup"), nullptr,
        QStringLiteral("Hang-up Selected Users\nHang-up"), &CQuorviaView::OnHangup);
    add(session, Command::SessionTelnet, QStringLiteral("&Telnet"), nullptr,
        QStringLiteral("Telnet To Host\n\nTelnet"), &CQuorviaView::OnSessionTelnet);
    add(session, Command::EmailThisUser, QStringLiteral("E-mai&l This User"), nullptr,
        QStringLiteral("E-mail This User"), &CQuorviaView::OnPopupEmailthisuser);
    // The window's last poll compared with the open accounting records; not while it polls.
    QAction* checkAccounting = session->addAction(QStringLiteral("Check &Accounting..."));
    // updateAccountingCheck and the collectionStarted slot look the action up by this name, as it
    // has no Command id. It is left out of m_sessionActions since it also depends on whether the
    // view is busy.
    checkAccounting->setObjectName(QStringLiteral("checkAccounting"));
    checkAccounting->setStatusTip(
        QStringLiteral("Compare the sessions of the last poll with the open accounting records"));
    checkAccounting->setToolTip(QStringLiteral("Check Accounting"));
    connect(checkAccounting, &QAction::triggered, this,
            [this] { CAccountingCheckDialog::Open(activeView(), this); });
    session->addSeparator();
    QAction* autoRefresh = add(session, Command::SessionEnableAutoRefresh,
                               QStringLiteral("&Enable Auto-Refresh...\tCtrl+A"), "Ctrl+A",
                               QStringLiteral("Enable/Disable Automatic Refresh\nAuto-Refresh"),
                               &CQuorviaView::OnSessionEnableautorefresh);
    // Checked while the active window refreshes; a click only asks, the window decides.
    autoRefresh->setCheckable(true);
    // A click flips the check mark by itself. This slot was connected after the view's own, so it
    // runs second and sets the mark back to what refreshOn() reports, for instance when the user
    // declines. setChecked does not emit triggered, so there is no loop.
    connect(autoRefresh, &QAction::triggered, this, &CMainFrame::updateRefreshCheck);
    QAction* disableAll =
        addCommand(session, Command::DisableAllRefresh,
                   QStringLiteral("Disa&ble All Refresh Sessions\tCtrl+D"), "Ctrl+D",
                   QStringLiteral("Disable Auto-Refresh For All Sessions\nDisable All Refresh"));
    // Acts on the open windows as a whole rather than through the active view, so it is connected
    // to the frame; the same holds for "Stop All Sessions" below.
    connect(disableAll, &QAction::triggered, this, &CMainFrame::OnDisableAllRefresh);
    session->addSeparator();
    add(session, Command::SessionRefresh, QStringLiteral("&Refresh\tF5"), "F5",
        QStringLiteral("Refresh the current document\nRefresh"), &CQuorviaView::OnRefreshview);
    add(session, Command::SessionRedraw, QStringLiteral("Re&draw View"), nullptr,
        QStringLiteral("Redraw View\nRedraw"), &CQuorviaView::OnRedraw);
    add(session, Command::SessionStop, QStringLiteral("&Stop/Halt\tESC"), "Esc",
        QStringLiteral("Stop Current Process\nStop"), &CQuorviaView::OnStop);
    QAction* stopAll =
        addCommand(session, Command::StopAllSessions, QStringLiteral("S&top All Sessions\tCtrl+Q"),
                   "Ctrl+Q", QStringLiteral("Stop All Sessions\nStop All"));
    connect(stopAll, &QAction::triggered, this, &CMainFrame::OnSessionStopallsessions);
    session->addSeparator();
    add(session, Command::SessionOptions, QStringLiteral("&Options..."), nullptr,
        QStringLiteral("Quorvia Configuration\nConfiguration"), &CQuorviaView::OnOptions);

    QMenu* exportMenu = menuBar()->addMenu(QStringLiteral("&Export"));
    add(exportMenu, Command::ExportHtml, QStringLiteral("To &Html..."), nullptr,
        QStringLiteral("Export To HTML\nHTML Export"), &CQuorviaView::OnExportHtml);
    add(exportMenu, Command::ExportText, QStringLiteral("To &Text File..."), nullptr,
        QStringLiteral("Export To Delimited Text File\nText Export"), &CQuorviaView::OnExportText);
    add(exportMenu, Command::ExportPdf, QStringLiteral("To &PDF..."), nullptr,
        QStringLiteral("Export To PDF\nPDF Export"), &CQuorviaView::OnExportPdf);

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    connect(addCommand(window, Command::WindowCascade, QStringLiteral("&Cascade"), nullptr,
                       QStringLiteral("Arrange windows so they overlap\nCascade Windows")),
            &QAction::triggered, m_pMdi, &QMdiArea::cascadeSubWindows);
    connect(addCommand(window, Command::WindowTileHorz, QStringLiteral("&Tile Horizontally"),
                       nullptr,
                       QStringLiteral("Arrange windows as non-overlapping tiles\nTile Windows")),
            &QAction::triggered, this, &CMainFrame::TileHorizontally);
    connect(addCommand(window, Command::WindowTileVert, QStringLiteral("Tile &Vertically"), nullptr,
                       QStringLiteral("Arrange windows as non-overlapping tiles\nTile Windows")),
            &QAction::triggered, this, &CMainFrame::TileVertically);
    // Whole menus are shown or hidden through their menuAction, which is how updateMenus switches
    // the menu bar between its two forms.
    m_sessionMenus << session->menuAction() << exportMenu->menuAction() << window->menuAction();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(addCommand(help, Command::HelpTopics, QStringLiteral("&HTML Help"), nullptr,
                       QStringLiteral("HTML Help\n\nHelp")),
            &QAction::triggered, this, &CMainFrame::OnTopics);
    connect(addCommand(help, Command::HelpOnline, QStringLiteral("On-line HTML Help"), nullptr,
                       QStringLiteral("On-line Help\nOn-line Help")),
            &QAction::triggered, this, &CMainFrame::OnHelpOnlinehtmlhelp);
    help->addSeparator();
    connect(addCommand(help, Command::HelpSupport, QStringLiteral("Quorvia &Support"), nullptr,
                       QStringLiteral("Quorvia Support WWW Page\n\nQuorvia Support")),
            &QAction::triggered, this, &CMainFrame::OnHelpSupport);
    connect(addCommand(help, Command::HelpHomePage, QStringLiteral("&Quorvia Home Page"), nullptr,
                       QStringLiteral("Quorvia Home Page\n\nHome Page")),
            &QAction::triggered, this, &CMainFrame::OnHelpHomePage);
    help->addSeparator();
    connect(addCommand(help, Command::AppAbout, QStringLiteral("&About Quorvia..."), nullptr,
                       QStringLiteral("Display program information, version number and "
                                      "copyright\nAbout")),
            &QAction::triggered, this, &CMainFrame::OnAppAbout);

    // The session bar's buttons, in their groups.
    const QList<QList<Command>> groups = {
        {Command::FileNew, Command::FileOpen, Command::FileSave},
        {Command::SessionView, Command::SessionZivavUzoz, Command::SessionSysInfo,
         Command::SessionOptions},
        {Command::SessionEnableAutoRefresh},
        {Command::SessionRefresh, Command::SessionRedraw, Command::SessionStop},
        {Command::FilePrint, Command::AppAbout}};
    for (const QList<Command>& group : groups) {
        // A separator goes before each group except the first: the bar is still empty then. Five
        // groups give four separators.
        if (!m_pSessionBar->actions().isEmpty())
            m_pSessionBar->addSeparator();
        for (Command id : group) {
            // The same action as in the menu, so enabled state, check mark and tips are shared.
            // The lookup gives null for an id that was never added, so a command must be created
            // above before it is named in a group.
            QAction* a = m_actions.value(id);
            a->setIcon(SessionBarIcon(id));
            m_pSessionBar->addAction(a);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_pSessionBar);
    // Ends the row, so the next bar added to the top area, the host bar, starts a new one.
    addToolBarBreak();
}

// saveState covers tool bars and dock widgets but not the status bar, hence the separate key. The
// state is binary and goes through Base64 to fit in a text setting.
void CMainFrame::SaveBarState() {
    WriteProfileString(kBarStates, QStringLiteral("Layout"),
                       QString::fromLatin1(saveState().toBase64()));
    WriteProfileInt(kBarStates, QStringLiteral("StatusBar"),
                    m_pStatusBarToggle->isChecked() ? 1 : 0);
}

void CMainFrame::RestoreBarState() {
    const QByteArray layout =
        QByteArray::fromBase64(GetProfileString(kBarStates, QStringLiteral("Layout")).toLatin1());
    // Nothing stored, as on a first start, leaves the bars where the constructor put them.
    if (!layout.isEmpty())
        restoreState(layout);
    // The default of 1 keeps the status bar visible when nothing is stored. Unchecking the toggle
    // is enough, as its slot hides the bar.
    if (GetProfileInt(kBarStates, QStringLiteral("StatusBar"), 1) == 0)
        m_pStatusBarToggle->setChecked(false);
}

void CMainFrame::OnDisableAllRefresh() {
    // Each window that refreshed says so in the status bar as it stops.
    for (CChildFrame* child : children())
        child->view()->DisableRefresh();
}

// Brings the check mark in line with the active view; without a view it is cleared. Called when
// the active window changes, when that window's refresh starts or stops, and after a click on the
// command.
void CMainFrame::updateRefreshCheck() {
    if (QAction* a = m_actions.value(Command::SessionEnableAutoRefresh)) {
        const CQuorviaView* v = activeView();
        a->setChecked(v && v->refreshOn());
    }
}

QString CMainFrame::CryptPass(const QString& text) {
    return ScramblePassword(text, PasswordKey());
}

bool CMainFrame::hasAdminPassword() const {
    return CAdminPassword::IsSet();
}

bool CMainFrame::setAdminPassword(const QString& password) {
    return CAdminPassword::Set(password);
}

// Empty means no override, and ManualPath then searches the usual places.
QString& CMainFrame::manualPathOverride() {
    static QString path;
    return path;
}

void CMainFrame::setManualPath(const QString& path) {
    manualPathOverride() = path;
}

// Finds the local manual, or returns an empty string. An override that does not exist also gives
// an empty string instead of falling back to the candidates, so setting one decides the outcome
// fully.
QString CMainFrame::ManualPath() {
    if (!manualPathOverride().isEmpty())
        return QFileInfo::exists(manualPathOverride()) ? manualPathOverride() : QString();
    // Installed beside the program, or still in the source tree it was built from.
    const QStringList candidates = {QCoreApplication::applicationDirPath() +
                                        QStringLiteral("/../share/doc/quorvia/manual.html"),
                                    QStringLiteral(QUORVIA_DOC_DIR "/manual.html"),
                                    QStringLiteral(QUORVIA_SOURCE_DOCS "/manual.html")};
    // The first existing candidate wins, so the installed manual comes before the build's own. The
    // canonical path removes the "/../" from the first candidate.
    for (const QString& path : candidates)
        if (QFileInfo::exists(path))
            return QFileInfo(path).canonicalFilePath();
    return QString();
}

// Opens a link or local file. A code of 32 or less counts as failure: 32 beeps and is reported, 33
// passes silently.
void CMainFrame::openLink(const QString& target) {
    const int code = CHyperLink::GotoURL(target);
    if (code <= 32) {
        QApplication::beep();
        CHyperLink::ReportError(code);
    }
}

// Prefers the local manual. Without one it asks, and goes to the on-line help on Yes alone.
void CMainFrame::OnTopics() {
    const QString manual = ManualPath();
    if (!manual.isEmpty()) {
        openLink(manual);
        return;
    }
    if (CMessageBox::show(
            QStringLiteral("HTML Help was not found on this system.  Would you like to visit the "
                           "on-line help system on the Quorvia www site?\n\nNote:  You can "
                           "download the new Microsoft HTML Help system from Microsoft at: ") +
                QLatin1String(kProductHelpDownload),
            CMessageBox::Question, CMessageBox::YesNo) == CMessageBox::IdYes)
        OnHelpOnlinehtmlhelp();
}

void CMainFrame::OnHelpOnlinehtmlhelp() {
    openLink(QLatin1String(kProductHelpWeb));
}

void CMainFrame::OnHelpSupport() {
    openLink(QLatin1String(kProductSupportWeb));
}

void CMainFrame::OnHelpHomePage() {
    openLink(QLatin1String(kProductWeb));
}

// Receives the status texts of the session windows. Both tests are needed: a settings change can
// clear the flag while the file is still open, and the flag can be 1 with no file open.
void CMainFrame::LogStatus(const QString& text) {
    if (m_bDebugLog != 1 || !m_log.isOpen())
        return;
    m_log.seek(m_log.size());
    m_log.write(text.toLocal8Bit() + '\n');
    // Flushed after each line, so the messages so far are out of the program's own buffer if it
    // ends abruptly.
    m_log.flush();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

// Brings menus and actions in line with whether a session window is open. Called on activation,
// after a window is created and after one is destroyed. Once m_bClosing is set it does nothing, as
// the windows are going down and the state no longer matters.
void CMainFrame::updateMenus() {
    if (m_bClosing)
        return;
    // One menu while no session window is open, the session menu while one is.
    const bool any = activeChild() != nullptr;
    // Actions in m_laterActions stay disabled even with a window open.
    for (QAction* a : m_sessionActions)
        a->setEnabled(any && !m_laterActions.contains(a));
    for (QAction* a : m_sessionOnly)
        a->setVisible(any);
    for (QAction* a : m_sessionMenus)
        a->setVisible(any);
    m_pSessionBarToggle->setText(any ? QStringLiteral("Session &Bar") : QStringLiteral("&Toolbar"));
    m_pHostBarToggle->setText(any ? QStringLiteral("&Host Bar") : QStringLiteral("&Hostbar"));
    m_pClearSysInfo->setEnabled(!m_pSysInfo.isNull());
    // Handled apart, because an open window is not enough: the view must also be idle.
    updateAccountingCheck();
}

// Enables "Check Accounting..." when the active view exists and is not polling. Also runs when any
// view finishes a run; as it asks the active view, a background window's end changes nothing
// wrongly.
void CMainFrame::updateAccountingCheck() {
    if (auto* a = findChild<QAction*>(QStringLiteral("checkAccounting"))) {
        const CQuorviaView* v = activeView();
        a->setEnabled(v && !v->isBusy());
    }
}

// Rebuilds the submenu from m_recent, newest first, and disables it when the list is empty.
void CMainFrame::rebuildRecentMenu() {
    m_pRecentMenu->clear();
    for (int i = 0; i < m_recent.size(); ++i) {
        const QString path = m_recent.at(i);
        // The path is captured by value, since m_recent changes while the menu lives. It is also
        // filled in last, so a percent sign in a file name is not taken for a placeholder. The
        // first entry reads "&1" followed by its path.
        m_pRecentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path), this,
                                 [this, path] { OpenSession(path); });
    }
    m_pRecentMenu->setEnabled(!m_recent.isEmpty());
}

// Moves a file to the front of the list and stores the list. Paths are made absolute first, so the
// same file reached by a relative path does not appear twice. With A, B, C stored, opening C gives
// C, A, B.
void CMainFrame::addRecent(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    m_recent.removeAll(full);
    m_recent.prepend(full);
    while (m_recent.size() > kRecentFiles)
        m_recent.removeLast();
    // Writes every slot, not just the used ones: value(i) past the end gives an empty string,
    // which overwrites an old entry and is skipped at the next start.
    for (int i = 0; i < kRecentFiles; ++i)
        WriteProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1), m_recent.value(i));
    rebuildRecentMenu();
}

// The counter rises with each new window and is not lowered when one closes, so titles do not
// repeat within a run: after "Session 1" and "Session 2", closing either makes the next one
// "Session 3". Opened files do not pass through here and take neither a number nor a start slot.
CChildFrame* CMainFrame::NewSession() {
    CChildFrame* child = createChild();
    child->view()->setTitle(QStringLiteral("Session %1").arg(++m_nNewCount));
    takeStartSlot(child->view());
    return child;
}

// Gives the first new windows their automatic start slots. With m_nStartSessions at 3, the first
// three calls hand out slots 1, 2 and 3, the third clears the pending flag, and later windows
// start idle.
void CMainFrame::takeStartSlot(CQuorviaView* view) {
    if (!m_bAutoStartPending || m_nStartSessions <= 0)
        return;
    view->setStartSlot(++m_nSlotsTaken);
    // Once its window is set up, the view starts its group's refresh.
    QMetaObject::invokeMethod(view, &CQuorviaView::OnStartNotify, Qt::QueuedConnection);
    if (m_nSlotsTaken >= m_nStartSessions)
        m_bAutoStartPending = false;
}

// Creates, connects and shows an empty session window; NewSession and OpenSession then give it a
// title or a document. The signals are connected before the window is shown, so nothing it sends
// on the way up is missed.
CChildFrame* CMainFrame::createChild() {
    auto* child = new CChildFrame();
    CQuorviaView* view = child->view();
    connect(view, &CQuorviaView::refreshChanged, this, [this, child] {
        // A background window may start or stop refreshing too; the check mark belongs to the
        // active one.
        if (activeChild() == child)
            updateRefreshCheck();
    });
    // The caption carries the active window's title, also when that title changes.
    connect(view, &CQuorviaView::titleChanged, this, [this, child](const QString& title) {
        if (activeChild() == child)
            setWindowTitle(QStringLiteral("Quorvia Session Viewer - ") + title);
    });
    connect(view, &CQuorviaView::mainStatus, this, [this](const QString& text) {
        m_pMessage->setText(text);
        // setText merely schedules a paint. Painting at once shows the text even when the sender
        // goes on working before control returns to the event loop.
        m_pMessage->repaint();
    });
    connect(view, &CQuorviaView::statusShown, this, &CMainFrame::LogStatus);
    connect(view, &CQuorviaView::collectionStarted, this, &CMainFrame::StartAnimate);
    connect(view, &CQuorviaView::collectionEnded, this, &CMainFrame::StopAnimate);
    // Disables the accounting check directly instead of asking isBusy(), so it does not matter
    // whether the view already counts as busy while this signal is out. runFinished brings the
    // action back.
    connect(view, &CQuorviaView::collectionStarted, this, [this, view] {
        auto* a = findChild<QAction*>(QStringLiteral("checkAccounting"));
        if (a && activeView() == view)
            a->setEnabled(false);
    });
    connect(view, &CQuorviaView::runFinished, this, &CMainFrame::updateAccountingCheck);
    connect(view, &CQuorviaView::systemInfoWanted, this, &CMainFrame::LaunchInfoWindow);
    connect(view, &CQuorviaView::systemInfoRead, this, &CMainFrame::AddSystemInfo);
    connect(view, &CQuorviaView::systemInfoClearAsked, this, [this] {
        if (m_pSysInfo)
            m_pSysInfo->Clear();
    });
    // The view asks and reads the answer from *unlocked as soon as the emit returns, so this must
    // stay a direct connection. A lock other than HangupLock is treated as the options lock.
    connect(view, &CQuorviaView::lockAsked, this, [this, view](int lock, bool* unlocked) {
        *unlocked = CheckLock(lock == CQuorviaView::HangupLock ? m_pHostBar->m_bHangup
                                                               : m_pHostBar->m_bOptions,
                              view);
    });
    connect(view, &CQuorviaView::optionsAsked, this, [this, view](int columns) {
        COptionSheet sheet(this, columns, this);
        // Cancelling leaves the asking document's column sizing as it was.
        if (sheet.exec() != QDialog::Accepted)
            return;
        // The frame and the host bar have read the new settings already; the window that
        // asked takes the column sizing.
        view->doc().m_bAutoSize = Value(Setting::AutoSize);
    });
    // The signal comes in the middle of the child's destruction. The menu update waits for the
    // event loop, and the closing flag is tested both here and again in updateMenus.
    connect(child, &QObject::destroyed, this, [this] {
        if (!m_bClosing)
            QTimer::singleShot(0, this, &CMainFrame::updateMenus);
    });
    // Hands ownership of the child, created without a parent, to the MDI area.
    m_pMdi->addSubWindow(child);
    child->setWindowIcon(windowIcon());
    // Before the first show the area has no size of its own yet: go by the frame's.
    const QSize area = m_pMdi->isVisible() ? m_pMdi->viewport()->size() : size() - QSize(0, 120);
    // 17/20 is 85 percent of the area, with a floor of 400 by 240. For a frame of 960 by 600 not
    // yet shown, the area counts as 960 by 480 and the window becomes 816 by 408. The product is
    // formed first, so the integer division loses less than a pixel.
    child->resize(qMax(400, area.width() * 17 / 20), qMax(240, area.height() * 17 / 20));
    // The host bar holds this value for all windows; 1 opens new ones maximized.
    if (m_pHostBar->m_nMaximize == 1)
        child->showMaximized();
    else
        child->show();
    m_pMdi->setActiveSubWindow(child);
    // Called directly, so the menus are right on return without relying on the activation signal.
    updateMenus();
    return child;
}

// The window comes first because the document belongs to its view. On failure the window is closed
// again, the user is told, null is returned and the recent list stays as it was.
CChildFrame* CMainFrame::OpenSession(const QString& path) {
    CChildFrame* child = createChild();
    CQuorviaDoc& doc = child->view()->doc();
    if (!doc.LoadFile(path)) {
        child->close();
        // Qt deletes a closed window by way of deleteLater, so doc is still there while the
        // message text is put together.
        CMessageBox::show(QStringLiteral("Unable to open %1: %2").arg(path, doc.m_strError),
                          CMessageBox::Exclamation);
        return nullptr;
    }
    // Set before OnLoaded, so the view finds the document marked as loaded.
    doc.m_bLoaded = 1;
    child->view()->setTitle(QFileInfo(path).fileName());
    // Save reads this property; with it set, saving goes straight back to the same file without
    // asking.
    child->setProperty("path", QFileInfo(path).absoluteFilePath());
    child->view()->OnLoaded();
    addRecent(path);
    return child;
}

// An empty name means the user cancelled.
void CMainFrame::OnFileOpen() {
    const QString path =
        askFileName(this, QStringLiteral("Open"), QStringLiteral("Quorvia Session (*.quor)"));
    if (!path.isEmpty())
        OpenSession(path);
}

// Serves Save (askName false) and Save As (true). A window without a "path" property, such as a
// new one, is asked for a name either way. Title, property and recent list change after a
// successful write only, so a failed save leaves the window tied to its former file.
void CMainFrame::OnFileSave(bool askName) {
    CChildFrame* child = activeChild();
    if (!child)
        return;
    QString path = child->property("path").toString();
    if (askName || path.isEmpty()) {
        path = askFileName(this, QStringLiteral("Save As"),
                           QStringLiteral("Quorvia Session (*.quor)"));
        if (path.isEmpty())
            return;
        // Adds the suffix to a typed name, so "monday" becomes "monday.quor". A path taken from
        // the property is used unchanged.
        if (!path.endsWith(QStringLiteral(".quor")))
            path += QStringLiteral(".quor");
    }
    CQuorviaDoc& doc = child->view()->doc();
    if (!doc.SaveFile(path)) {
        CMessageBox::show(QStringLiteral("Unable to save %1: %2").arg(path, doc.m_strError),
                          CMessageBox::Exclamation);
        return;
    }
    child->setProperty("path", QFileInfo(path).absoluteFilePath());
    child->view()->setTitle(QFileInfo(path).fileName());
    addRecent(path);
}

// An installed handler answers instead of a dialog. Otherwise the title picks the kind of dialog:
// exactly "Open" gives the open dialog, any other text the save dialog, so rewording the title in
// OnFileOpen would change the behaviour.
QString CMainFrame::askFileName(QWidget* parent, const QString& title, const QString& filter) {
    if (fileNameHandler())
        return fileNameHandler()(parent, title, filter);
    if (title == QLatin1String("Open"))
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

// For callers with no filter of their own; a handler gets an empty one. The title is free here, as
// it is the open dialog regardless.
QString CMainFrame::askOpenFileName(QWidget* parent, const QString& title) {
    if (fileNameHandler())
        return fileNameHandler()(parent, title, QString());
    return QFileDialog::getOpenFileName(parent, title);
}

// Passing an empty handler brings the real dialogs back.
void CMainFrame::setFileNameHandler(FileNameHandler handler) {
    fileNameHandler() = std::move(handler);
}

// Qt reports no active subwindow while another window, such as a dialog, has the activation. The
// area's current subwindow then stands in, so commands and menus keep their target. Returns null
// when there is no session window.
CChildFrame* CMainFrame::activeChild() const {
    QMdiSubWindow* sub = m_pMdi->activeSubWindow();
    if (!sub && !m_pMdi->subWindowList().isEmpty())
        sub = m_pMdi->currentSubWindow();
    return qobject_cast<CChildFrame*>(sub);
}

CQuorviaView* CMainFrame::activeView() const {
    CChildFrame* child = activeChild();
    return child ? child->view() : nullptr;
}

// Returns the session windows as a list of their own, so callers may stop or close windows while
// walking it. It hides QObject::children(), which would give the frame's direct child objects
// instead.
QList<CChildFrame*> CMainFrame::children() const {
    QList<CChildFrame*> result;
    for (QMdiSubWindow* sub : m_pMdi->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(sub))
            result << child;
    return result;
}

// Returns the one system information window shared by the sessions, creating it on first need. It
// has no parent and so stands beside the frame as a separate window, which is why closeEvent
// closes it and the destructor deletes it.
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

// Values that arrive after the window was closed are dropped; they do not open it again.
void CMainFrame::AddSystemInfo(const QStringList& fields, const QStringList& values) {
    if (m_pSysInfo && m_pSysInfo->isVisible())
        m_pSysInfo->AddBlock(fields, values);
}

// Calls OnStop on every window, busy or idle, as if the user had pressed Stop in each.
void CMainFrame::OnSessionStopallsessions() {
    for (CChildFrame* child : children())
        child->view()->OnStop();
}

// Used on the way out, by closeEvent and the destructor. Unlike stopping all sessions it passes
// over idle windows and calls KillSession on the busy ones.
void CMainFrame::KillAllSessions() {
    for (CChildFrame* child : children())
        if (child->view()->isBusy())
            child->view()->KillSession();
}

void CMainFrame::TileHorizontally() {
    // Wide windows, one above the other.
    const QList<QMdiSubWindow*> subs = m_pMdi->subWindowList();
    // Also keeps the division below from dividing by zero.
    if (subs.isEmpty())
        return;
    // Integer division: three windows in a height of 500 get 166 each, and 2 pixels stay free at
    // the bottom.
    const int h = m_pMdi->viewport()->height() / int(subs.size());
    int y = 0;
    for (QMdiSubWindow* sub : subs) {
        // A maximized or minimized window has to return to normal before it can take its tile.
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
    // Rounded down as in TileHorizontally, with any remainder left free at the right.
    const int w = m_pMdi->viewport()->width() / int(subs.size());
    int x = 0;
    for (QMdiSubWindow* sub : subs) {
        sub->showNormal();
        sub->setGeometry(x, 0, w, m_pMdi->viewport()->height());
        x += w;
    }
}

// Creates tray icon, tray menu and animation together. Does nothing when the icon exists or the
// desktop has no tray, so callers must test m_pTray afterwards rather than assume an icon.
void CMainFrame::AddIcon() {
    if (m_pTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_pTray = new QSystemTrayIcon(CAnimateIcon::Icon(CAnimateIcon::kIconLit), this);
    m_pTray->setToolTip(kTrayTip);
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->addAction(QStringLiteral("&Open"), this, &CMainFrame::BringToFront);
    // The same switch as "&Launch Minimized", under the tray's own text.
    QAction* inTray = m_pTrayMenu->addAction(QStringLiteral("&Launch In System Tray"));
    inTray->setCheckable(true);
    // Copied before the two connections are made, so starting up sends no toggle.
    inTray->setChecked(m_pLaunchMinimized->isChecked());
    // The two switches drive each other. This ends by itself, because setChecked emits toggled
    // only when the state really changes.
    connect(inTray, &QAction::toggled, m_pLaunchMinimized, &QAction::setChecked);
    connect(m_pLaunchMinimized, &QAction::toggled, inTray, &QAction::setChecked);
    m_pTrayMenu->addSeparator();
    // These are the Help and File menu's own actions, not copies, so createMenus must have run.
    m_pTrayMenu->addAction(m_actions.value(Command::HelpSupport));
    m_pTrayMenu->addAction(m_actions.value(Command::HelpHomePage));
    m_pTrayMenu->addAction(m_actions.value(Command::AppAbout));
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(m_actions.value(Command::AppExit));
    m_pTray->setContextMenu(m_pTrayMenu);
    connect(m_pTray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    BringToFront();
            });
    m_pTray->show();
    // The lights setting is passed as a function and read when needed, so a settings change takes
    // effect without making the icon anew.
    m_pAnimate = new CAnimateIcon(
        m_pTray, [this] { return m_bShowLights; }, this);
    m_pAnimate->Start();
}

// Takes down what AddIcon made, in reverse: the animation first, as it works on the tray icon,
// then the icon, then its menu, which the icon does not own. The pointers are cleared, so a second
// call does nothing and AddIcon can run again.
void CMainFrame::KillIcon() {
    if (m_pAnimate) {
        m_pAnimate->Quit();
        delete m_pAnimate;
        m_pAnimate = nullptr;
    }
    if (m_pTray) {
        m_pTray->hide();
        delete m_pTray;
        m_pTray = nullptr;
        delete m_pTrayMenu;
        m_pTrayMenu = nullptr;
    }
}

// Views start and stop the animation without knowing whether a tray icon exists; without one the
// call is ignored.
void CMainFrame::StartAnimate() {
    if (m_pAnimate)
        m_pAnimate->StartAnimate();
}

void CMainFrame::StopAnimate() {
    if (m_pAnimate)
        m_pAnimate->StopAnimate();
}

// First showing of the frame, after construction. Without a saved placement the window simply
// appears, even when m_bStartInTray is set. Otherwise showCmd decides: 2 starts it minimized, 3
// maximized, anything else normal, and m_bStartInTray has the same effect as 2.
void CMainFrame::InitialShowWindow() {
    const auto saved = ReadPlacement(QStringLiteral("Main"));
    if (!saved) {
        show();
        if (m_bShowIcon == 0)
            AddIcon();
    } else {
        // Has to come before the choice below, which hides the window only if the icon is really
        // there.
        if (m_bShowIcon == 0)
            AddIcon();
        if (saved->showCmd == 2 || m_bStartInTray == 1) {
            // Hiding needs the tray icon as the way back. Without it the window is minimized
            // instead, so the user can still reach it.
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
    // Set last, so the moves and resizes of starting up do not overwrite the saved placement.
    m_bShown = true;
}

// Runs on each move, resize and state change, and once more on close. Until InitialShowWindow is
// done it does nothing.
void CMainFrame::SaveWindowLocation() {
    if (!m_bShown)
        return;
    WritePlacement(QStringLiteral("Main"), PlacementOf(*this));
}

void CMainFrame::BringToFront() {
    // Back as it was before it was minimized or hidden: maximized stays maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // show() comes first, as a hidden window can be neither raised nor activated.
    show();
    raise();
    activateWindow();
    // A dialog open over the window comes to the front with it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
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
    // Other change events, such as a new title or font, have nothing to do with the placement.
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimized with a tray icon, only the tray icon stays.
    if (isMinimized() && m_pTray)
        QTimer::singleShot(0, this, &QWidget::hide);
    // Without a move or resize event a state change would go unrecorded, so it is saved here as
    // well.
    SaveWindowLocation();
}

// Saves first and dismantles afterwards. The closing flag leads, so windows closing below do not
// update the menus. The close is always accepted, and frameClosed goes out last, when settings are
// stored and the tray icon is gone.
void CMainFrame::closeEvent(QCloseEvent* event) {
    m_bClosing = true;
    KillAllSessions();
    SaveBarState();
    SaveWindowLocation();
    // The one value here that may differ from the store through a menu click alone; see the switch
    // in createMenus.
    Store(Setting::StartInTray, m_bStartInTray);
    Store(Setting::DebugLog, m_bDebugLog);
    Store(Setting::DebugLogFile, m_strDebugLogFile);
    Store(Setting::ShowIcon, m_bShowIcon);
    Store(Setting::ShowLights, m_bShowLights);
    Store(Setting::StartSesssions, m_nStartSessions);
    if (m_log.isOpen())
        m_log.close();
    KillIcon();
    // A window without a parent would otherwise stay on screen after the frame has closed.
    if (m_pSysInfo)
        m_pSysInfo->close();
    m_pMdi->closeAllSubWindows();
    event->accept();
    Q_EMIT frameClosed();
}

bool CMainFrame::IsLogOpen() const {
    return m_log.isOpen();
}

// Opens the log for appending and reports whether a log is open afterwards. If one is open already
// it stays, even when the path differs; a change of file needs CloseLog first. A relative path is
// taken from CurrentPath(), an absolute one is used as given.
bool CMainFrame::OpenLog(const QString& path) {
    if (m_log.isOpen())
        return true;
    m_log.setFileName(QDir(CurrentPath()).filePath(path));
    return m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void CMainFrame::CloseLog() {
    if (m_log.isOpen())
        m_log.close();
}

// True means the locked action may go ahead. A password is asked for only when the general switch
// and the given lock are both 1: with m_bEnable at 1 and the lock at 0 the answer is true without
// a prompt.
bool CMainFrame::CheckLock(int lockFlag, QWidget* parent) {
    if (m_pHostBar->m_bEnable != 1 || lockFlag != 1)
        return true;
    return CPasswordEntry::Verify(parent);
}
