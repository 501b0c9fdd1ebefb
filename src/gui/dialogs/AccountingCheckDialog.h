#pragma once

#include "radius/GhostCheck.h"

#include <QDialog>
#include <QHash>

#include <atomic>
#include <functional>
#include <memory>

class CQuorviaView;
class QLabel;
class QPushButton;
class QThread;
class QTreeWidget;

// "Check Accounting": the sessions of a window's last poll compared with the open records of
// the accounting database. It lists the ghosts (open records whose session the unit no longer
// has: unit, user, session id, start, addresses) and the units that were not checked with
// why; "Close Selected" sends the chosen ghosts' Stops to the accounting server and shows
// each result. The check and the Stops run on a thread of their own; the dialog stays usable
// and closing it stops the Stops after the one under way.
class CAccountingCheckDialog : public QDialog {
    Q_OBJECT
public:
    // Columns of the ghost list.
    enum Column {
        UnitColumn,
        UserColumn,
        SessionColumn,
        StartColumn,
        IpColumn,
        NasColumn,
        ResultColumn
    };

    CAccountingCheckDialog(const CPollSnapshot& poll, const QHash<QString, CRadiusUnit>& units,
                           const CAccountingConfig& config, QWidget* parent = nullptr);
    ~CAccountingCheckDialog() override;

    // The window's check: a message instead of the dialog when no accounting database is set
    // or the window has polled nothing yet; nothing while a run of the window is under way.
    static void Open(CQuorviaView* view, QWidget* parent);

    // Checks the poll against the database (again).
    void startCheck();
    // Sends a Stop for each selected ghost that is not closed yet.
    void closeSelected();
    // A check or the Stops are under way.
    bool isWorking() const { return m_pThread != nullptr; }
    const CGhostReport& report() const { return m_report; }

    QTreeWidget* ghostList() const { return m_pGhosts; }
    QTreeWidget* uncheckedList() const { return m_pUnchecked; }
    QLabel* summary() const { return m_pSummary; }
    QPushButton* closeButton() const { return m_pClose; }

    // How the Stops are sent (tests may stand in for the accounting server); by default to
    // the server of the accounting settings.
    void setStopSender(GhostStopSender sender) { m_sender = std::move(sender); }

Q_SIGNALS:
    // A check has ended (its report is in place), and the Stops asked for have been sent.
    void checked();
    void ghostsClosed();

private:
    void run(std::function<void()> body, std::function<void()> done);
    void showReport();
    void showClosed(const QList<CGhostClose>& results);
    void updateButtons();

    CPollSnapshot m_poll;
    QHash<QString, CRadiusUnit> m_units;
    CAccountingConfig m_config;
    CGhostReport m_report;
    GhostStopSender m_sender;
    QThread* m_pThread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QLabel* m_pSummary;
    QTreeWidget* m_pGhosts;
    QLabel* m_pUncheckedLabel;
    QTreeWidget* m_pUnchecked;
    QPushButton* m_pClose;
    QPushButton* m_pAgain;
};
