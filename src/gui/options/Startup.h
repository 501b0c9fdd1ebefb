#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CStartup;
}
class QListWidget;

// "Startup": which groups open in windows of their own and refresh when the program starts.
// Each such group keeps its refresh options in a section named after it.
class CStartup : public COptionPage {
    Q_OBJECT
public:
    explicit CStartup(CMainFrame* frame, QWidget* parent = nullptr);
    ~CStartup() override;

    void OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    void OnAddall();
    void OnRemoveall();
    void OnDblclkStart();

    QStringList defined() const;
    QStringList toStart() const;
    Ui::CStartup* form() const { return ui.get(); }

private:
    static void insertSorted(QListWidget* list, const QString& name);
    static void moveEntries(QListWidget* from, QListWidget* to, bool all);
    std::unique_ptr<Ui::CStartup> ui;
};
