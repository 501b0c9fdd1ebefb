/*
 * Edits the settings for mails, logs and the grace period of the automatic hang-up, and sends a
 * test mail. All settings go through bindings, loaded in OnInitDialog() and saved in OnOK(). The
 * mail boxes and the test button first ask MailConfigured(). The test mail is sent on a worker
 * thread, and m_bSending, which only the window's thread touches, keeps a second one from starting
 * until the first has finished.
 */
#include "options/AutoHangup.h"

#include "ui_AutoHangup.h"

#include "app/MessageBox.h"
#include "hangup/NotifyMail.h"

#include <QPointer>
#include <QStyle>
#include <QThread>

#include <memory>

CAutoHangup::CAutoHangup(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CAutoHangup>()) {
    ui->setupUi(this);
    ui->testProgress->hide();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const std::pair<QAbstractButton*, QLineEdit*> browse[] = {
        {ui->browseWarn, ui->warnFile},
        {ui->browseMultiple, ui->warnMultiple},
        {ui->browseAdminLog, ui->adminLogFile}};
    for (const auto& [button, field] : browse) {
        button->setIcon(folder);
        // A plain copy for the lambda to capture: before C++20 a structured binding cannot be
        // captured.
        QLineEdit* target = field;
        connect(button, &QAbstractButton::clicked, this, [this, target] { OnBrowse(target); });
    }
    // clicked comes from the user's click and not from setChecked(), so loading the settings shows
    // no message and clearing the box in OnEmailBox() does not call it again.
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(ui->emailUser),
                                 static_cast<QAbstractButton*>(ui->emailMultiple),
                                 static_cast<QAbstractButton*>(ui->emailAdmin)})
        connect(box, &QAbstractButton::clicked, this, [this, box] { OnEmailBox(box); });
    connect(ui->testMail, &QPushButton::clicked, this, &CAutoHangup::OnTestmail);

    bind(ui->emailUser, Setting::AutoHangupEmailUser);
    bind(ui->warnFile, Setting::AutoHangupWarnFile, true);
    bind(ui->emailMultiple, Setting::AutoHangupEmailMultiple);
    bind(ui->warnMultiple, Setting::AutoHangupWarnMultiple, true);
    bind(ui->logSummary, Setting::AutoHangupLogSummary);
    bind(ui->adminLogFile, Setting::AutoHangupAdminLogFile, true);
    bind(ui->emailAdmin, Setting::AutoHangupEmailAdmin);
    bind(ui->logDebug, Setting::AutoHangupLogDebug);
    bind(ui->graceDisable, Setting::AutoHangupGraceDisable);
}

CAutoHangup::~CAutoHangup() = default;

void CAutoHangup::OnInitDialog() {
    loadBindings();
}

void CAutoHangup::OnOK() {
    saveBindings();
}

void CAutoHangup::OnEmailBox(QAbstractButton* box) {
    // The stored mail settings count, not what the mail page shows but has not stored yet.
    if (MailConfigured())
        return;
    box->setChecked(false);
    CMessageBox::show(
        QStringLiteral("You must configure the Quorvia mail settings before selecting an e-mail "
                       "option.  Quorvia mail can be configured by clicking the E-mail "
                       "Configuration button in the Auto-Hang-up configuration dialog."),
        CMessageBox::Stop);
}

void CAutoHangup::OnBrowse(QLineEdit* field) {
    const QString path = AskOpenFileName(this, QStringLiteral("Open"));
    if (!path.isEmpty())
        field->setText(path);
}

void CAutoHangup::OnTestmail() {
    // The disabled button stops clicks only; this also covers direct calls to the public method.
    if (m_bSending)
        return;
    if (!MailConfigured()) {
        CMessageBox::show(QStringLiteral("You must configure the Quorvia mail settings before "
                                         "generating E-mail within Quorvia."),
                          CMessageBox::Stop);
        return;
    }
    m_bSending = true;
    ui->testMail->setEnabled(false);
    ui->testProgress->show();
    ui->testStatus->setText(QStringLiteral("Sending the test message..."));

    // The mail server may take its time-outs to answer: talk to it off the window's thread.
    // The thread owns its result; a page closed meanwhile simply misses the answer.
    auto result = std::make_shared<int>(0);
    // Read here because widgets may be used only on the window's thread. It is the text now shown,
    // which may not be stored yet.
    const QString templateFile = ui->warnFile->text();
    // The lambda holds its own reference to the result and none to the page, so the int outlives a
    // closed page. The thread gets no parent for the same reason: destroying the page must not
    // destroy a running thread.
    QThread* thread =
        QThread::create([result, templateFile] { *result = GenerateTestMail(templateFile); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With the page as context the lambda runs on the window's thread and is dropped if the page
    // is gone. By the time finished is emitted the worker has written the result, so it can be
    // read without a lock.
    connect(thread, &QThread::finished, this, [this, result] {
        m_bSending = false;
        ui->testMail->setEnabled(true);
        ui->testProgress->hide();
        ui->testStatus->setText(*result ? QStringLiteral("Test message sent.")
                                        : QStringLiteral("Unable to connect to Mail server."));
        // Emitted last, when the flag is already cleared, so a receiver may start another test at
        // once.
        Q_EMIT testMailDone(*result);
    });
    thread->start();
}
