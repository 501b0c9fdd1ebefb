#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CAccountingPage;
}

// "Accounting": the RADIUS accounting database each poll is checked against (an SQLite file,
// or a PostgreSQL or MySQL/MariaDB server), the accounting server that a ghost's Stop goes to
// and the grace time of a new record. The password and the secret are stored scrambled and
// only ever shown masked; fields that the chosen kind of database does not use are disabled.
class CAccountingPage : public COptionPage {
    Q_OBJECT
public:
    explicit CAccountingPage(CMainFrame* frame, QWidget* parent = nullptr);
    ~CAccountingPage() override;

    void OnInitDialog() override;
    bool Validate() override;
    void OnOK() override;

    // The Qt SQL driver chosen ("QSQLITE", "QPSQL", "QMYSQL").
    QString driver() const;
    Ui::CAccountingPage* form() const { return ui.get(); }

    // The file picker of the Browse button (tests answer it).
    static void setFileAsker(std::function<QString(QWidget*)> ask);

private:
    void updateEnabled();
    void OnBrowse();

    std::unique_ptr<Ui::CAccountingPage> ui;
};
