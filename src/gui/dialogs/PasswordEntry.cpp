#include "PasswordEntry.h"

#include "ui_PasswordEntry.h"

#include "app/MessageBox.h"

#include <QPushButton>
#include <QStyle>

CPasswordEntry::CPasswordEntry(const QString& password, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CPasswordEntry>()), m_strPassword(password) {
    ui->setupUi(this);
    ui->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &CPasswordEntry::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &CPasswordEntry::reject);
    setFixedSize(sizeHint());
}

CPasswordEntry::~CPasswordEntry() = default;

void CPasswordEntry::accept() {
    if (ui->password->text() != m_strPassword) {
        CMessageBox::show(QStringLiteral("Invalid Password!"), CMessageBox::Stop);
        ui->password->setFocus();
        ui->password->selectAll();
        return;
    }
    QDialog::accept();
}

bool CPasswordEntry::Verify(QWidget* parent, const QString& password) {
    CPasswordEntry dialog(password, parent);
    return dialog.exec() == QDialog::Accepted;
}
