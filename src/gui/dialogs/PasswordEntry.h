#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CPasswordEntry;
}

// Asks for the administrator password; ends with OK only when the typed text equals it,
// upper and lower case distinct.
class CPasswordEntry : public QDialog {
    Q_OBJECT
public:
    CPasswordEntry(const QString& password, QWidget* parent = nullptr);
    ~CPasswordEntry() override;

    // True when the user gave the password (the prompt ended with OK).
    static bool Verify(QWidget* parent, const QString& password);

    void accept() override;

private:
    std::unique_ptr<Ui::CPasswordEntry> ui;
    QString m_strPassword;
};
