/*
 * Edits groups of units on a private copy, m_lists, so nothing reaches the groups file before
 * OnOK. OnInitDialog loads the copy and, when the lock is refused, empties and disables the page.
 * The group box chooses which units ShowUnits lists; OnAdd checks the fields and adds a unit,
 * OnRemove puts one back into the fields, and OnRemovegrp drops a group with its units. m_bFilling
 * is set while the code itself refills the box, so the group handlers do not take that for the
 * user's choice. OnOK writes the copy and then announces the group names.
 */
#include "options/ZivavUzoz.h"

#include "dialogs/RadiusFields.h"
#include "dialogs/SnmpFields.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"
#include "ui_ZivavUzoz.h"

#include "app/MessageBox.h"
#include "groups/GroupsFile.h"
#include "groups/QuorConfig.h"

#include <QApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>

#include <algorithm>

namespace {

// One fixed text for any value, so the length of a community or password does not show in the
// list.
const QString kMask = QStringLiteral("******");

} // namespace

CZivavUzoz::CZivavUzoz(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CZivavUzoz>()) {
    ui->setupUi(this);
    connect(ui->group, &QComboBox::activated, this, &CZivavUzoz::OnSelendokGroup);
    connect(ui->group->lineEdit(), &QLineEdit::editingFinished, this,
            &CZivavUzoz::OnKillfocusGroup);
    connect(ui->add, &QPushButton::clicked, this, &CZivavUzoz::OnAdd);
    connect(ui->remove, &QPushButton::clicked, this, &CZivavUzoz::OnRemove);
    connect(ui->removeGroup, &QPushButton::clicked, this, &CZivavUzoz::OnRemovegrp);
    // The masking follows the locks whenever either field changes.
    connect(ui->community, &QLineEdit::textChanged, this, &CZivavUzoz::SetMasking);
    connect(ui->portmaster, &QLineEdit::textChanged, this, &CZivavUzoz::SetMasking);
    // A unit asked with SNMPv3 has a user instead of a community.
    connect(ui->snmp, &CSnmpFields::versionChanged, this, [this] {
        // The test of m_bLocked keeps a version change from enabling the field on a refused page.
        ui->community->setEnabled(!m_bLocked &&
                                  ui->snmp->version() != CSnmpCredentials::Version::V3);
    });
}

CZivavUzoz::~CZivavUzoz() = default;

void CZivavUzoz::OnInitDialog() {
    CQuorConfig config;
    config.ReadMulti();
    // Takes just the CGroupLists part of the config; OnOK puts it into a fresh CQuorConfig again.
    m_lists = config;
    SetMasking();

    if (hostBar() && frame() && !frame()->CheckLock(hostBar()->m_bLockMQR, this)) {
        m_bLocked = true;
        // Without the password the page shows nothing of the groups and cannot change them.
        m_lists.clearGroupLists();
        for (QWidget* w : {static_cast<QWidget*>(ui->add), static_cast<QWidget*>(ui->remove),
                           static_cast<QWidget*>(ui->removeGroup), static_cast<QWidget*>(ui->group),
                           static_cast<QWidget*>(ui->alias), static_cast<QWidget*>(ui->hostname),
                           static_cast<QWidget*>(ui->community), static_cast<QWidget*>(ui->units),
                           static_cast<QWidget*>(ui->portmaster), static_cast<QWidget*>(ui->snmp),
                           static_cast<QWidget*>(ui->radius)})
            w->setEnabled(false);
        return;
    }

    for (int c = 0; c < ui->units->columnCount(); ++c)
        ui->units->setColumnWidth(c, 130);
    m_bFilling = true;
    ui->group->clear();
    ui->group->addItems(m_lists.m_csaGroupNames);
    m_bFilling = false;
    if (ui->group->count() > 0) {
        ui->group->setCurrentIndex(0);
        ShowUnits();
    }
}

void CZivavUzoz::OnOK() {
    // A locked page holds emptied lists; writing them would wipe the groups from the file.
    if (m_bLocked)
        return;
    CQuorConfig config;
    static_cast<CGroupLists&>(config) = m_lists;
    const CHostHistory& history = hostBar()->history();
    // A write that fails for good leaves here without the signal, so listeners hear of new names
    // after a successful write alone.
    if (!config.RetryWrite([&] { return config.WriteMulti(history); }))
        return;
    // The host bar's box lists its groups sorted; it keeps its group while it still exists.
    QStringList names = m_lists.m_csaGroupNames;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    Q_EMIT groupsWritten(names);
}

QString CZivavUzoz::currentGroup() const {
    return ui->group->currentText();
}

void CZivavUzoz::OnSelendokGroup(int index) {
    if (m_bFilling)
        return;
    ui->group->setCurrentIndex(index < 0 ? 0 : index);
    ShowUnits();
}

void CZivavUzoz::OnKillfocusGroup() {
    if (m_bFilling || m_bLocked)
        return;
    const QString typed = currentGroup();
    // An exact match, letter case included, is an existing group and just shows its units.
    if (m_lists.m_csaGroupNames.contains(typed)) {
        ShowUnits();
        return;
    }
    if (AddGroup(m_lists, typed)) {
        m_bFilling = true;
        // Shown as the lists hold it, not as typed, because ShowUnits matches units by the exact
        // name.
        ui->group->addItem(m_lists.m_csaGroupNames.last());
        ui->group->setCurrentIndex(ui->group->count() - 1);
        m_bFilling = false;
        ui->units->clear();
    }
}

void CZivavUzoz::OnAdd() {
    const QString group = TrimTrailing(currentGroup());
    const QString alias = ui->alias->text();
    const QString host = ui->hostname->text();
    const CSnmpCredentials snmp = ui->snmp->credentials();
    // An SNMPv3 unit keeps no community.
    const QString community = snmp.isV3() ? QString() : ui->community->text();
    const QString password = ui->portmaster->text();
    // The checks run as one chain, so the first failing field gives the message and the later ones
    // are not looked at. The DNS check below stands outside the chain and can add a second
    // message.
    QString problem;
    bool failed = true;
    if (group.isEmpty())
        CMessageBox::show(QStringLiteral("Group Name field cannot be left blank"));
    else if (alias.isEmpty())
        CMessageBox::show(QStringLiteral("Alias cannot be left blank"));
    else if (host.isEmpty())
        CMessageBox::show(QStringLiteral("Hostname cannot be left blank"));
    else if (!snmp.isV3() && community.isEmpty())
        CMessageBox::show(QStringLiteral("Community cannot be left blank"));
    else if (!(problem = ui->snmp->Check()).isEmpty())
        CMessageBox::show(problem);
    else if (!(problem = ui->radius->Check()).isEmpty())
        CMessageBox::show(problem);
    else
        failed = false;
    if (!host.isEmpty() && host.at(0).isLetter() && !HostResolves(host)) {
        CMessageBox::show(QStringLiteral("Not a valid Hostname.  Please check your DNS."));
        failed = true;
    }
    if (failed)
        return;
    // The alias is the key within a group, as OnRemove finds its unit by group and alias. The same
    // alias in another group is accepted.
    for (const CGroupUnit& unit : m_lists.m_units) {
        if (unit.group == group && unit.alias == alias) {
            CMessageBox::show(QStringLiteral("Alias Names Must Be Unique In A Group!"));
            return;
        }
    }
    // A name typed and added to at once becomes its group, so the writer finds its units.
    if (AddGroup(m_lists, group)) {
        m_bFilling = true;
        ui->group->addItem(group);
        ui->group->setCurrentIndex(ui->group->count() - 1);
        m_bFilling = false;
    }
    AddUnit(m_lists, group, alias, host, community, password, snmp);
    // Relies on AddUnit having put the new unit at the end, because last() must be that one.
    m_lists.m_units.last().radius = ui->radius->radius();
    ShowUnits();
}

void CZivavUzoz::OnRemove() {
    QTreeWidgetItem* item = ui->units->currentItem();
    // The current row can be unselected; then nothing is removed.
    if (!item || !item->isSelected())
        return;
    // Read before the row is deleted, as it identifies the unit in m_lists.
    const QString alias = item->text(0);
    delete item;
    const QString group = TrimTrailing(currentGroup());
    for (qsizetype i = 0; i < m_lists.m_units.size(); ++i) {
        // A copy, not a reference, so the data do not depend on the element that RemoveUnitAt
        // takes out.
        const CGroupUnit unit = m_lists.m_units.at(i);
        if (unit.group != group || unit.alias != alias)
            continue;
        // Back into the fields, so the unit can be changed and added again.
        ui->alias->setText(unit.alias);
        ui->hostname->setText(unit.host);
        ui->community->setText(unit.community);
        ui->portmaster->setText(unit.password);
        ui->snmp->setCredentials(unit.snmp);
        ui->radius->setRadius(unit.radius);
        RemoveUnitAt(i);
        break;
    }
}

void CZivavUzoz::OnRemovegrp() {
    const QString group = TrimTrailing(currentGroup());
    // Backwards, so a removal shifts just the units already looked at. Forwards, removing unit 2
    // would move unit 3 into its place and the loop would skip it.
    for (qsizetype i = m_lists.m_units.size() - 1; i >= 0; --i) {
        if (m_lists.m_units.at(i).group == group)
            RemoveUnitAt(i);
    }
    m_lists.m_csaGroupNames.removeAll(group);
    const int at = ui->group->findText(group);
    m_bFilling = true;
    if (at >= 0)
        ui->group->removeItem(at);
    // The group that moves up into the freed place is chosen: of A, B and C, removing B leaves
    // index 1 to C. Removing C gives index 2 with two groups left, so the box goes back to A.
    if (ui->group->count() == 0)
        ui->group->setEditText(QString());
    else
        ui->group->setCurrentIndex(at >= 0 && at < ui->group->count() ? at : 0);
    m_bFilling = false;
    ShowUnits();
}

void CZivavUzoz::RemoveUnitAt(qsizetype i) {
    m_lists.m_units.removeAt(i);
}

void CZivavUzoz::ShowUnits() {
    ui->units->clear();
    const QString group = currentGroup();
    const bool mask = hostBar() && hostBar()->MaskCommunities();
    for (const CGroupUnit& unit : m_lists.m_units) {
        if (unit.group != group)
            continue;
        auto* row = new QTreeWidgetItem(ui->units);
        row->setText(0, unit.alias);
        row->setText(1, unit.host);
        const CSnmpCredentials& snmp = unit.snmp;
        // An SNMPv3 unit has no community to show; its passphrases are never shown.
        if (!snmp.isV3())
            row->setText(2, mask ? kMask : unit.community);
        row->setText(3, mask ? kMask : unit.password);
        row->setText(4, CSnmpFields::ShortText(snmp));
        row->setToolTip(
            4, snmp.isV3() ? QStringLiteral("%1, user %2").arg(snmp.describe(), snmp.securityName)
                           : snmp.describe());
        row->setText(5, CRadiusFields::ShortText(unit.radius));
    }
    // Wide enough for the wider of title and content, never narrower than at the start.
    for (int c = 0; c < ui->units->columnCount(); ++c) {
        ui->units->resizeColumnToContents(c);
        const int title = ui->units->header()->sectionSizeHint(c);
        // With contents of 90 and a title of 150 pixels the column becomes 150; with both below
        // 130 it gets 130.
        ui->units->setColumnWidth(c, std::max({ui->units->columnWidth(c), title, 130}));
    }
}

void CZivavUzoz::SetMasking() {
    const bool mask = hostBar() && hostBar()->MaskCommunities();
    // Password mode changes the display alone; text() still gives OnAdd the real value.
    const auto mode = mask ? QLineEdit::Password : QLineEdit::Normal;
    ui->community->setEchoMode(mode);
    ui->portmaster->setEchoMode(mode);
}

bool CZivavUzoz::HostResolves(const QString& host) {
    // The port that may follow the name is not part of the look-up.
    const QString name = host.section(':', 0, 0).trimmed();
    // The look-up runs in Qt's resolver threads; the window keeps painting meanwhile and the
    // page takes no input until the answer is in.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    QEventLoop loop;
    bool found = false;
    // "router1:161" is looked up as "router1". The callback fills found by reference, which works
    // because exec() keeps this function's variables alive until quit() is called. An error, or an
    // answer without addresses, counts as not found.
    QHostInfo::lookupHost(name, &loop, [&](const QHostInfo& info) {
        found = info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Widgets disabled on their own, such as the community field for SNMPv3, stay disabled.
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    return found;
}
