/*
 * Gives the option pages their common behaviour: filling on first show, binding controls to
 * settings, marking fixed settings and checking numbers. The first show event runs OnInitDialog
 * and then markFixedControls, so marking comes after whatever the page enabled itself. Bound
 * controls are recorded three ways, as a load closure, a save closure and a control-to-setting
 * pair, and the pair is what marking uses. Controls that a page fills by hand are found through
 * the kControls table instead.
 */
#include "options/OptionPage.h"

#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/MessageBox.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Controls the pages fill and write themselves, by page class and control name, with the
// setting each one shows.
struct ControlSetting {
    const char* page;
    // The object name of the control in the form. A name that matches nothing is passed over
    // silently, so renaming a control means changing its row too.
    const char* control;
    SettingId setting;
};
// Several rows may share one setting when more than one control changes it: logFile and browseLog
// both follow DebugLogFile, so fixing it disables the field and its button together.
const ControlSetting kControls[] = {
    {"COptions", "autoSort", SettingId::AutoSort},
    {"COptions", "sortAscending", SettingId::SortAscDesc},
    {"COptions", "sortColumn", SettingId::ColumnSort},
    {"COptions", "showExcess", SettingId::ShowExcess},
    {"COptions", "excessive", SettingId::Excessive},
    {"COptions", "showDigital", SettingId::ShowDigital},
    {"COptions", "showLogins", SettingId::ShowLogins},
    {"COptions", "combined", SettingId::Combined},
    {"COptions", "timeout", SettingId::Timeout},
    {"COptions", "retries", SettingId::Retries},
    {"COptions", "logAll", SettingId::DebugLog},
    {"COptions", "logFile", SettingId::DebugLogFile},
    {"COptions", "browseLog", SettingId::DebugLogFile},
    {"COptions", "noIcon", SettingId::ShowIcon},
    {"COptions", "showAllLucent", SettingId::ShowAllLucent},
    {"COptions", "lightsOff", SettingId::ShowLights},
    {"CColumns", "maximize", SettingId::Maximize},
    {"CColumns", "tileHorizontal", SettingId::Tile},
    {"CColumns", "tileVertical", SettingId::Tile},
    {"CColumns", "resolveHosts", SettingId::ResolveHosts},
    {"CColumnOrder", "titles", SettingId::ColOrder},
    {"CColumnOrder", "up", SettingId::ColOrder},
    {"CColumnOrder", "down", SettingId::ColOrder},
    {"CMailSettings", "domain", SettingId::MailDomain},
    {"CMailSettings", "smtp", SettingId::MailSMTP},
    {"CMailSettings", "admin", SettingId::MailAdmin},
    {"CMailSettings", "replyTo", SettingId::MailReplyTo},
    {"CMailSettings", "subject", SettingId::MailSubject},
    {"CTelnetOptions", "port", SettingId::TelPort},
    {"CStartup", "addAll", SettingId::StartSesssions},
    {"CStartup", "add", SettingId::StartSesssions},
    {"CStartup", "remove", SettingId::StartSesssions},
    {"CStartup", "removeAll", SettingId::StartSesssions},
    {"CSecurityPage", "enableSecurity", SettingId::Enable},
    {"CSecurityPage", "comm", SettingId::Comm},
    {"CSecurityPage", "hangup", SettingId::Hangup},
    {"CSecurityPage", "options", SettingId::Options},
    {"CSecurityPage", "lockGroups", SettingId::LockMQR},
    {"CSecurityPage", "encrypt", SettingId::ECFG},
};

// Keeps a fixed control disabled when the page's own code enables it again.
class CFixedGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            auto* w = static_cast<QWidget*>(watched);
            // Disabling the control here sends a nested EnabledChange. That one finds it disabled
            // and does nothing, which ends the recursion.
            if (w->isEnabled())
                w->setEnabled(false);
        }
        // The event is passed on, so the control still redraws itself for its new state.
        return false;
    }
};

} // namespace

COptionPage::COptionPage(CMainFrame* frame, QWidget* parent) : QWidget(parent), m_pFrame(frame) {}

CHostBar* COptionPage::hostBar() const {
    return m_pFrame ? m_pFrame->hostBar() : nullptr;
}

// The empty history is static because a reference is returned: it must outlive the call.
const CHostHistory& COptionPage::hostHistory() const {
    static const CHostHistory none;
    return hostBar() ? hostBar()->history() : none;
}

QString COptionPage::AskOpenFileName(QWidget* parent, const QString& title) {
    return CMainFrame::askOpenFileName(parent, title);
}

void COptionPage::showEvent(QShowEvent* event) {
    ensureInitialised();
    QWidget::showEvent(event);
}

void COptionPage::ensureInitialised() {
    if (m_bShown)
        return;
    // Set before OnInitDialog, which may open a dialog, as CSecurityPage does to ask for the
    // password. A show event arriving meanwhile then does not fill the page twice.
    m_bShown = true;
    OnInitDialog();
    markFixedControls();
}

QString COptionPage::FixedToolTip() {
    return QStringLiteral("Set by the administrator");
}

void COptionPage::ShowFixed(QWidget* control) {
    // The property marks a control already handled, so a second call does not install another
    // guard.
    if (control->property("quorviaFixed").toBool())
        return;
    control->setProperty("quorviaFixed", true);
    control->setEnabled(false);
    control->setToolTip(FixedToolTip());
    // The control owns its guard, and both go together.
    control->installEventFilter(new CFixedGuard(control));
}

void COptionPage::markFixedControls() {
    bool any = false;
    for (const auto& [control, id] : m_bound) {
        if (IsFixed(id)) {
            ShowFixed(control);
            any = true;
        }
    }
    // The class name comes from the meta-object, so a page must carry Q_OBJECT and keep the name
    // used in the table for its rows to apply.
    const QLatin1String page(metaObject()->className());
    for (const ControlSetting& c : kControls) {
        if (page != QLatin1String(c.page) || !IsFixed(c.setting))
            continue;
        if (auto* control = findChild<QWidget*>(QLatin1String(c.control))) {
            ShowFixed(control);
            any = true;
        }
    }
    // A tool tip is found only by pointing at the control: the page says it too.
    auto* box = qobject_cast<QBoxLayout*>(layout());
    // Only a box layout can take the note at its end; on other pages the tool tips stand alone.
    // The search by name keeps a repeated call from adding a second note.
    if (any && box && !findChild<QLabel*>(QStringLiteral("fixedNote"))) {
        auto* note = new QLabel(
            QStringLiteral("Some settings on this page are set by the administrator and cannot be "
                           "changed here."),
            this);
        note->setObjectName(QStringLiteral("fixedNote"));
        note->setWordWrap(true);
        box->addWidget(note);
    }
}

// The closures keep the bare pointer, so the control must live as long as the page. Only 1 counts
// as ticked: a stored 2 shows as unticked, and saving then writes 0.
void COptionPage::bind(QAbstractButton* box, IntSetting key) {
    m_bound.emplace_back(box, key.id);
    m_load.push_back([box, key] { box->setChecked(Value(key) == 1); });
    m_save.push_back([box, key] { Store(key, box->isChecked() ? 1 : 0); });
}

// withFallback affects loading only. Saving writes whatever the field shows, so a fallback that
// was displayed becomes the stored value.
void COptionPage::bind(QLineEdit* field, TextSetting key, bool withFallback) {
    m_bound.emplace_back(field, key.id);
    m_load.push_back(
        [field, key, withFallback] { field->setText(withFallback ? Value(key) : Stored(key)); });
    m_save.push_back([field, key] { Store(key, field->text()); });
}

// setValue clamps to the box's range, so the range must be set before loadBindings. With a range
// of 1 to 10, a stored 50 shows as 10 and is saved as 10.
void COptionPage::bind(QSpinBox* spin, IntSetting key) {
    m_bound.emplace_back(spin, key.id);
    m_load.push_back([spin, key] { spin->setValue(Value(key)); });
    m_save.push_back([spin, key] { Store(key, spin->value()); });
}

// The base OnInitDialog and OnOK are empty, so a page that binds controls has to call loadBindings
// and saveBindings itself.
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
    // Reading 64 bits lets 3000000000 fail the range test instead of wrapping as an int. Empty
    // text and still larger numbers leave ok false, while " 25 " gives 25.
    const qlonglong n = field->text().trimmed().toLongLong(&ok);
    if (ok && n >= min && n <= max) {
        // Written on success only, and n already lies between two ints, so the cast loses nothing.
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
