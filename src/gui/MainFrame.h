#pragma once

#include "SystemInformation.h"

#include <QFile>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class CChildFrame;
class CHostBar;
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

    // A new, empty session window.
    CChildFrame* NewSession();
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
    int animating() const { return m_nAnimate; }

    // Asks for a file name to write; tests and scripts may answer instead of a dialog.
    using FileNameHandler =
        std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    static QString askFileName(QWidget* parent, const QString& title, const QString& filter);
    static void setFileNameHandler(FileNameHandler handler);

    static constexpr int kRecentFiles = 4;
    QStringList recentFiles() const { return m_recent; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createMenus();
    void createTray();
    void OnAppAbout();
    void updateMenus();
    void addRecent(const QString& path);
    void rebuildRecentMenu();
    void OnFileOpen();
    void OnFileSave(bool askName);
    void onBlink();
    template <typename F> void onView(F command);

    CHostBar* m_pHostBar;
    QMdiArea* m_pMdi;
    QLabel* m_pMessage;
    QSystemTrayIcon* m_pTray = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    QMenu* m_pRecentMenu = nullptr;
    QAction* m_pClearSysInfo = nullptr;
    QAction* m_pLaunchMinimized = nullptr;
    QList<QAction*> m_sessionActions; // need a session window
    QPointer<CSystemInformation> m_pSysInfo;
    QTimer m_blink;
    bool m_bBlinkOn = false;
    int m_nAnimate = 0;
    int m_nNewCount = 0;
    bool m_bShown = false;
    bool m_bClosing = false;
    QStringList m_recent;
    QFile m_log;

    // Frame settings, read at construction and written at close.
    int m_bStartInTray = 0, m_bShowIcon = 0, m_bShowLights = 0, m_bEnableAutoStart = 0,
        m_nStartSessions = 0, m_nTile = -1, m_bDebugLog = 0;
    QString m_strDebugLogFile, m_strPassword;

public:
    int startSessions() const { return m_bEnableAutoStart == 1 ? m_nStartSessions : 0; }
    int tile() const { return m_nTile; }
};
