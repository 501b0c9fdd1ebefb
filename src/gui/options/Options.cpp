#include "options/Options.h"

#include "ui_Options.h"

#include "components/DirDialog.h"
#include "session/SessionIcons.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/MessageBox.h"

#include <QApplication>
#include <QStyle>

COptions::COptions(CMainFrame* frame, int columnCount, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::COptions>()) {
    ui->setupUi(this);
    m_nColumns = columnCount;
    if (CHostBar* bar = hostBar()) {
        m_nColumnSort = bar->m_nColumnSort;
        m_bAutoSort = bar->m_nAutoSort;
        m_nExcessive = bar->m_nExcessive;
        m_bSortAsc = bar->m_nSortAscDesc;
        m_bShowDigital = bar->m_nShowDigital;
        m_bShowLogins = bar->m_nShowLogins;
        m_bShowExcess = bar->m_nShowExcess;
        m_bCombined = bar->m_nCombined;
        m_strRetries = bar->m_strRetries;
        m_strTimeout = bar->m_strTimeout;
    }
    if (frame) {
        m_bDebugLog = frame->m_bDebugLog;
        m_strDebugLogFile = frame->m_strDebugLogFile;
        m_bShowIcon = frame->m_bShowIcon;
        m_bShowLights = frame->m_bShowLights;
    }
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
    ui->sortColumn->setRange(1, m_nColumns + 1);
    ui->sortColumn->setValue(m_nColumnSort);
    ui->excessive->setRange(1, 170);
    ui->excessive->setValue(m_nExcessive);
    ui->autoSort->setChecked(m_bAutoSort == 1);
    ui->sortAscending->setChecked(m_bSortAsc == 1);
    ui->showExcess->setChecked(m_bShowExcess == 1);
    ui->showDigital->setChecked(m_bShowDigital == 1);
    ui->showLogins->setChecked(m_bShowLogins == 1);
    ui->combined->setChecked(m_bCombined == 1);
    ui->timeout->setText(m_strTimeout);
    ui->retries->setText(m_strRetries);
    ui->logAll->setChecked(m_bDebugLog == 1);
    ui->logFile->setText(m_strDebugLogFile);
    ui->noIcon->setChecked(m_bShowIcon == 1);
    ui->lightsOff->setChecked(m_bShowLights == 1);
    ui->showAllLucent->setChecked(Value(Setting::ShowAllLucent) == 1);
}

bool COptions::Validate() {
    // A time-out or retry count that is not a number would silently read as 0.
    return CheckNumber(ui->timeout, QStringLiteral("Timeout"), 1, 3600000) &&
           CheckNumber(ui->retries, QStringLiteral("Retries"), 0, 100);
}

void COptions::takeControls() {
    m_nColumnSort = ui->sortColumn->value();
    m_nExcessive = ui->excessive->value();
    m_bAutoSort = ui->autoSort->isChecked() ? 1 : 0;
    m_bSortAsc = ui->sortAscending->isChecked() ? 1 : 0;
    m_bShowExcess = ui->showExcess->isChecked() ? 1 : 0;
    m_bShowDigital = ui->showDigital->isChecked() ? 1 : 0;
    m_bShowLogins = ui->showLogins->isChecked() ? 1 : 0;
    m_bCombined = ui->combined->isChecked() ? 1 : 0;
    m_strTimeout = ui->timeout->text().trimmed();
    m_strRetries = ui->retries->text().trimmed();
    m_bDebugLog = ui->logAll->isChecked() ? 1 : 0;
    m_strDebugLogFile = ui->logFile->text();
    m_bShowIcon = ui->noIcon->isChecked() ? 1 : 0;
    m_bShowLights = ui->lightsOff->isChecked() ? 1 : 0;
}

void COptions::OnOK() {
    takeControls();
    Store(Setting::ShowAllLucent, ui->showAllLucent->isChecked() ? 1 : 0);
}

void COptions::CopyBack() {
    if (CHostBar* bar = hostBar()) {
        bar->m_nColumnSort = m_nColumnSort;
        bar->m_nAutoSort = m_bAutoSort;
        bar->m_nExcessive = m_nExcessive;
        bar->m_nSortAscDesc = m_bSortAsc;
        bar->m_nShowDigital = m_bShowDigital;
        bar->m_nShowLogins = m_bShowLogins;
        bar->m_nShowExcess = m_bShowExcess;
        bar->m_nCombined = m_bCombined;
        bar->m_strRetries = m_strRetries;
        bar->m_strTimeout = m_strTimeout;
    }
    if (CMainFrame* f = frame()) {
        f->m_bDebugLog = m_bDebugLog;
        f->m_strDebugLogFile = m_strDebugLogFile;
        f->m_bShowIcon = m_bShowIcon;
        f->m_bShowLights = m_bShowLights;
    }
}

void COptions::OnLogall() {
    CMainFrame* f = frame();
    if (!f)
        return;
    if (ui->logAll->isChecked()) {
        if (!f->IsLogOpen() && !f->OpenLog(ui->logFile->text())) {
            CMessageBox::show(QStringLiteral("Unable to Open Log File!"));
            ui->logAll->setChecked(false);
        }
    } else {
        f->CloseLog();
    }
}

void COptions::OnNoicon() {
    CMainFrame* f = frame();
    if (!f)
        return;
    f->m_bShowIcon = ui->noIcon->isChecked() ? 1 : 0;
    if (f->m_bShowIcon == 1)
        f->KillIcon();
    else
        f->AddIcon();
}

void COptions::OnBrowselog() {
    const QString path = CDirDialog::ChooseFolderFor(
        this, QString::fromLatin1(CDirDialog::kTitleDebugLog), ui->logFile->text());
    if (!path.isEmpty())
        ui->logFile->setText(path);
}
