#include "options/TelnetOptions.h"

#include "ui_TelnetOptions.h"

CTelnetOptions::CTelnetOptions(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CTelnetOptions>()) {
    ui->setupUi(this);
    // An empty command line shows the default again; a cleared one is stored empty.
    bind(ui->command, Setting::TelCMD, true);
}

CTelnetOptions::~CTelnetOptions() = default;

void CTelnetOptions::OnInitDialog() {
    loadBindings();
    ui->port->setText(QString::number(Value(Setting::TelPort)));
}

bool CTelnetOptions::Validate() {
    // A TCP port above 65535 cannot be connected to.
    return CheckNumber(ui->port, QStringLiteral("Default Telnet Port"), 1, 65535);
}

void CTelnetOptions::OnOK() {
    saveBindings();
    Store(Setting::TelPort, ui->port->text().trimmed().toInt());
}
