#pragma once

#include "snmp/SnmpCredentials.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

// The fields that say how a unit is asked: the SNMP version and, for SNMPv3, the USM user
// (name, security level, authentication and privacy protocols with their passphrases) and the
// context. Fields that do not apply to the chosen version and level are disabled; the
// passphrases are always shown masked. The community is not here: it stays beside the host.
class CSnmpFields : public QWidget {
    Q_OBJECT
public:
    explicit CSnmpFields(QWidget* parent = nullptr);

    // Shows the given settings (its community is ignored).
    void setCredentials(const CSnmpCredentials& c);
    // The settings shown, without the values that do not apply to the version and level (an
    // SNMPv1 unit keeps no user, an authNoPriv user no privacy passphrase). No community.
    CSnmpCredentials credentials() const;
    CSnmpCredentials::Version version() const;

    // Empty when the settings can be used; otherwise the message that says what is missing,
    // with the focus put into the field concerned.
    QString Check();

    // "v1", "v2c", "v3 authPriv": the version in the short form of the unit lists.
    static QString ShortText(const CSnmpCredentials& c);

Q_SIGNALS:
    // The version chosen changed (an SNMPv3 unit takes no community).
    void versionChanged();

private:
    void updateEnabled();

    QComboBox* m_pVersion;
    QLineEdit* m_pName;
    QComboBox* m_pLevel;
    QComboBox* m_pAuth;
    QLineEdit* m_pAuthPass;
    QComboBox* m_pPriv;
    QLineEdit* m_pPrivPass;
    QLineEdit* m_pContext;
};
