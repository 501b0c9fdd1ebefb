#pragma once

#include <QDialog>
#include <QList>

class CMainFrame;
class COptionPage;
class QTabWidget;

// "Quorvia Configuration": every setting of the program on ten pages. OK checks the pages
// that were shown, then lets each write what it writes; Cancel writes nothing (except what a
// page does at once).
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

private:
    void addPage(COptionPage* page, const QString& title);

    QTabWidget* m_pTabs;
    QList<COptionPage*> m_pages;
};
