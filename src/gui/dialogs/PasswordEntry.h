#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class CPasswordEntry;
}

// Asks for the administrator password; ends with OK only when the typed text is the password,
// upper and lower case distinct. A wrong answer is answered after a wait that grows with
// every wrong answer of the process (CPasswordThrottle); meanwhile the prompt takes no answer,
// and a prompt opened during such a wait starts waiting.
class CPasswordEntry : public QDialog {
    Q_OBJECT
public:
    explicit CPasswordEntry(QWidget* parent = nullptr);
    ~CPasswordEntry() override;

    // True when the user gave the password (the prompt ended with OK).
    static bool Verify(QWidget* parent);

    void accept() override;
    // The end of a wait (its timer calls it): says "Invalid Password!" for the wrong answer
    // that began it and takes answers again. Called before the wait is over on the
    // throttle's clock, it waits on.
    void OnRetryAllowed();
    bool isWaiting() const { return m_wait.isActive() || m_bWaiting; }

private:
    void startWait(qint64 ms);

    std::unique_ptr<Ui::CPasswordEntry> ui;
    QTimer m_wait;
    bool m_bWaiting = false;
    bool m_bAnswerPending = false;
};
