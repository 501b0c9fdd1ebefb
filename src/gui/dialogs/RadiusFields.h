#pragma once

#include "radius/RadiusUnit.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The fields of a unit's RADIUS side: the NAS-IP-Address its accounting records carry, and
// how its sessions are hung up (the make's own way, or a Disconnect-Request to its dynamic-
// authorization port with a shared secret and the attributes that name the session). The
// request's fields are disabled while the make's own hang-up is chosen; the secret is always
// shown masked.
class CRadiusFields : public QWidget {
    Q_OBJECT
public:
    explicit CRadiusFields(QWidget* parent = nullptr);

    void setRadius(const CRadiusUnit& r);
    // The settings shown; a unit hung up the make's way keeps no port, secret or attributes
    // of its own.
    CRadiusUnit radius() const;

    // Empty when the settings can be used; otherwise the message that says what is wrong,
    // with the focus put into the field concerned. A Disconnect-Request that would name the
    // session by User-Name alone is refused: it could end every session of the user.
    QString Check();

    // "rfc5176:3799", "NAS 10.0.0.7", both, or empty: the short form of the unit list.
    static QString ShortText(const CRadiusUnit& r);

private:
    void updateEnabled();

    QLineEdit* m_pNasIp;
    QComboBox* m_pMethod;
    QSpinBox* m_pPort;
    QLineEdit* m_pSecret;
    QList<QCheckBox*> m_attributes; // in the order of CRadiusUnit::DefaultAttributes()
};
