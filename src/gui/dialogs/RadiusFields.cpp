/*
 * Builds the form for one CRadiusUnit and converts both ways: setRadius() fills the controls,
 * radius() reads them back, and Check() judges what radius() returns. Each entry of the method box
 * carries a bool, true for the Disconnect-Request, which decides whether the request's fields are
 * enabled, read and checked. The attribute boxes have the attribute's name as object name, and
 * that name is the key in both directions.
 */
#include "dialogs/RadiusFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// The attributes that tell one session of a user from another.
bool NamesTheSession(const QStringList& attributes) {
    return attributes.contains(QStringLiteral("Acct-Session-Id")) ||
           attributes.contains(QStringLiteral("Framed-IP-Address"));
}

} // namespace

CRadiusFields::CRadiusFields(QWidget* parent) : QWidget(parent) {
    m_pNasIp = new QLineEdit(this);
    m_pNasIp->setObjectName(QStringLiteral("nasIp"));
    m_pNasIp->setAccessibleName(QStringLiteral("NAS-IP-Address"));
    m_pNasIp->setPlaceholderText(QStringLiteral("the address the unit is asked at"));
    m_pNasIp->setToolTip(QStringLiteral(
        "The NAS-IP-Address the unit's accounting records carry, when it is not the address "
        "the unit is asked at (a unit behind NAT, or one that names a loopback address)."));
    m_pMethod = new QComboBox(this);
    m_pMethod->setObjectName(QStringLiteral("hangupMethod"));
    m_pMethod->setAccessibleName(QStringLiteral("Hang-up method"));
    // setRadius() picks these entries by position, 0 for the make's own and 1 for the request,
    // while the readers use the bool. A new entry must keep both in step.
    m_pMethod->addItem(QStringLiteral("The make's own"), false);
    m_pMethod->addItem(QStringLiteral("RFC 5176 Disconnect-Request"), true);
    m_pMethod->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pPort = new QSpinBox(this);
    m_pPort->setObjectName(QStringLiteral("dynAuthPort"));
    m_pPort->setAccessibleName(QStringLiteral("Dynamic authorization port"));
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // a port such as 3799 down to it.
    m_pPort->setRange(1, 65535);
    m_pPort->setValue(CRadiusUnit().port);
    m_pSecret = new QLineEdit(this);
    m_pSecret->setObjectName(QStringLiteral("dynAuthSecret"));
    m_pSecret->setAccessibleName(QStringLiteral("Shared secret"));
    m_pSecret->setEchoMode(QLineEdit::Password);
    m_pSecret->setPlaceholderText(QStringLiteral("shared secret"));

    auto* attributes = new QWidget(this);
    attributes->setObjectName(QStringLiteral("attributes"));
    auto* grid = new QGridLayout(attributes);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const QStringList names = CRadiusUnit::DefaultAttributes();
    for (int i = 0; i < names.size(); ++i) {
        auto* box = new QCheckBox(names.at(i), attributes);
        box->setObjectName(names.at(i));
        box->setAccessibleName(QStringLiteral("Send ") + names.at(i));
        // Fills two columns row by row: the box with index 3 goes to row 1, column 1.
        grid->addWidget(box, i / 2, i % 2);
        m_attributes << box;
    }

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // The buddy is what makes the letter after "&" in a label move the focus to its field.
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("NAS-&IP:"), m_pNasIp), m_pNasIp);
    form->addRow(label(QStringLiteral("Hang-up &method:"), m_pMethod), m_pMethod);
    form->addRow(label(QStringLiteral("&Disconnect port:"), m_pPort), m_pPort);
    form->addRow(label(QStringLiteral("&Shared secret:"), m_pSecret), m_pSecret);
    auto* sendLabel = new QLabel(QStringLiteral("Send:"), this);
    sendLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(sendLabel, attributes);

    // Connected only now because the first addItem() already changes the index, and
    // updateEnabled() uses the port and secret fields, which did not exist at that point.
    connect(m_pMethod, &QComboBox::currentIndexChanged, this, &CRadiusFields::updateEnabled);
    setRadius(CRadiusUnit());
}

void CRadiusFields::setRadius(const CRadiusUnit& r) {
    m_pNasIp->setText(r.nasIp);
    m_pMethod->setCurrentIndex(r.disconnect ? 1 : 0);
    m_pPort->setValue(r.port);
    m_pSecret->setText(r.secret);
    for (QCheckBox* box : std::as_const(m_attributes))
        box->setChecked(r.attributes.contains(box->objectName()));
    // Needed although the method box is connected: setting the index it already has emits no
    // signal, as when the constructor loads the defaults.
    updateEnabled();
}

CRadiusUnit CRadiusFields::radius() const {
    CRadiusUnit r;
    r.nasIp = m_pNasIp->text().trimmed();
    r.disconnect = m_pMethod->currentData().toBool();
    // The result keeps the defaults of a new CRadiusUnit for the rest. The controls still hold
    // what was typed, so choosing the request again brings it back.
    if (!r.disconnect)
        return r;
    r.port = m_pPort->value();
    r.secret = m_pSecret->text();
    // Cleared first so that the result names just the ticked boxes, whatever attributes a new
    // CRadiusUnit starts with.
    r.attributes.clear();
    for (QCheckBox* box : m_attributes)
        if (box->isChecked())
            r.attributes << box->objectName();
    return r;
}

QString CRadiusFields::Check() {
    const CRadiusUnit r = radius();
    QHostAddress nas;
    // setAddress() takes IPv6 as well, hence the second test: "::1" parses but is refused. A field
    // of spaces only counts as blank, since radius() trims it.
    if (!r.nasIp.isEmpty() &&
        (!nas.setAddress(r.nasIp) || nas.protocol() != QAbstractSocket::IPv4Protocol)) {
        m_pNasIp->setFocus();
        m_pNasIp->selectAll();
        return QStringLiteral("NAS-IP must be an IPv4 address such as 10.0.0.7, or left blank");
    }
    if (!r.disconnect)
        return {};
    // The secret is not trimmed, so spaces are part of it and a single space passes as a secret.
    if (r.secret.isEmpty()) {
        m_pSecret->setFocus();
        return QStringLiteral("The shared secret cannot be left blank for a Disconnect-Request");
    }
    if (!NamesTheSession(r.attributes)) {
        // Puts the focus on the second box, so DefaultAttributes() must hold at least two names;
        // at() does not check the index in release builds.
        m_attributes.at(1)->setFocus();
        return QStringLiteral(
            "A Disconnect-Request must name the session by Acct-Session-Id or "
            "Framed-IP-Address: User-Name alone could end every session of the user");
    }
    return {};
}

QString CRadiusFields::ShortText(const CRadiusUnit& r) {
    QStringList parts;
    if (r.disconnect)
        parts << QStringLiteral("rfc5176:%1").arg(r.port);
    if (!r.nasIp.isEmpty())
        parts << QStringLiteral("NAS ") + r.nasIp;
    return parts.join(QStringLiteral(", "));
}

void CRadiusFields::updateEnabled() {
    const bool request = m_pMethod->currentData().toBool();
    m_pPort->setEnabled(request);
    m_pSecret->setEnabled(request);
    for (QCheckBox* box : std::as_const(m_attributes))
        box->setEnabled(request);
}
