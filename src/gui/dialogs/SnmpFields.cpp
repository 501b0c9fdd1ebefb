/*
 * Builds the SNMP settings form and converts between its controls and a CSnmpCredentials value.
 * The combo boxes carry enum values as item data, so reading and selecting go by value and not by
 * position. A change of version or level runs updateEnabled(), which greys out what does not
 * apply; credentials() drops the same values when reading. Check() works on that reduced result,
 * so a leftover text in a disabled field cannot cause a complaint.
 */
#include "dialogs/SnmpFields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

using C = CSnmpCredentials;

// The library makes no key of a passphrase shorter than this.
constexpr int kMinPassphrase = 8;

// Each item pairs its visible text with an enum value stored as an int, so the display order is
// free of the enum's own order. The parent owns the box, and no signal handler is connected yet
// while the items are added.
QComboBox* comboOf(QWidget* parent, const char* name, const QString& accessible,
                   const QList<QPair<QString, int>>& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(accessible);
    for (const auto& [text, value] : items)
        box->addItem(text, value);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// With secret set, the typed text is masked and the placeholder tells what is expected while the
// field is empty.
QLineEdit* fieldOf(QWidget* parent, const char* name, const QString& accessible,
                   bool secret = false) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(accessible);
    if (secret) {
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(QStringLiteral("passphrase"));
    }
    return field;
}

// A value that has no item, for which findData() returns -1, selects the first entry, so the box
// never ends up without a selection.
template <typename E> void selectValue(QComboBox* box, E value) {
    const int at = box->findData(int(value));
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// Reverses the int cast made when the box was filled; it is right only if E is the enum whose
// values that box holds.
template <typename E> E valueOf(const QComboBox* box) {
    return E(box->currentData().toInt());
}

} // namespace

CSnmpFields::CSnmpFields(QWidget* parent) : QWidget(parent) {
    m_pVersion = comboOf(this, "snmpVersion", QStringLiteral("SNMP version"),
                         {{QStringLiteral("SNMPv1"), int(C::Version::V1)},
                          {QStringLiteral("SNMPv2c"), int(C::Version::V2c)},
                          {QStringLiteral("SNMPv3"), int(C::Version::V3)}});
    m_pName = fieldOf(this, "securityName", QStringLiteral("Security name"));
    m_pLevel = comboOf(this, "securityLevel", QStringLiteral("Security level"),
                       {{C::LevelText(C::Level::NoAuthNoPriv), int(C::Level::NoAuthNoPriv)},
                        {C::LevelText(C::Level::AuthNoPriv), int(C::Level::AuthNoPriv)},
                        {C::LevelText(C::Level::AuthPriv), int(C::Level::AuthPriv)}});
    m_pAuth = comboOf(this, "authProtocol", QStringLiteral("Authentication protocol"),
                      {{C::AuthText(C::Auth::SHA), int(C::Auth::SHA)},
                       {C::AuthText(C::Auth::SHA256), int(C::Auth::SHA256)},
                       {C::AuthText(C::Auth::SHA512), int(C::Auth::SHA512)},
                       {C::AuthText(C::Auth::MD5), int(C::Auth::MD5)}});
    m_pAuthPass =
        fieldOf(this, "authPassphrase", QStringLiteral("Authentication passphrase"), true);
    m_pPriv = comboOf(this, "privProtocol", QStringLiteral("Privacy protocol"),
                      {{C::PrivText(C::Priv::AES), int(C::Priv::AES)},
                       {C::PrivText(C::Priv::AES256), int(C::Priv::AES256)},
                       {C::PrivText(C::Priv::DES), int(C::Priv::DES)}});
    m_pPrivPass = fieldOf(this, "privPassphrase", QStringLiteral("Privacy passphrase"), true);
    m_pContext = fieldOf(this, "context", QStringLiteral("Context"));
    m_pContext->setPlaceholderText(QStringLiteral("default context"));
    // The protocol boxes line up whatever their texts.
    const int protocolWidth = std::max(m_pAuth->sizeHint().width(), m_pPriv->sizeHint().width());
    m_pAuth->setMinimumWidth(protocolWidth);
    m_pPriv->setMinimumWidth(protocolWidth);

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // The rows get ready-made labels, so the buddy is set by hand; without it the & shortcut would
    // not move the focus to the field.
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    // The stretch of 1 gives the passphrase the width the protocol box leaves over. The row has no
    // parent until the form takes it in addRow().
    const auto pair = [](QWidget* protocol, QWidget* passphrase) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(protocol);
        row->addWidget(passphrase, 1);
        return row;
    };
    // The six shortcut letters (v, n, e, t, y, x) differ; a new row needs an unused one, also with
    // regard to the dialog around this widget.
    form->addRow(label(QStringLiteral("SNMP &version:"), m_pVersion), m_pVersion);
    form->addRow(label(QStringLiteral("Security &name:"), m_pName), m_pName);
    form->addRow(label(QStringLiteral("Security l&evel:"), m_pLevel), m_pLevel);
    form->addRow(label(QStringLiteral("Au&thentication:"), m_pAuth), pair(m_pAuth, m_pAuthPass));
    form->addRow(label(QStringLiteral("Privac&y:"), m_pPriv), pair(m_pPriv, m_pPrivPass));
    form->addRow(label(QStringLiteral("Conte&xt:"), m_pContext), m_pContext);

    // Connected only after all controls exist, because updateEnabled() uses every one of them. It
    // runs before the signal, so a listener already finds the fields enabled for the new version.
    connect(m_pVersion, &QComboBox::currentIndexChanged, this, [this] {
        updateEnabled();
        Q_EMIT versionChanged();
    });
    connect(m_pLevel, &QComboBox::currentIndexChanged, this, &CSnmpFields::updateEnabled);
    // Nothing has triggered the handlers so far, so the starting state is set here.
    updateEnabled();
}

// When the version differs from the one shown, versionChanged() goes out from the first line,
// before the other fields are filled; a directly connected listener should rely on version()
// alone. Setting a box to the index it already has emits nothing, hence the explicit
// updateEnabled() at the end.
void CSnmpFields::setCredentials(const CSnmpCredentials& c) {
    selectValue(m_pVersion, c.version);
    m_pName->setText(c.securityName);
    selectValue(m_pLevel, c.level);
    selectValue(m_pAuth, c.auth);
    m_pAuthPass->setText(c.authPassphrase);
    selectValue(m_pPriv, c.priv);
    m_pPrivPass->setText(c.privPassphrase);
    m_pContext->setText(c.context);
    updateEnabled();
}

CSnmpCredentials::Version CSnmpFields::version() const {
    return valueOf<C::Version>(m_pVersion);
}

// Starts from a default value and copies only what applies. With SNMPv2c only the version is set,
// even if a name is still in its field; with authNoPriv the authentication pair is copied and the
// privacy pair keeps its defaults. Names and contexts are trimmed, passphrases are taken exactly
// as typed.
CSnmpCredentials CSnmpFields::credentials() const {
    CSnmpCredentials c;
    c.version = version();
    if (!c.isV3())
        return c;
    c.securityName = m_pName->text().trimmed();
    c.level = valueOf<C::Level>(m_pLevel);
    c.context = m_pContext->text().trimmed();
    if (c.level != C::Level::NoAuthNoPriv) {
        c.auth = valueOf<C::Auth>(m_pAuth);
        c.authPassphrase = m_pAuthPass->text();
    }
    if (c.level == C::Level::AuthPriv) {
        c.priv = valueOf<C::Priv>(m_pPriv);
        c.privPassphrase = m_pPrivPass->text();
    }
    return c;
}

// Tests the name, then the authentication passphrase, then the privacy passphrase, and stops at
// the first problem, so the message and the focus concern the same field. A name made of spaces
// counts as blank because credentials() has trimmed it.
QString CSnmpFields::Check() {
    const CSnmpCredentials c = credentials();
    if (!c.isV3())
        return {};
    const auto fail = [](QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        return text;
    };
    if (c.securityName.isEmpty())
        return fail(m_pName, QStringLiteral("Security Name cannot be left blank for SNMPv3"));
    // An empty text gets its own message before the length is tested; 7 characters are refused and
    // 8 pass.
    const auto passphrase = [&](QLineEdit* field, const QString& what) -> QString {
        if (field->text().isEmpty())
            return fail(field, QStringLiteral("%1 Passphrase cannot be left blank for %2")
                                   .arg(what, C::LevelText(c.level)));
        if (field->text().size() < kMinPassphrase)
            return fail(field, QStringLiteral("%1 Passphrase must be at least %2 characters long")
                                   .arg(what)
                                   .arg(kMinPassphrase));
        return {};
    };
    QString problem;
    if (c.level != C::Level::NoAuthNoPriv)
        problem = passphrase(m_pAuthPass, QStringLiteral("Authentication"));
    // The privacy field is looked at only once authentication is in order; otherwise its message
    // would replace the first one and take the focus.
    if (problem.isEmpty() && c.level == C::Level::AuthPriv)
        problem = passphrase(m_pPrivPass, QStringLiteral("Privacy"));
    return problem;
}

QString CSnmpFields::ShortText(const CSnmpCredentials& c) {
    QString text = QLatin1Char('v') + C::VersionText(c.version);
    if (c.isV3())
        text += QLatin1Char(' ') + C::LevelText(c.level);
    return text;
}

// Privacy implies authentication: authPriv enables both pairs, authNoPriv only the first,
// noAuthNoPriv neither. For SNMPv1 and SNMPv2c everything below the version is disabled whatever
// level is selected. Texts are kept, so switching back brings them up again.
void CSnmpFields::updateEnabled() {
    const bool v3 = version() == C::Version::V3;
    const auto level = valueOf<C::Level>(m_pLevel);
    const bool auth = v3 && level != C::Level::NoAuthNoPriv;
    const bool priv = v3 && level == C::Level::AuthPriv;
    for (QWidget* w : {static_cast<QWidget*>(m_pName), static_cast<QWidget*>(m_pLevel),
                       static_cast<QWidget*>(m_pContext)})
        w->setEnabled(v3);
    m_pAuth->setEnabled(auth);
    m_pAuthPass->setEnabled(auth);
    m_pPriv->setEnabled(priv);
    m_pPrivPass->setEnabled(priv);
}
