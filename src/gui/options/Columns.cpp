/*
 * Edits which session columns are shown and how session windows are arranged. Most boxes are bound
 * to their settings; tiling, maximizing and host resolving are converted by hand in OnInitDialog()
 * and OnOK(). The two tiling boxes share one setting and exclude each other.
 */
#include "options/Columns.h"

#include "ui_Columns.h"

CColumns::CColumns(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CColumns>()) {
    ui->setupUi(this);
    bind(ui->username, Setting::ColUsername);
    bind(ui->elapsed, Setting::ColElapsed);
    bind(ui->xmit, Setting::ColXmit);
    bind(ui->recv, Setting::ColRecv);
    bind(ui->inOctets, Setting::ColInOctets);
    bind(ui->outOctets, Setting::ColOutOctets);
    bind(ui->mtu, Setting::ColMTU);
    bind(ui->idle, Setting::ColIdle);
    bind(ui->modem, Setting::ColModem);
    bind(ui->session, Setting::ColSession);
    bind(ui->ipAddress, Setting::ColIpAddress);
    bind(ui->service, Setting::ColService);
    bind(ui->autoSize, Setting::AutoSize);
    connect(ui->tileHorizontal, &QCheckBox::clicked, this, &CColumns::OnHoriz);
    connect(ui->tileVertical, &QCheckBox::clicked, this, &CColumns::OnVert);
}

CColumns::~CColumns() = default;

void CColumns::OnInitDialog() {
    loadBindings();
    // 0 is vertical and 1 horizontal; another value leaves both boxes clear and is stored as -1 by
    // OnOK().
    const int tile = Value(Setting::Tile);
    ui->tileVertical->setChecked(tile == 0);
    ui->tileHorizontal->setChecked(tile == 1);
    ui->maximize->setChecked(Value(Setting::Maximize) == 1);
    ui->resolveHosts->setChecked(Value(Setting::ResolveHosts) == 1);
}

// Only the other box is cleared, so both may be off, unlike with radio buttons. setChecked() emits
// no clicked, so the two handlers do not set each other off.
void CColumns::OnHoriz() {
    if (ui->tileHorizontal->isChecked())
        ui->tileVertical->setChecked(false);
}

void CColumns::OnVert() {
    if (ui->tileVertical->isChecked())
        ui->tileHorizontal->setChecked(false);
}

int CColumns::autoSize() const {
    return ui->autoSize->isChecked() ? 1 : 0;
}

void CColumns::OnOK() {
    saveBindings();
    Store(Setting::Tile, ui->tileVertical->isChecked()     ? 0
                         : ui->tileHorizontal->isChecked() ? 1
                                                           : -1);
    Store(Setting::Maximize, ui->maximize->isChecked() ? 1 : 0);
    Store(Setting::ResolveHosts, ui->resolveHosts->isChecked() ? 1 : 0);
}
