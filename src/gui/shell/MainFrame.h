#pragma once

#include "session/SystemInformation.h"
#include "shell/Commands.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class CAnimateIcon;
class CChildFrame;
class CFlatToolBar;
class CHostBar;
class COptionSheet;
class CQuorviaView;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;

// The program's main window: the session windows, the session bar, the host bar, the status
// bar and the tray icon. It remembers its placement and offers the commands that act on the
// active session window or on all of them.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    CHostBar* hostBar() const { return m_pHostBar; }
    QMdiArea* mdiArea() const { return m_pMdi; }
    QLabel* messagePane() const { return m_pMessage; }
    QSystemTrayIcon* trayIcon() const { return m_pTray; }
    CAnimateIcon* animator() const { return m_pAnimate; }
    CFlatToolBar* sessionBar() const { return m_pSessionBar; }
    // A menu command by its number.
    QAction* action(Command id) const { return m_actions.value(id); }

    // A new, empty session window. While start-up slots are left it takes the next one and
    // starts refreshing that slot's group; a window showing a file takes none.
    CChildFrame* NewSession();
    // Start-up slots not yet taken.
    int startSlotsLeft() const {
        return m_bAutoStartPending ? qMax(0, m_nStartSessions - m_nSlotsTaken) : 0;
    }
    // A session window showing a saved session; nullptr when the file cannot be read.
    CChildFrame* OpenSession(const QString& path);
    CChildFrame* activeChild() const;
    CQuorviaView* activeView() const;
    QList<CChildFrame*> children() const;

    // The shared system information window: opened when closed, else left as it is.
    CSystemInformation* LaunchInfoWindow();
    CSystemInformation* systemInformation() const { return m_pSysInfo; }
    void AddSystemInfo(const QStringList& fields, const QStringList& values);

    // The session message log: every status text of a session window, one per line, while
    // "DebugLog" is on.
    void LogStatus(const QString& text);

    void OnSessionStopallsessions();
    // Stops every window's refresh and its exports, logging and automatic hang-up.
    void OnDisableAllRefresh();

    // Help: the bundled manual, and the product's web pages.
    void OnTopics();
    void OnHelpOnlinehtmlhelp();
    void OnHelpSupport();
    void OnHelpHomePage();
    // The bundled manual; empty when it cannot be found. Tests may point it elsewhere.
    static QString ManualPath();
    static void setManualPath(const QString& path);

    // The scrambling of the administrator password in older settings files.
    static QString CryptPass(const QString& text);
    // The administrator password is kept only as its hash (CAdminPassword), written at once.
    bool hasAdminPassword() const;
    bool setAdminPassword(const QString& password);

    // A lock of the options: while security is on and the lock is set, asks for the
    // administrator password. True when the guarded action may go on.
    bool CheckLock(int lockFlag, QWidget* parent);

    // Settings shown by the frame: read from the store at construction and whenever the
    // settings change, written when the frame closes.
    int m_bShowIcon = 0, m_bShowLights = 0, m_bDebugLog = 0;
    QString m_strDebugLogFile;
    // The session message log: open while "Log all Session Messages" is on.
    bool IsLogOpen() const;
    bool OpenLog(const QString& path);
    void CloseLog();
    int startSessionCount() const { return m_nStartSessions; }
    // Answers what the options sheet's pages ask for at once: the session message log opened
    // or closed, the tray icon removed or added, the host bar's groups after the groups file
    // was written.
    void AnswerOptionSheet(COptionSheet* sheet);

    // The tray icon and its blinking (the options can add and remove it).
    void AddIcon();
    void KillIcon();
    // Abandons every running collection (the program is closing).
    void KillAllSessions();
    void TileHorizontally();
    void TileVertically();

    // First show after start-up: where it was closed, as it was closed.
    void InitialShowWindow();
    void SaveWindowLocation();
    // Restores the window, in front (a second start, the tray's Open).
    void BringToFront();

    // Counts collections in and out for the tray icon's blinking.
    void StartAnimate();
    void StopAnimate();

    // Asks for a file name to write; tests and scripts may answer instead of a dialog.
    using FileNameHandler =
        std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static QString askFileName(QWidget* parent, const QString& title, const QString& filter);
    static void setFileNameHandler(FileNameHandler handler);
    // Asks for an existing file to read (no type filter); the same handler answers it.
    static QString askOpenFileName(QWidget* parent, const QString& title);

    static constexpr int kRecentFiles = 4;
    QStringList recentFiles() const { return m_recent; }

Q_SIGNALS:
    // The main window has closed: the program ends (other windows left open do not keep it).
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The frame's settings from the store (start-up, log, icon and lights).
    void readSettings();
    void createMenus();
    void updateRefreshCheck();
    void takeStartSlot(CQuorviaView* view);
    CChildFrame* createChild();
    QAction* addCommand(QMenu* menu, Command id, const QString& text, const char* keys,
                        const QString& prompt);
    void openLink(const QString& target);
    void SaveBarState();
    void RestoreBarState();
    static QString& manualPathOverride();
    void OnAppAbout();
    void updateMenus();
    // Check Accounting: for the active window, while it does not poll.
    void updateAccountingCheck();
    void addRecent(const QString& path);
    void rebuildRecentMenu();
    void OnFileOpen();
    void OnFileSave(bool askName);
    template <typename F> void onView(F command);

    CHostBar* m_pHostBar;
    QMdiArea* m_pMdi;
    QLabel* m_pMessage;
    QSystemTrayIcon* m_pTray = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    QMenu* m_pRecentMenu = nullptr;
    QAction* m_pClearSysInfo = nullptr;
    QAction* m_pLaunchMinimized = nullptr;
    QAction* m_pSessionBarToggle = nullptr;
    QAction* m_pHostBarToggle = nullptr;
    QAction* m_pStatusBarToggle = nullptr;
    CFlatToolBar* m_pSessionBar = nullptr;
    CAnimateIcon* m_pAnimate = nullptr;
    QHash<Command, QAction*> m_actions;
    QList<QAction*> m_sessionActions; // need a session window
    QList<QAction*> m_sessionOnly;    // shown only while a session window is open
    QList<QAction*> m_sessionMenus;
    QList<QAction*> m_laterActions; // listed, not yet available
    QPointer<CSystemInformation> m_pSysInfo;
    int m_nNewCount = 0;
    bool m_bShown = false;
    bool m_bClosing = false;
    QStringList m_recent;
    QFile m_log;

    // Frame settings, read at construction and written at close.
    int m_bStartInTray = 0, m_bEnableAutoStart = 0, m_nStartSessions = 0, m_nTile = -1;
    // Start-up: slots taken so far, and whether windows still take them.
    int m_nSlotsTaken = 0;
    bool m_bAutoStartPending = false;

public:
    int startSessions() const { return m_bEnableAutoStart == 1 ? m_nStartSessions : 0; }
    int tile() const { return m_nTile; }
};
