#include "OptionPage.h"

#include "MainFrame.h"

#include "app/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>

COptionPage::COptionPage(CMainFrame* frame, QWidget* parent) : QWidget(parent), m_pFrame(frame) {}

CHostBar* COptionPage::hostBar() const {
    return m_pFrame ? m_pFrame->hostBar() : nullptr;
}

void COptionPage::showEvent(QShowEvent* event) {
    ensureInitialised();
    QWidget::showEvent(event);
}

void COptionPage::ensureInitialised() {
    if (m_bShown)
        return;
    m_bShown = true;
    OnInitDialog();
}

void COptionPage::bind(QAbstractButton* box, IntSetting key) {
    m_load.push_back([box, key] { box->setChecked(Value(key) == 1); });
    m_save.push_back([box, key] { Store(key, box->isChecked() ? 1 : 0); });
}

void COptionPage::bind(QLineEdit* field, TextSetting key, bool withFallback) {
    m_load.push_back(
        [field, key, withFallback] { field->setText(withFallback ? Value(key) : Stored(key)); });
    m_save.push_back([field, key] { Store(key, field->text()); });
}

void COptionPage::bind(QSpinBox* spin, IntSetting key) {
    m_load.push_back([spin, key] { spin->setValue(Value(key)); });
    m_save.push_back([spin, key] { Store(key, spin->value()); });
}

void COptionPage::loadBindings() {
    for (const auto& load : m_load)
        load();
}

void COptionPage::saveBindings() {
    for (const auto& save : m_save)
        save();
}

bool COptionPage::CheckNumber(QLineEdit* field, const QString& label, int min, int max,
                              int* value) {
    bool ok = false;
    const qlonglong n = field->text().trimmed().toLongLong(&ok);
    if (ok && n >= min && n <= max) {
        if (value)
            *value = int(n);
        return true;
    }
    CMessageBox::show(QStringLiteral("%1 must be a whole number from %2 to %3.")
                          .arg(label, QString::number(min), QString::number(max)),
                      CMessageBox::Exclamation);
    field->setFocus();
    field->selectAll();
    return false;
}
