/*
 * Builds the configuration dialog from its pages and carries out OK. Each page becomes a tab and
 * an entry in m_pages, and Confirm goes through that list twice, first to check and then to store,
 * before it announces the change once. Signals from the general and groups pages are passed on as
 * the sheet's own, so the pages need not know who answers them.
 */
#include "options/OptionSheet.h"

#include "options/AccountingPage.h"
#include "options/AutoHangup.h"
#include "options/ColumnOrder.h"
#include "options/Columns.h"
#include "options/HangupConfigPage.h"
#include "options/MailSettings.h"
#include "options/Options.h"
#include "options/SecurityPage.h"
#include "options/Startup.h"
#include "options/TelnetOptions.h"
#include "options/ZivavUzoz.h"
#include "shell/MainFrame.h"
#include "shell/SettingsNotifier.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

COptionSheet::COptionSheet(CMainFrame* frame, int columnCount, QWidget* parent)
    : QDialog(parent), m_pTabs(new QTabWidget(this)) {
    setWindowTitle(QStringLiteral("Quorvia Configuration"));
    // Every tab stays readable: the sheet is as wide as its titles.
    m_pTabs->setUsesScrollButtons(false);
    auto* general = new COptions(frame, columnCount);
    connect(general, &COptions::logSwitched, this, &COptionSheet::logSwitched);
    connect(general, &COptions::trayIconSwitched, this, &COptionSheet::trayIconSwitched);
    auto* groups = new CZivavUzoz(frame);
    connect(groups, &CZivavUzoz::groupsWritten, this, &COptionSheet::groupsWritten);
    addPage(general, QStringLiteral("General Options"));
    addPage(new CStartup(frame), QStringLiteral("Startup"));
    addPage(new CColumns(frame), QStringLiteral("Columns/Windows"));
    addPage(new CColumnOrder(frame), QStringLiteral("Column Order"));
    addPage(new CAutoHangup(frame), QStringLiteral("Automatic Hang-up"));
    addPage(new CHangupConfigPage(frame), QStringLiteral("Hang-up Config"));
    addPage(new CMailSettings(frame), QStringLiteral("Mail Configuration"));
    addPage(groups, QStringLiteral("ZivavUzoz Configuration"));
    addPage(new CAccountingPage(frame), QStringLiteral("Accounting"));
    addPage(new CTelnetOptions(frame), QStringLiteral("Telnet"));
    addPage(new CSecurityPage(frame), QStringLiteral("Security"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept closes the dialog, so it is called only once Confirm has stored everything.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Confirm())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(buttons);
    // Comes last, when the pages exist and their signals are already passed on. Without a frame
    // the sheet still works on the store.
    if (frame)
        frame->AnswerOptionSheet(this);
}

// The tab widget takes ownership of the page, and m_pages only refers to it. The order of the
// calls sets both the tab order and the order of checking.
void COptionSheet::addPage(COptionPage* page, const QString& title) {
    page->setObjectName(title);
    m_pTabs->addTab(page, title);
    m_pages << page;
}

bool COptionSheet::Confirm() {
    for (COptionPage* p : m_pages) {
        // Pages never shown are skipped in both passes: their controls were not filled, and
        // storing them would overwrite settings with blank form values.
        if (p->wasShown() && !p->Validate()) {
            m_pTabs->setCurrentWidget(p);
            return false;
        }
    }
    // Runs only after every shown page has passed, so a refusal on a late page leaves the earlier
    // ones unwritten.
    for (COptionPage* p : m_pages)
        if (p->wasShown())
            p->OnOK();
    // Once everything is stored, whatever shows settings reads them again.
    CSettingsNotifier::instance().notifyChanged();
    return true;
}
