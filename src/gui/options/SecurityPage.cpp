#include "options/SecurityPage.h"

#include "ui_SecurityPage.h"

#include "dialogs/PasswordEntry.h"
#include "dialogs/SetPassword.h"

#include "app/HostHistory.h"
#include "app/MessageBox.h"
#include "app/PasswordHash.h"
#include "groups/QuorConfig.h"

#include <QStyle>

CSecurityPage::CSecurityPage(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CSecurityPage>()) {
    ui->setupUi(this);
    const QPixmap lock = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32);
    ui->icon1->setPixmap(lock);
    ui->icon2->setPixmap(lock);
    ui->top->setStretch(1, 1); // the explanation takes the width between the two icons
    OnEnableOptions(false);
    connect(ui->setPassword, &QPushButton::clicked, this, &CSecurityPage::OnSetpassword);
    connect(ui->enableSecurity, &QCheckBox::clicked, this, &CSecurityPage::OnEnablesec);
    connect(ui->encrypt, &QCheckBox::clicked, this, &CSecurityPage::OnEncrypt);
}

CSecurityPage::~CSecurityPage() = default;

void CSecurityPage::OnEnableOptions(bool enable) {
    for (QCheckBox* box : {ui->comm, ui->hangup, ui->options, ui->lockGroups, ui->encrypt})
        box->setEnabled(enable);
}

// Beside "Set Password": whether there is a password, since the dialog no longer shows it.
void CSecurityPage::showPasswordState() {
    ui->passwordState->setText(!CAdminPassword::IsSet() ? QStringLiteral("No password is set.")
                               : CAdminPassword::IsFixed()
                                   ? QStringLiteral("The administrator set the password.")
                                   : QStringLiteral("A password is set."));
}

void CSecurityPage::OnInitDialog() {
    showPasswordState();
    const bool enabled = Value(Setting::Enable) == 1;
    ui->enableSecurity->setChecked(enabled);
    ui->comm->setChecked(Value(Setting::Comm) == 1);
    ui->hangup->setChecked(Value(Setting::Hangup) == 1);
    ui->options->setChecked(Value(Setting::Options) == 1);
    ui->lockGroups->setChecked(Value(Setting::LockMQR) == 1);
    ui->encrypt->setChecked(Value(Setting::ECFG) == 1);
    // A password the administrator's settings impose cannot be replaced here.
    if (CAdminPassword::IsFixed())
        ShowFixed(ui->setPassword);
    if (enabled && !CPasswordEntry::Verify(this)) {
        // Without the password nothing on the page can be changed.
        ui->enableSecurity->setEnabled(false);
        ui->setPassword->setEnabled(false);
        return;
    }
    if (CAdminPassword::IsSet() && enabled)
        OnEnableOptions(true);
}

void CSecurityPage::OnSetpassword() {
    CSetPassword dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept at once, as its hash; the password itself is not kept anywhere.
    if (!CAdminPassword::Set(dialog.password()))
        return;
    showPasswordState();
    if (ui->enableSecurity->isChecked())
        OnEnableOptions(true);
}

void CSecurityPage::OnEnablesec() {
    if (!CAdminPassword::IsSet()) {
        CMessageBox::show(
            QStringLiteral("You Must Enter A Password Before You Can Enable Security!"),
            CMessageBox::Stop);
        ui->enableSecurity->setChecked(false);
        return;
    }
    OnEnableOptions(ui->enableSecurity->isChecked());
}

void CSecurityPage::OnEncrypt() {
    // Acts at once: the groups file is rewritten in the chosen form even if the sheet is
    // cancelled afterwards, and the setting that says how the file is written follows it.
    const int encrypt = ui->encrypt->isChecked() ? 1 : 0;
    Store(Setting::ECFG, encrypt);
    CQuorConfig config;
    // A file that does not read cleanly is left alone: writing back what was read before
    // its faulty line would lose the groups after it.
    if (!config.ReadMulti())
        return;
    config.RetryWrite([&] { return config.WriteMulti(hostHistory(), encrypt == 1); });
}

void CSecurityPage::OnOK() {
    // A flag the administrator fixed keeps the administrator's value, whatever the box says:
    // the store refuses it.
    const auto take = [](const QCheckBox* box, IntSetting key) {
        Store(key, box->isChecked() ? 1 : 0);
    };
    take(ui->options, Setting::Options);
    take(ui->hangup, Setting::Hangup);
    take(ui->comm, Setting::Comm);
    take(ui->enableSecurity, Setting::Enable);
    take(ui->lockGroups, Setting::LockMQR);
    take(ui->encrypt, Setting::ECFG);
}
