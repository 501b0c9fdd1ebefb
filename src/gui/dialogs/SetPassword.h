#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CSetPassword;
}

// Asks for a new administrator password twice. Both fields start empty: the current password
// is not kept anywhere it could be shown from.
class CSetPassword : public QDialog {
    Q_OBJECT
public:
    explicit CSetPassword(QWidget* parent = nullptr);
    ~CSetPassword() override;

    QString password() const;
    void accept() override;

private:
    std::unique_ptr<Ui::CSetPassword> ui;
};
