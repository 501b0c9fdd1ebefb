#pragma once

#include "snmp/SnmpCredentials.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CSnmpDialog;
}
class CSnmpFields;

// "SNMP Settings": how the host typed in the host bar is asked, its SNMP version and, for
// SNMPv3, its user. OK is refused while an SNMPv3 user lacks its name or a passphrase its level
// needs.
class CSnmpDialog : public QDialog {
    Q_OBJECT
public:
    CSnmpDialog(const QString& host, const CSnmpCredentials& snmp, QWidget* parent = nullptr);
    ~CSnmpDialog() override;

    CSnmpCredentials credentials() const;
    CSnmpFields* fields() const;
    void accept() override;

    // Shows the dialog; true with the settings confirmed when it ended with OK.
    static bool Ask(const QString& host, const CSnmpCredentials& snmp, QWidget* parent,
                    CSnmpCredentials* out);

private:
    std::unique_ptr<Ui::CSnmpDialog> ui;
};
