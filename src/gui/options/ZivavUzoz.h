#pragma once

#include "options/OptionPage.h"

#include "groups/GroupLists.h"

#include <memory>

namespace Ui {
class CZivavUzoz;
}

// "ZivavUzoz Configuration": the groups of units in Quorvia.cfg, edited on a copy of the
// lists and written through the one groups file writer when the sheet is confirmed.
class CZivavUzoz : public COptionPage {
    Q_OBJECT
public:
    explicit CZivavUzoz(CMainFrame* frame, QWidget* parent = nullptr);
    ~CZivavUzoz() override;

    void OnInitDialog() override;
    void OnOK() override;

    void OnSelendokGroup(int index);
    // Leaving the group box: a name that is no group yet becomes a new, empty group.
    void OnKillfocusGroup();
    void OnAdd();
    void OnRemove();
    void OnRemovegrp();

    // True when the page was refused the administrator password: nothing shown, nothing
    // written.
    bool isLocked() const { return m_bLocked; }
    const CGroupLists& lists() const { return m_lists; }
    Ui::CZivavUzoz* form() const { return ui.get(); }

Q_SIGNALS:
    // The groups file was written: the groups, sorted as the host bar's box lists them.
    void groupsWritten(const QStringList& groups);

private:
    // The units of the current group in the list, masked while communities are hidden.
    void ShowUnits();
    void SetMasking();
    // Takes unit i out of every unit list, so they stay in step.
    void RemoveUnitAt(qsizetype i);
    QString currentGroup() const;
    // False when the host begins with a letter and the resolver cannot find it.
    bool HostResolves(const QString& host);

    std::unique_ptr<Ui::CZivavUzoz> ui;
    CGroupLists m_lists;
    bool m_bLocked = false;
    bool m_bFilling = false;
};
