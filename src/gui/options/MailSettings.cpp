#include "options/MailSettings.h"

#include "ui_MailSettings.h"

CMailSettings::CMailSettings(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CMailSettings>()) {
    ui->setupUi(this);
}

CMailSettings::~CMailSettings() = default;

void CMailSettings::OnInitDialog() {
    ui->domain->setText(Stored(Setting::MailDomain));
    ui->smtp->setText(Stored(Setting::MailSMTP));
    ui->admin->setText(Stored(Setting::MailAdmin));
    ui->replyTo->setText(Stored(Setting::MailReplyTo));
    // An empty subject shows the usual one, so confirming the page once stores it.
    ui->subject->setText(Value(Setting::MailSubject));
}

void CMailSettings::OnOK() {
    // Without a domain, a server and a sender no message can go out: keep what was stored.
    if (ui->domain->text().isEmpty() || ui->smtp->text().isEmpty() || ui->admin->text().isEmpty())
        return;
    if (ui->replyTo->text().isEmpty())
        ui->replyTo->setText(ui->admin->text());
    Store(Setting::MailSubject, ui->subject->text());
    Store(Setting::MailDomain, ui->domain->text());
    Store(Setting::MailReplyTo, ui->replyTo->text());
    Store(Setting::MailAdmin, ui->admin->text());
    Store(Setting::MailSMTP, ui->smtp->text());
}
