#pragma once

#include "print/PrintSettings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CPrintDlg;
}

// "Printer Setup": the fonts, margins and cell geometry a list is printed with, kept in the
// "Printer" settings. Continue and Print Preview store what is shown; Cancel stores nothing.
class CPrintDlg : public QDialog {
    Q_OBJECT
public:
    // What the dialog ended with, as exec() returns it.
    enum Result { Cancelled = QDialog::Rejected, Continue = QDialog::Accepted, Preview = 3 };

    explicit CPrintDlg(QWidget* parent = nullptr);
    ~CPrintDlg() override;

    // The sizes each size list offers.
    static const QList<int>& Sizes();

    // Stores every setting of the dialog; false (after saying so, with the field focused)
    // when a number field does not hold a whole number.
    bool Update();
    // The settings as the dialog shows them; ok is false when a number field is not a number.
    CPrintSettings shown(bool* ok = nullptr, QWidget** wrongField = nullptr) const;

    Ui::CPrintDlg* ui() const { return m_ui.get(); }

private:
    void OnInitDialog();
    void OnOK();
    void OnPreview();

    std::unique_ptr<Ui::CPrintDlg> m_ui;
    CPrintSettings m_loaded; // what the store held: the footer is carried through
};
