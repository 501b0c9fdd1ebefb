/*
 * Shows the hang-up rules held in m_config and edits them through the page's controls. Most
 * handlers follow one cycle: takeValues copies the controls into m_config, a CHangupConfig method
 * changes it, and showValues writes the result back to the controls. m_config is therefore the
 * working copy, and nothing reaches the file until OnOK. Two flags stop the cycle from setting
 * itself off: m_bShowing while the controls are being filled, m_bChecking while a time field is
 * being checked.
 */
#include "options/HangupConfigPage.h"

#include "ui_HangupConfigPage.h"

#include "app/TextConvert.h"

#include <QRegularExpressionValidator>

namespace {

const QString kLimitLabel = QStringLiteral("Limit Concurrent Sessions");

} // namespace

CHangupConfigPage::CHangupConfigPage(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CHangupConfigPage>()) {
    ui->setupUi(this);
    // The pattern lets a field hold digits only, or nothing at all. It sets no range:
    // takeValues(true) does that through CheckNumber, which also refuses an empty field.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    ui->allLimit->setValidator(digits);
    ui->userLimit->setValidator(digits);

    // Adding is the one button that demands valid limits. When takeValues(true) refuses, m_config
    // is unchanged and the controls keep what was typed.
    connect(ui->add, &QPushButton::clicked, this, [this] {
        if (takeValues(true)) {
            m_config.OnAdd();
            showValues();
        }
    });
    // A list can have a current item that is not selected. The name is passed only when the item
    // is both, otherwise an empty string goes to OnRemove.
    connect(ui->remove, &QPushButton::clicked, this, [this] {
        takeValues(false);
        QListWidgetItem* item = ui->users->currentItem();
        m_config.OnRemove(item && item->isSelected() ? item->text() : QString());
        showValues();
    });
    // showValues refills the list and moves its current row, which emits this signal too.
    // m_bShowing keeps those changes from being taken for a choice by the user, and an empty name
    // means no row is current.
    connect(ui->users, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (m_bShowing || name.isEmpty())
            return;
        takeValues(false);
        m_config.OnSelchangeUsers(name);
        showValues();
    });
    // textEdited comes from typing only, not from setText, so the showValues call here cannot
    // start this handler again.
    connect(ui->username, &QLineEdit::textEdited, this, [this] {
        takeValues(false);
        m_config.OnUpdateUsername();
        showValues();
    });
    connect(ui->userLimitOn, &QCheckBox::clicked, this, [this] {
        takeValues(false);
        m_config.OnEnablelimit();
        showValues();
    });
    connect(ui->userTimeOn, &QCheckBox::clicked, this, [this] {
        takeValues(false);
        m_config.OnEnabletime();
        showValues();
    });
    // The all-users boxes only switch their fields on or off here. Their state reaches m_config
    // with the next takeValues.
    connect(ui->allLimitOn, &QCheckBox::clicked, this, &CHangupConfigPage::enableEdits);
    connect(ui->allTimeOn, &QCheckBox::clicked, this, &CHangupConfigPage::enableEdits);
    connect(ui->userLimit, &QLineEdit::editingFinished, this, [this] {
        if (takeValues(false))
            m_config.OnKillfocusLoginlimit();
    });
    connect(ui->userTime, &QLineEdit::editingFinished, this,
            &CHangupConfigPage::OnKillfocusTimelimit);
    connect(ui->allTime, &QLineEdit::editingFinished, this,
            &CHangupConfigPage::OnKillfocusTimelimit2);
}

CHangupConfigPage::~CHangupConfigPage() = default;

void CHangupConfigPage::OnInitDialog() {
    m_config.ReadFile(CHangupConfig::FilePath());
    showValues();
}

bool CHangupConfigPage::Validate() {
    if (!takeValues(true))
        return false;
    // A malformed all-users time would be written as a rule the pass cannot compare.
    if (m_config.m_bAllTimeOn && !CHangupConfig::CheckTimeFormat(m_config.m_strAllTime))
        return OnKillfocusTimelimit2();
    return true;
}

// COptionSheet::Confirm has already had Validate accept the limits, so they are read without a
// second check before the file is written.
void CHangupConfigPage::OnOK() {
    takeValues(false);
    m_config.OnOK(CHangupConfig::FilePath());
}

bool CHangupConfigPage::OnKillfocusTimelimit() {
    // The message box takes the focus away once more; one message per leave is enough.
    if (m_bChecking)
        return false;
    m_bChecking = true;
    takeValues(false);
    const bool ok = m_config.OnKillfocusTimelimit();
    // The focus moves while m_bChecking is still set, because taking it from another line edit can
    // make that field emit editingFinished and start a second check.
    if (!ok)
        ui->userTime->setFocus();
    m_bChecking = false;
    return ok;
}

// Shares m_bChecking with OnKillfocusTimelimit, so a message about one time field does not set off
// the check of the other.
bool CHangupConfigPage::OnKillfocusTimelimit2() {
    if (m_bChecking)
        return false;
    m_bChecking = true;
    takeValues(false);
    const bool ok = m_config.OnKillfocusTimelimit2();
    if (!ok)
        ui->allTime->setFocus();
    m_bChecking = false;
    return ok;
}

bool CHangupConfigPage::takeValues(bool check) {
    // The limits go into locals first. If the second field is refused after the first passed,
    // neither is stored and m_config stays as it was.
    int allLimit = m_config.m_nAllLimit, userLimit = m_config.m_nUserLimit;
    if (check) {
        if (!CheckNumber(ui->allLimit, kLimitLabel, CHangupConfig::kMinLimit,
                         CHangupConfig::kMaxLimit, &allLimit) ||
            !CheckNumber(ui->userLimit, kLimitLabel, CHangupConfig::kMinLimit,
                         CHangupConfig::kMaxLimit, &userLimit))
            return false;
    } else {
        // Handlers that run while the user is still typing come this way, so a half-typed limit
        // raises no message.
        allLimit = DecimalTextToInt(ui->allLimit->text());
        userLimit = DecimalTextToInt(ui->userLimit->text());
    }
    m_config.m_bAllLimitOn = ui->allLimitOn->isChecked();
    m_config.m_nAllLimit = allLimit;
    m_config.m_bAllTimeOn = ui->allTimeOn->isChecked();
    m_config.m_strAllTime = ui->allTime->text();
    m_config.m_strUsername = ui->username->text();
    m_config.m_bUserLimitOn = ui->userLimitOn->isChecked();
    m_config.m_nUserLimit = userLimit;
    m_config.m_bUserTimeOn = ui->userTimeOn->isChecked();
    m_config.m_strUserTime = ui->userTime->text();
    return true;
}

void CHangupConfigPage::showValues() {
    m_bShowing = true;
    ui->allLimitOn->setChecked(m_config.m_bAllLimitOn);
    ui->allLimit->setText(QString::number(m_config.m_nAllLimit));
    ui->allTimeOn->setChecked(m_config.m_bAllTimeOn);
    ui->allTime->setText(m_config.m_strAllTime);
    // setText moves the cursor to the end. Skipping it when the text is the same lets the user
    // type in the middle of a name, since each keystroke ends in showValues.
    if (ui->username->text() != m_config.m_strUsername)
        ui->username->setText(m_config.m_strUsername);
    ui->userLimitOn->setChecked(m_config.m_bUserLimitOn);
    ui->userLimit->setText(QString::number(m_config.m_nUserLimit));
    ui->userTimeOn->setChecked(m_config.m_bUserTimeOn);
    ui->userTime->setText(m_config.m_strUserTime);
    QStringList shown;
    for (int i = 0; i < ui->users->count(); ++i)
        shown << ui->users->item(i)->text();
    // The list is rebuilt only when its names or their order differ from m_csaUsers, so ordinary
    // edits leave its rows in place.
    if (shown != m_config.m_csaUsers) {
        ui->users->clear();
        ui->users->addItems(m_config.m_csaUsers);
    }
    // The list follows the user being edited.
    const auto found = ui->users->findItems(m_config.m_strUsername, Qt::MatchExactly);
    if (!found.isEmpty())
        ui->users->setCurrentItem(found.first());
    else
        ui->users->setCurrentRow(-1);
    // setChecked does not emit clicked, so the fields must be switched on or off explicitly after
    // the boxes are filled.
    enableEdits();
    m_bShowing = false;
}

void CHangupConfigPage::enableEdits() {
    ui->allLimit->setEnabled(ui->allLimitOn->isChecked());
    ui->allTime->setEnabled(ui->allTimeOn->isChecked());
    ui->userLimit->setEnabled(ui->userLimitOn->isChecked());
    ui->userTime->setEnabled(ui->userTimeOn->isChecked());
}
