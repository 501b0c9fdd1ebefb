/*
 * Prompts for a password and remembers the last accepted text in one static string shared by every
 * instance. The constructor fills the field from it, accept() writes it back, and Ask() runs the
 * dialog modally and copies the text out.
 */
#include "dialogs/RootDialog.h"

#include "ui_RootDialog.h"

#include <QPushButton>

namespace {
// Memory only: a console password does not belong in the settings file.
QString& remembered() {
    static QString text;
    return text;
}
} // namespace

CRootDialog::CRootDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CRootDialog>()) {
    ui->setupUi(this);
    ui->password->setText(remembered());
    ui->password->selectAll();
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &CRootDialog::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &CRootDialog::reject);
    setFixedSize(sizeHint());
}

CRootDialog::~CRootDialog() = default;

QString CRootDialog::password() const {
    return ui->password->text();
}

void CRootDialog::accept() {
    // Only OK reaches this line; Cancel goes through reject() and keeps the earlier text.
    remembered() = ui->password->text();
    QDialog::accept();
}

bool CRootDialog::Ask(QWidget* parent, QString* password) {
    CRootDialog dialog(parent);
    // On Cancel the caller's string is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *password = dialog.password();
    return true;
}

void CRootDialog::Forget() {
    remembered().clear();
}
