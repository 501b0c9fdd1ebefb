/*
 * Keeps three things in step: the texts in the bar's fields, m_history as the bar's own record of
 * them, and the shared parameters behind HostParams(). A handler typically reads the fields with
 * takeTexts, adjusts the history entry of the host, shows the result with showTexts and hands it
 * on with pushParams. m_bFilling is up while the code itself fills the fields, so that the handler
 * for typed hosts stays out of it. Settings come from the store at the start and after each
 * change, and saveSettings writes them back together with the history.
 */
#include "shell/HostBar.h"

#include "components/ComboBoxExt.h"
#include "dialogs/SnmpDialog.h"
#include "shell/SettingsNotifier.h"

#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "groups/QuorConfig.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Cuts white space from the end only: "gw1  " goes from 5 characters to 3, while leading spaces
// stay. A text of nothing but spaces becomes empty, which OnKillfocusHost uses to tell a blank
// host.
QString trimRight(const QString& text) {
    int n = int(text.size());
    while (n > 0 && text.at(n - 1).isSpace())
        --n;
    return text.left(n);
}

} // namespace

// One object for the whole program, made at the first call. The bar changes it by taking the
// fields out, altering them and setting them back together.
CHostParams& HostParams() {
    static CHostParams params;
    return params;
}

CHostBar::CHostBar(QWidget* parent) : QToolBar(QStringLiteral("Host Bar"), parent) {
    setObjectName(QStringLiteral("HostBar"));
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);

    m_strReportFilename = Value(Setting::ReportFilename);
    readSettings();

    auto* hostLabel = new QLabel(QStringLiteral("Host:"), this);
    addWidget(hostLabel);
    // Typing the beginning of an entry completes it with the rest selected, without regard
    // to case; Backspace and Delete do not complete again.
    m_pHost = new CComboBoxExt(this);
    // Leaves the adding of entries to OnKillfocusHost, which keeps the box and m_history alike.
    m_pHost->setInsertPolicy(QComboBox::NoInsert);
    m_pHost->setMinimumContentsLength(22);
    m_pHost->setAccessibleName(QStringLiteral("Host"));
    hostLabel->setBuddy(m_pHost);
    addWidget(m_pHost);
    addSeparator();
    auto* communityLabel = new QLabel(QStringLiteral("Community:"), this);
    addWidget(communityLabel);
    m_pCommunity = new QLineEdit(this);
    m_pCommunity->setMaximumWidth(160);
    m_pCommunity->setAccessibleName(QStringLiteral("Community"));
    communityLabel->setBuddy(m_pCommunity);
    addWidget(m_pCommunity);
    // How the host is asked: SNMP version and, for SNMPv3, its user.
    m_pSnmp = new QPushButton(this);
    m_pSnmp->setObjectName(QStringLiteral("snmpButton"));
    m_pSnmp->setAccessibleName(QStringLiteral("SNMP settings of the host"));
    // As wide for every version it names.
    m_pSnmp->setText(QStringLiteral("SNMPv2c\u2026"));
    // The hint is measured from the text just set, so the text has to come first; ShowSnmp later
    // replaces it with the host's version.
    m_pSnmp->setMinimumWidth(m_pSnmp->sizeHint().width());
    // A little room between the field and its button.
    auto* gap = new QWidget(this);
    gap->setFixedWidth(4);
    addWidget(gap);
    addWidget(m_pSnmp);
    addSeparator();
    auto* groupLabel = new QLabel(QStringLiteral("ZivavUzoz Group:"), this);
    addWidget(groupLabel);
    m_pGroup = new QComboBox(this);
    m_pGroup->setMinimumContentsLength(16);
    m_pGroup->setAccessibleName(QStringLiteral("ZivavUzoz Group"));
    groupLabel->setBuddy(m_pGroup);
    addWidget(m_pGroup);

    // The button that shows what a narrow window leaves out of the bar.
    if (auto* more = findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More of the host bar"));

    m_history.m_strCommunity = QStringLiteral("public");
    showTexts();
    SetCommunitySecurity();
    pushParams();

    // The filters and connections come after the first fill, so showTexts above has set off none
    // of the handlers.
    m_pHost->lineEdit()->installEventFilter(this);
    m_pHost->installEventFilter(this);
    m_pCommunity->installEventFilter(this);
    m_pGroup->installEventFilter(this);
    connect(m_pHost, &QComboBox::activated, this, &CHostBar::OnSelendokHost);
    connect(m_pHost, &QComboBox::editTextChanged, this, [this] {
        if (m_bFilling)
            return;
        // A changed host must be looked up again before the next run.
        takeTexts();
        CHostParams::Fields f = HostParams().get();
        f.resolveNeeded = 1;
        f.resolved = 0;
        HostParams().set(f);
        pushParams();
    });
    // textEdited comes from typing and not from setText, so showTexts can fill the field without
    // this handler storing the text under the wrong host.
    connect(m_pCommunity, &QLineEdit::textEdited, this, &CHostBar::OnChangeCommunity);
    connect(m_pCommunity, &QLineEdit::editingFinished, this, &CHostBar::OnChangeCommunity);
    connect(m_pGroup, &QComboBox::activated, this, &CHostBar::OnSelendokGroupbox);
    // Changed settings take effect in the next run and rebuild.
    connect(&CSettingsNotifier::instance(), &CSettingsNotifier::changed, this, [this] {
        // UpdateControls hands on the members as they stand, so they have to be read first.
        readSettings();
        UpdateControls();
    });
    connect(m_pSnmp, &QPushButton::clicked, this, [this] {
        // The dialog shows the settings of the host now in the field, a new one as SNMPv1.
        OnKillfocusHost();
        CSnmpCredentials snmp;
        if (CSnmpDialog::Ask(m_history.m_strHost, m_history.m_snmp, this, &snmp))
            SetSnmp(snmp);
    });
}

// Takes in neither the report file name nor the group name, so a change of settings leaves both as
// the bar has them.
void CHostBar::readSettings() {
    m_nExcessive = Value(Setting::Excessive);
    m_nColumnSort = Value(Setting::ColumnSort);
    m_nAutoSort = Value(Setting::AutoSort);
    m_nSortAscDesc = Value(Setting::SortAscDesc);
    m_nShowDigital = Value(Setting::ShowDigital);
    m_nShowExcess = Value(Setting::ShowExcess);
    m_nShowLogins = Value(Setting::ShowLogins);
    m_nCombined = Value(Setting::Combined);
    m_strTimeout = Value(Setting::Timeout);
    m_strRetries = Value(Setting::Retries);
    m_nMaximize = Value(Setting::Maximize);
    m_nResolveHosts = Value(Setting::ResolveHosts);
    m_bComm = Value(Setting::Comm);
    m_bEnable = Value(Setting::Enable);
    m_bOptions = Value(Setting::Options);
    m_bHangup = Value(Setting::Hangup);
    m_bLockMQR = Value(Setting::LockMQR);
    m_bECFG = Value(Setting::ECFG);
}

CHostBar::~CHostBar() {
    // The fields are still there to be read: child widgets are deleted by the base class, after
    // this body has run.
    saveSettings();
}

void CHostBar::saveSettings() {
    takeTexts();
    Store(Setting::Excessive, m_nExcessive);
    Store(Setting::ColumnSort, m_nColumnSort);
    Store(Setting::AutoSort, m_nAutoSort);
    Store(Setting::SortAscDesc, m_nSortAscDesc);
    Store(Setting::ShowDigital, m_nShowDigital);
    Store(Setting::ShowExcess, m_nShowExcess);
    Store(Setting::ShowLogins, m_nShowLogins);
    Store(Setting::Combined, m_nCombined);
    Store(Setting::ReportFilename, m_strReportFilename);
    Store(Setting::Timeout, m_strTimeout);
    Store(Setting::Retries, m_strRetries);
    Store(Setting::Maximize, m_nMaximize);
    Store(Setting::GroupName, m_history.m_strGroupName);
    Store(Setting::ResolveHosts, m_nResolveHosts);

    // A bar that never loaded the groups file has no history to give back: writing it would
    // wipe the one in the file (a start-up that ended early).
    if (!m_bConfigLoaded)
        return;
    CQuorConfig config;
    config.RetryWrite([&] { return config.WriteDropDown(0, false, m_history); });
}

int CHostBar::LoadConfig() {
    CQuorConfig config;
    const int ok = config.InitConfigFile(m_history);
    // Has to be up before showTexts, which from then on clears a group name that the box does not
    // list. Before the load, an unlisted name may just mean that the box is still empty.
    m_bConfigLoaded = true;
    // Emptying and refilling an editable box changes its text. Unguarded, the handler would take
    // that text into m_history in place of the host just loaded.
    m_bFilling = true;
    m_pHost->clear();
    m_pHost->addItems(m_history.m_csaHostBox);
    m_pGroup->clear();
    m_pGroup->addItems(m_history.m_csaGroupBox);
    m_bFilling = false;
    showTexts();
    SetCommunitySecurity();
    CHostParams::Fields f = HostParams().get();
    f.resolveNeeded = 1;
    f.resolved = 0;
    HostParams().set(f);
    pushParams();
    return ok;
}

void CHostBar::SetCommunitySecurity() {
    // Changes the display alone: text() still gives the real community, so takeTexts works the
    // same in both modes.
    m_pCommunity->setEchoMode(MaskCommunities() ? QLineEdit::Password : QLineEdit::Normal);
}

CListSettings CHostBar::listSettings() const {
    CListSettings s;
    s.showDigital = m_nShowDigital;
    s.showExcess = m_nShowExcess;
    s.excessive = m_nExcessive;
    s.resolveHosts = m_nResolveHosts;
    s.autoSort = m_nAutoSort;
    s.columnSort = m_nColumnSort;
    s.sortAscDesc = m_nSortAscDesc;
    s.showLogins = m_nShowLogins;
    s.combined = m_nCombined;
    return s;
}

void CHostBar::UpdateControls() {
    // What stands in the fields is taken first, so that it goes out together with the changed
    // settings.
    takeTexts();
    SetCommunitySecurity();
    pushParams();
}

void CHostBar::SetGroups(const QStringList& groups) {
    // Notes the chosen group before the box is emptied. With "b" chosen, new groups a, b, c keep
    // "b"; a, c fall back to "a"; an empty list leaves no group.
    takeTexts();
    m_history.m_csaGroupBox = groups;
    m_bFilling = true;
    m_pGroup->clear();
    m_pGroup->addItems(groups);
    m_bFilling = false;
    if (!groups.contains(m_history.m_strGroupName))
        m_history.m_strGroupName = groups.value(0);
    showTexts();
    pushParams();
}

// Overwrites the host, community and group in m_history with what the fields show. A method that
// sets one of these itself must call this before and not after, or its change is lost.
void CHostBar::takeTexts() {
    m_history.m_strHost = m_pHost->currentText();
    m_history.m_strCommunity = m_pCommunity->text();
    m_history.m_strGroupName = m_pGroup->currentText();
}

void CHostBar::showTexts() {
    m_bFilling = true;
    m_pHost->setEditText(m_history.m_strHost);
    m_pCommunity->setText(m_history.m_strCommunity);
    const int g = m_pGroup->findText(m_history.m_strGroupName);
    // An index of -1, for a name not found, leaves the box with nothing chosen.
    m_pGroup->setCurrentIndex(g);
    ShowSnmp();
    // A group the box does not list is not the current group either.
    if (g < 0 && m_bConfigLoaded)
        m_history.m_strGroupName.clear();
    // Lowers the flag whatever it was before, so a caller that raised it itself cannot count on it
    // after showTexts.
    m_bFilling = false;
}

void CHostBar::pushParams() {
    // Starts from the present fields, so that those not set here, such as resolveNeeded and
    // resolved, keep what the handlers gave them.
    CHostParams::Fields f = HostParams().get();
    f.host = m_history.m_strHost;
    f.community = m_history.m_strCommunity;
    f.snmp = m_history.m_snmp;
    f.groupName = m_history.m_strGroupName;
    f.timeout = m_strTimeout;
    f.retries = m_strRetries;
    f.list = listSettings();
    HostParams().set(f);
}

// Settles the host in the field. A new one gets an entry at the top of the box and in the history;
// a known one brings back its own community and SNMP settings, which replace those shown. It runs
// when the field loses the focus, on Enter and before the SNMP dialog, so it has to cope with
// being called again for the same host.
void CHostBar::OnKillfocusHost() {
    SetCommunitySecurity();
    takeTexts();
    CHostParams::Fields f = HostParams().get();
    f.resolveNeeded = 1;
    f.resolved = 0;
    HostParams().set(f);

    const QString host = m_history.m_strHost;
    m_bFilling = true;
    if (m_history.FindHost(host) < 0) {
        if (!trimRight(host).isEmpty()) {
            m_pHost->insertItem(0, host);
            // The last() below counts on AddHistory putting the new entry at the end of the list,
            // although the box has it on top.
            m_history.AddHistory(host, QStringLiteral("public"));
            // The new entry keeps the community now in the field, as a change would; a
            // host not asked before is asked with SNMPv1 until told otherwise.
            m_history.m_csaHistoryCommunity.last() = m_history.m_strCommunity;
            m_history.m_snmp = CSnmpCredentials();
        }
    } else {
        const int i = m_history.FindHost(trimRight(host));
        if (i >= 0) {
            m_history.m_strCommunity = m_history.m_csaHistoryCommunity.at(i);
            // value() gives default credentials when the SNMP list is shorter than the list of
            // communities, where at() would be out of range.
            m_history.m_snmp = m_history.m_historySnmp.value(i);
        }
    }
    // Drops the bottom entry as soon as the count reaches the limit, so a box that stood at the
    // limit is left one short of it. One removal keeps pace because a call adds at most one entry.
    if (m_pHost->count() >= kHistoryLimit)
        m_pHost->removeItem(m_pHost->count() - 1);
    // Taken anew from the box, so both have the same order; OnSelendokHost needs that to remove by
    // index.
    m_history.m_csaHostBox.clear();
    for (int i = 0; i < m_pHost->count(); ++i)
        m_history.m_csaHostBox << m_pHost->itemText(i);
    m_bFilling = false;
    showTexts();
    pushParams();
}

void CHostBar::OnSelendokHost(int index) {
    SetCommunitySecurity();
    if (m_pHost->count() == 0)
        return;
    if (index < 0)
        index = 0;
    // The text is copied out before the entry goes. Picking index 2 of a, b, c gives c, a, b, and
    // the same move is then made in m_csaHostBox.
    const QString host = m_pHost->itemText(index);
    m_bFilling = true;
    m_pHost->removeItem(index);
    m_pHost->insertItem(0, host);
    m_pHost->setCurrentIndex(0);
    m_bFilling = false;
    m_history.m_csaHostBox.removeAt(index);
    m_history.m_csaHostBox.prepend(host);
    m_history.m_strHost = host;
    const int i = m_history.FindHost(host);
    // A host without a history entry keeps the community and SNMP settings that are current.
    if (i >= 0) {
        m_history.m_strCommunity = m_history.m_csaHistoryCommunity.at(i);
        m_history.m_snmp = m_history.m_historySnmp.value(i);
    }
    showTexts();
    CHostParams::Fields f = HostParams().get();
    f.resolveNeeded = 1;
    f.resolved = 0;
    HostParams().set(f);
    pushParams();
}

// Runs at each typed character, so the host's entry follows the field. For a host not in the
// history yet, the text waits in m_strCommunity until OnKillfocusHost makes the entry.
void CHostBar::OnChangeCommunity() {
    SetCommunitySecurity();
    takeTexts();
    const int i = m_history.FindHost(m_history.m_strHost);
    if (i >= 0)
        m_history.m_csaHistoryCommunity[i] = m_history.m_strCommunity;
    pushParams();
}

void CHostBar::SetSnmp(const CSnmpCredentials& snmp) {
    // The host in the field becomes an entry of the history first, if it is not one yet.
    OnKillfocusHost();
    // Must follow OnKillfocusHost, which loads a known host's former settings into m_snmp and
    // would undo this.
    m_history.m_snmp = snmp;
    // the entry a change of the community would change
    const int i = m_history.FindHost(m_history.m_strHost);
    if (i >= 0) {
        // Fills the gap with default entries when the list is too short: with 1 entry and i = 3,
        // three are added, and index 3 then exists.
        while (m_history.m_historySnmp.size() <= i)
            m_history.m_historySnmp.append(CSnmpCredentials());
        m_history.m_historySnmp[i] = snmp;
    }
    ShowSnmp();
    pushParams();
}

void CHostBar::ShowSnmp() {
    const CSnmpCredentials& snmp = m_history.m_snmp;
    // An SNMPv3 host is asked with its user, not with a community.
    m_pCommunity->setEnabled(!snmp.isV3());
    m_pCommunity->setToolTip(snmp.isV3() ? QStringLiteral("Not used: the host is asked with SNMPv3")
                                         : QString());
    // The button names the version; the tool tip adds the security level.
    m_pSnmp->setText(
        QStringLiteral("SNMPv%1\u2026").arg(CSnmpCredentials::VersionText(snmp.version)));
    m_pSnmp->setToolTip(
        QStringLiteral("SNMP version and SNMPv3 user of the host (now %1)").arg(snmp.describe()));
    m_pSnmp->setAccessibleDescription(snmp.describe());
}

void CHostBar::OnSelendokGroupbox(int) {
    // The chosen group is read from the box as text, so the index is not needed.
    takeTexts();
    pushParams();
}

void CHostBar::OnEnter(bool inGroupBox) {
    // Enter does not take the focus away, so the work of leaving the field is done here. The
    // shared parameters are then up to date before a signal asks for the run.
    OnKillfocusHost();
    OnChangeCommunity();
    if (inGroupBox)
        Q_EMIT viewGroupRequested();
    else
        Q_EMIT viewHostRequested();
}

bool CHostBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == m_pHost->lineEdit()) {
        // The host's own list dropping down, or a menu opening, does not leave the field.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            OnKillfocusHost();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed in an editable box arrive at its line edit, keys for the box itself at the
        // box; both count as the host field.
        const bool inHost = watched == m_pHost || watched == m_pHost->lineEdit();
        const bool inGroup = watched == m_pGroup;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (inHost || inGroup) {
                OnEnter(inGroup);
                return true;
            }
            if (watched == m_pCommunity) {
                // Enter here stores the community but requests no run.
                OnChangeCommunity();
                return true;
            }
        }
        // Opens the list in place of the box's own step to the next entry, which would choose
        // another host or group at once. With a modifier held, the key is left to the box.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier &&
            (inHost || inGroup)) {
            (inHost ? m_pHost : m_pGroup)->showPopup();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}
