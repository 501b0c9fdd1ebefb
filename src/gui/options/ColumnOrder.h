#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CColumnOrder;
}

// "Column Order": the order of the columns in session windows opened afterwards.
class CColumnOrder : public COptionPage {
    Q_OBJECT
public:
    explicit CColumnOrder(CMainFrame* frame, QWidget* parent = nullptr);
    ~CColumnOrder() override;

    void OnInitDialog() override;
    void OnOK() override;
    // Move the selected title; the top one goes to the bottom and the bottom one to the top.
    void OnUp();
    void OnDown();
    QStringList titles() const;

    Ui::CColumnOrder* form() const { return ui.get(); }

private:
    void move(int step);
    std::unique_ptr<Ui::CColumnOrder> ui;
};
