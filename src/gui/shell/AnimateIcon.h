#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <functional>

class QSystemTrayIcon;

// Blinks the tray icon while collections run. Every tick it looks at the number of running
// collections and the "lights off" switch: with collections running and lights on, the icon
// alternates between the program icon and its dimmed twin; with lights off it shows the
// program icon and stays so.
class CAnimateIcon : public QObject {
    Q_OBJECT
public:
    // Icons by their resource numbers: the program icon and its dimmed twin.
    enum { kIconLit = 178, kIconDim = 179 };
    static constexpr int kTickMs = 400;

    // `lightsOff` is read at every tick: 1 means the icon does not blink.
    CAnimateIcon(QSystemTrayIcon* tray, std::function<int()> lightsOff, QObject* parent = nullptr);

    static QIcon Icon(int id);

    void Start();
    void Quit();
    bool isRunning() const { return m_timer.isActive(); }

    // A collection starts; one ends (the icon shows the program icon at once).
    void StartAnimate();
    void StopAnimate();
    int count() const { return m_nCount; }
    // The icon shown last.
    int shownIcon() const { return m_nShown; }

    // One tick of the blinking (the timer calls it).
    void Tick();

private:
    void setIcon(int id);

    QSystemTrayIcon* m_pTray;
    std::function<int()> m_lightsOff;
    QTimer m_timer;
    int m_nCount = 0;
    int m_nShown = kIconLit;
};
