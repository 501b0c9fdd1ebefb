#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CSetPassword;
}

// Asks for a new administrator password twice; both fields start with the current one.
class CSetPassword : public QDialog {
    Q_OBJECT
public:
    CSetPassword(const QString& current, QWidget* parent = nullptr);
    ~CSetPassword() override;

    QString password() const;
    void accept() override;

private:
    std::unique_ptr<Ui::CSetPassword> ui;
};
