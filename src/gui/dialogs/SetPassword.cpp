/*
 * Asks for a password twice and closes with OK only when both fields are filled and equal. The
 * check sits in accept(), so password() read after an accepted run returns a confirmed, non-empty
 * text.
 */
#include "dialogs/SetPassword.h"

#include "ui_SetPassword.h"

#include "app/MessageBox.h"

#include <QStyle>

CSetPassword::CSetPassword(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CSetPassword>()) {
    ui->setupUi(this);
    ui->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &CSetPassword::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &CSetPassword::reject);
    setFixedSize(sizeHint());
}

CSetPassword::~CSetPassword() = default;

QString CSetPassword::password() const {
    return ui->password->text();
}

// The texts are compared exactly, without trimming. Two empty fields are equal, so they bring up
// the first message only; after a refusal the dialog stays open with its texts kept.
void CSetPassword::accept() {
    bool refused = false;
    // With one field empty and the other not, both messages are shown.
    if (ui->password->text().isEmpty() || ui->confirmation->text().isEmpty()) {
        CMessageBox::show(
            QStringLiteral("Password fields cannot be left blank. Re-Enter password."));
        refused = true;
    }
    if (ui->password->text() != ui->confirmation->text()) {
        CMessageBox::show(QStringLiteral(
            "Password does not match confirmation.  Re-Enter password and confirmation."));
        refused = true;
    }
    if (!refused)
        QDialog::accept();
}
