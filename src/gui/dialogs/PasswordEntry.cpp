/*
 * Runs a password prompt around one single-shot timer. accept() checks the typed text; a wrong
 * text locks the field and the OK button until the timer calls OnRetryAllowed(), which shows the
 * refusal and unlocks them. How long a wait lasts is asked of CPasswordThrottle, by the
 * constructor too, so a prompt can open already locked.
 */
#include "dialogs/PasswordEntry.h"

#include "ui_PasswordEntry.h"

#include "app/MessageBox.h"
#include "app/PasswordHash.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

CPasswordEntry::CPasswordEntry(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CPasswordEntry>()) {
    ui->setupUi(this);
    ui->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &CPasswordEntry::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &CPasswordEntry::reject);
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &CPasswordEntry::OnRetryAllowed);
    // The wait line keeps its room, so the prompt does not change size when it shows.
    QSizePolicy keep = ui->waitNote->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui->waitNote->setSizePolicy(keep);
    ui->waitNote->hide();
    setFixedSize(sizeHint());
    if (const qint64 remaining = CPasswordThrottle::RemainingMs(); remaining > 0)
        startWait(remaining);
}

CPasswordEntry::~CPasswordEntry() = default;

void CPasswordEntry::startWait(qint64 ms) {
    m_bWaiting = true;
    ui->password->setEnabled(false);
    ui->buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    ui->waitNote->show();
    m_wait.start(int(ms));
}

void CPasswordEntry::OnRetryAllowed() {
    // A default QTimer is coarse and may fire about 5% early: a wait of 10000 ms can end near 9500
    // ms. The rest is then waited out with everything still locked.
    if (const qint64 remaining = CPasswordThrottle::RemainingMs(); remaining > 0) {
        m_wait.start(int(remaining));
        return;
    }
    m_wait.stop();
    m_bWaiting = false;
    ui->waitNote->hide();
    ui->password->setEnabled(true);
    ui->buttons->button(QDialogButtonBox::Ok)->setEnabled(true);
    // Only a wait begun by accept() has an answer pending; one begun by the constructor ends
    // without a message.
    if (m_bAnswerPending) {
        m_bAnswerPending = false;
        CMessageBox::show(QStringLiteral("Invalid Password!"), CMessageBox::Stop);
    }
    ui->password->setFocus();
    ui->password->selectAll();
}

void CPasswordEntry::accept() {
    if (isWaiting())
        return;
    // The hash takes a moment to compute.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool right = CAdminPassword::Check(ui->password->text());
    QApplication::restoreOverrideCursor();
    if (right) {
        QDialog::accept();
        return;
    }
    m_bAnswerPending = true;
    // At least 1 ms, so that the refusal goes through the timer and OnRetryAllowed() even when the
    // throttle has no time left.
    startWait(std::max<qint64>(1, CPasswordThrottle::RemainingMs()));
}

bool CPasswordEntry::Verify(QWidget* parent) {
    CPasswordEntry dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
