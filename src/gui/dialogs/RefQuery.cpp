/*
 * Asks which of two things to refresh, with the group ticked at the start. choice() reads the
 * buttons and can be called after exec(), but it gives a value after Cancel too, so the caller has
 * to test the dialog's result first.
 */
#include "dialogs/RefQuery.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

CRefQuery::CRefQuery(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Select Refresh Option"));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(QStringLiteral("Refresh which currently selected session?"), this);
    layout->addWidget(question);
    // Radio buttons with the same parent exclude each other, so ticking one clears the other
    // without further code.
    m_pSingle = new QRadioButton(QStringLiteral("Single Host Session"), this);
    m_pSingle->setObjectName(QStringLiteral("single"));
    m_pGroup = new QRadioButton(QStringLiteral("Zivavuzoz Session"), this);
    m_pGroup->setObjectName(QStringLiteral("group"));
    m_pGroup->setChecked(true);
    layout->addWidget(m_pSingle);
    layout->addWidget(m_pGroup);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(m_pSingle, &QRadioButton::clicked, this, &CRefQuery::OnSingle);
    connect(m_pGroup, &QRadioButton::clicked, this, &CRefQuery::OnMquor);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

CRefQuery::Choice CRefQuery::choice() const {
    return m_pSingle->isChecked() ? SingleHost : Group;
}

void CRefQuery::OnSingle() {
    // A click has already ticked the button; the call matters when code calls this method directly
    // to make the choice.
    m_pSingle->setChecked(true);
}

void CRefQuery::OnMquor() {
    m_pGroup->setChecked(true);
}
