#pragma once

#include <QDialog>
#include <QList>

class CMainFrame;
class COptionPage;
class QTabWidget;

// "Quorvia Configuration": every setting of the program, a page a subject. OK checks the pages
// that were shown, lets each store what it stores, then says once that the settings changed;
// Cancel writes nothing (except what a page does at once). What a page does at once outside
// the store it asks for by the sheet's signals, which the window it was opened from answers.
class COptionSheet : public QDialog {
    Q_OBJECT
public:
    COptionSheet(CMainFrame* frame, int columnCount, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_pTabs; }
    QList<COptionPage*> pages() const { return m_pages; }
    template <typename Page> Page* page() const {
        for (COptionPage* p : m_pages)
            if (auto* found = qobject_cast<Page*>(p))
                return found;
        return nullptr;
    }

    // The sheet's OK: false when a page kept the sheet open.
    bool Confirm();

Q_SIGNALS:
    // The session message log is to be opened at path (on) or closed; open tells whether it is.
    void logSwitched(bool on, const QString& path, bool* open);
    // The tray icon is to go (hidden) or come back.
    void trayIconSwitched(bool hidden);
    // The groups file was written with these groups, sorted as the group box lists them.
    void groupsWritten(const QStringList& groups);

private:
    void addPage(COptionPage* page, const QString& title);

    QTabWidget* m_pTabs;
    QList<COptionPage*> m_pages;
};
