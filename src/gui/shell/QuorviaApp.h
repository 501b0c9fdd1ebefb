#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class CMainFrame;
class QLocalServer;

// The application object: one copy per user desktop, the settings and program paths from
// the command line, the main window with its first session window, the groups file loaded
// into the host bar, and the start-up session windows.
class CQuorviaApp : public QObject {
    Q_OBJECT
public:
    CQuorviaApp();
    ~CQuorviaApp() override;

    // Start-up. 1: the program runs; 0: it ends now (a copy already runs, or a step failed;
    // `error` then says why, when there is something to say).
    int InitInstance(QStringList arguments, QString* error = nullptr);

    CMainFrame* mainFrame() const { return m_pFrame.get(); }
    // A file to grab the main window into once the start-up group's run is over (a debug
    // aid for checking the look of the program without a desktop).
    QString screenshotFile() const { return m_strScreenshot; }

    // The name a copy listens under, one per user; tests pick names of their own.
    static QString instanceName();
    static void setInstanceName(const QString& name);
    // Asks a running copy to come to the front; true when one was there to ask.
    static bool activateRunning(const QString& name);
    // Message boxes of the core shown as dialogs (also when asked from a worker thread).
    static void InstallMessageBoxes();

    // Number of times another start asked this copy to come to the front.
    int activations() const { return m_nActivations; }

Q_SIGNALS:
    void activated();

private:
    void onNewConnection();
    void takeScreenshot();

    std::unique_ptr<QLocalServer> m_pServer;
    std::unique_ptr<CMainFrame> m_pFrame;
    QString m_strScreenshot;
    int m_nActivations = 0;
};
