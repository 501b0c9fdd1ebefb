/*
 * Wraps the shared SNMP fields in a modal dialog. Ask() fills them from the caller's settings,
 * accept() lets the dialog close only once the fields' own check passes, and the result is then
 * read back from the same widget.
 */
#include "dialogs/SnmpDialog.h"

#include "dialogs/SnmpFields.h"
#include "ui_SnmpDialog.h"

#include "app/MessageBox.h"

CSnmpDialog::CSnmpDialog(const QString& host, const CSnmpCredentials& snmp, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CSnmpDialog>()) {
    ui->setupUi(this);
    const QString name = host.trimmed();
    ui->prompt->setText(name.isEmpty() ? QStringLiteral("How Quorvia asks the host:")
                                       : QStringLiteral("How Quorvia asks %1:").arg(name));
    ui->fields->setCredentials(snmp);
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &CSnmpDialog::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &CSnmpDialog::reject);
    // The size is fixed last because the hint depends on the prompt text, which carries the host
    // name.
    setFixedSize(sizeHint());
}

CSnmpDialog::~CSnmpDialog() = default;

CSnmpCredentials CSnmpDialog::credentials() const {
    return ui->fields->credentials();
}

CSnmpFields* CSnmpDialog::fields() const {
    return ui->fields;
}

void CSnmpDialog::accept() {
    const QString problem = ui->fields->Check();
    if (!problem.isEmpty()) {
        CMessageBox::show(problem);
        return;
    }
    QDialog::accept();
}

bool CSnmpDialog::Ask(const QString& host, const CSnmpCredentials& snmp, QWidget* parent,
                      CSnmpCredentials* out) {
    CSnmpDialog dialog(host, snmp, parent);
    // On Cancel the caller's settings in out stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *out = dialog.credentials();
    return true;
}
