#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CRootDialog;
}

// Asks for the "!root" password of a PortMaster before the hang-up command logs in to its
// console. The last confirmed text is kept for the next time in this run only: it is never
// written anywhere.
class CRootDialog : public QDialog {
    Q_OBJECT
public:
    explicit CRootDialog(QWidget* parent = nullptr);
    ~CRootDialog() override;

    QString password() const;
    void accept() override;

    // Shows the prompt; true with the typed text when it ended with OK.
    static bool Ask(QWidget* parent, QString* password);
    // Forgets the remembered text (tests start from nothing).
    static void Forget();

private:
    std::unique_ptr<Ui::CRootDialog> ui;
};
