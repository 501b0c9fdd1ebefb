/*
 * Fills the general page from the store, checks its two typed numbers and writes everything back
 * on OK. Most controls wait for OnOK, but the log and tray icon boxes also act when clicked, by
 * emitting signals that the sheet passes on. The log box can be refused through the signal's
 * answer and is then unticked, whereas the icon box stores its setting before it emits.
 */
#include "options/Options.h"

#include "ui_Options.h"

#include "components/DirDialog.h"
#include "session/SessionIcons.h"

#include "app/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>

COptions::COptions(CMainFrame* frame, int columnCount, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::COptions>()), m_nColumns(columnCount) {
    ui->setupUi(this);
    ui->browseLog->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ui->browseLog->setAccessibleName(QStringLiteral("Browse"));
    ui->programIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // The legend shows the marks the list draws.
    ui->excessIcon->setPixmap(CSessionIcons::icon(2).pixmap(16, 16));
    ui->digitalIcon->setPixmap(CSessionIcons::icon(1).pixmap(16, 16));
    ui->loginsIcon->setPixmap(CSessionIcons::icon(0).pixmap(16, 16));
    ui->combinedIcon->setPixmap(CSessionIcons::icon(4).pixmap(16, 16));
    ui->excessive->setAccessibleName(QStringLiteral("Excessive User [Hours]"));
    connect(ui->logAll, &QCheckBox::clicked, this, &COptions::OnLogall);
    connect(ui->noIcon, &QCheckBox::clicked, this, &COptions::OnNoicon);
    connect(ui->browseLog, &QPushButton::clicked, this, &COptions::OnBrowselog);
}

COptions::~COptions() = default;

void COptions::OnInitDialog() {
    // The range goes in before the value, because setValue clamps to the range in force. The top
    // is one more than the column count, so 12 columns allow 1 to 13.
    ui->sortColumn->setRange(1, m_nColumns + 1);
    ui->sortColumn->setValue(Value(Setting::ColumnSort));
    // A stored value outside the range is shown clamped and stored that way on OK: 200 becomes
    // 170.
    ui->excessive->setRange(1, 170);
    ui->excessive->setValue(Value(Setting::Excessive));
    ui->autoSort->setChecked(Value(Setting::AutoSort) == 1);
    ui->sortAscending->setChecked(Value(Setting::SortAscDesc) == 1);
    ui->showExcess->setChecked(Value(Setting::ShowExcess) == 1);
    ui->showDigital->setChecked(Value(Setting::ShowDigital) == 1);
    ui->showLogins->setChecked(Value(Setting::ShowLogins) == 1);
    ui->combined->setChecked(Value(Setting::Combined) == 1);
    ui->timeout->setText(Value(Setting::Timeout));
    ui->retries->setText(Value(Setting::Retries));
    ui->logAll->setChecked(Value(Setting::DebugLog) == 1);
    ui->logFile->setText(Value(Setting::DebugLogFile));
    // A value of 1 ticks noIcon, so for this setting 1 means the icon is hidden, as OnNoicon also
    // reads it.
    ui->noIcon->setChecked(Value(Setting::ShowIcon) == 1);
    ui->lightsOff->setChecked(Value(Setting::ShowLights) == 1);
    ui->showAllLucent->setChecked(Value(Setting::ShowAllLucent) == 1);
}

// The && stops at the first refusal, so the user gets one message and the focus lands in that
// field.
bool COptions::Validate() {
    // A time-out or retry count that is not a number would silently read as 0.
    return CheckNumber(ui->timeout, QStringLiteral("Timeout"), 1, 3600000) &&
           CheckNumber(ui->retries, QStringLiteral("Retries"), 0, 100);
}

void COptions::OnOK() {
    const auto flag = [](const QAbstractButton* box) { return box->isChecked() ? 1 : 0; };
    Store(Setting::ColumnSort, ui->sortColumn->value());
    Store(Setting::Excessive, ui->excessive->value());
    Store(Setting::AutoSort, flag(ui->autoSort));
    Store(Setting::SortAscDesc, flag(ui->sortAscending));
    Store(Setting::ShowExcess, flag(ui->showExcess));
    Store(Setting::ShowDigital, flag(ui->showDigital));
    Store(Setting::ShowLogins, flag(ui->showLogins));
    Store(Setting::Combined, flag(ui->combined));
    // CheckNumber ignores spaces around the number, so they are removed here as well: " 5 " passes
    // the check and is stored as "5".
    Store(Setting::Timeout, ui->timeout->text().trimmed());
    Store(Setting::Retries, ui->retries->text().trimmed());
    Store(Setting::DebugLog, flag(ui->logAll));
    Store(Setting::DebugLogFile, ui->logFile->text());
    Store(Setting::ShowIcon, flag(ui->noIcon));
    Store(Setting::ShowLights, flag(ui->lightsOff));
    Store(Setting::ShowAllLucent, flag(ui->showAllLucent));
}

void COptions::OnLogall() {
    const bool on = ui->logAll->isChecked();
    // Starts as true so that the box stays ticked when nobody answers. The receiver writes through
    // this pointer to a local, so it must be connected directly and answer before the emit
    // returns.
    bool open = true;
    Q_EMIT logSwitched(on, ui->logFile->text(), &open);
    if (on && !open) {
        CMessageBox::show(QStringLiteral("Unable to Open Log File!"));
        // setChecked does not emit clicked, so unticking does not run OnLogall again to close a
        // log that never opened.
        ui->logAll->setChecked(false);
    }
}

void COptions::OnNoicon() {
    // The icon goes or comes at once, so the setting is stored at once too: a cancelled sheet
    // keeps it, as it keeps the icon.
    const int hidden = ui->noIcon->isChecked() ? 1 : 0;
    // Stored before the signal, so a receiver that reads the setting finds the new value. OnOK
    // later writes the box's state again.
    Store(Setting::ShowIcon, hidden);
    Q_EMIT trayIconSwitched(hidden == 1);
}

void COptions::OnBrowselog() {
    // The choice goes into the field only. OnOK stores it, and no signal is emitted here, so a log
    // already open is not switched to the new path.
    const QString path = CDirDialog::ChooseFolderFor(
        this, QString::fromLatin1(CDirDialog::kTitleDebugLog), ui->logFile->text());
    if (!path.isEmpty())
        ui->logFile->setText(path);
}
