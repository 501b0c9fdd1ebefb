/*
 * Splits the known groups into two sorted lists, those left alone and those opened at program
 * start, and lets the user move names between them. OnInitDialog fills both lists from the stored
 * names and the host history, the buttons and double clicks work on the selected entries, and OnOK
 * writes the result back. The list widgets themselves hold the page's state, so a move is not
 * stored until OnOK runs.
 */
#include "options/Startup.h"

#include "ui_Startup.h"

#include "dialogs/RefreshDialog.h"

#include "app/HostHistory.h"

CStartup::CStartup(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CStartup>()) {
    ui->setupUi(this);
    bind(ui->enableAutoStart, Setting::EnableAutoStart);
    connect(ui->add, &QPushButton::clicked, this, &CStartup::OnAdd);
    connect(ui->remove, &QPushButton::clicked, this, &CStartup::OnRemove);
    connect(ui->addAll, &QPushButton::clicked, this, &CStartup::OnAddall);
    connect(ui->removeAll, &QPushButton::clicked, this, &CStartup::OnRemoveall);
    // A double click here runs the same slot as the Add button and so moves the selected entries;
    // in the start list it opens the group's refresh options instead.
    connect(ui->defined, &QListWidget::itemDoubleClicked, this, &CStartup::OnAdd);
    connect(ui->start, &QListWidget::itemDoubleClicked, this, &CStartup::OnDblclkStart);
    ui->addAll->setAccessibleName(QStringLiteral("Start all"));
    ui->add->setAccessibleName(QStringLiteral("Start selected"));
    ui->remove->setAccessibleName(QStringLiteral("Do not start selected"));
    ui->removeAll->setAccessibleName(QStringLiteral("Start none"));
}

CStartup::~CStartup() = default;

// Both lists keep their entries in alphabetical order, letter case ignored.
void CStartup::insertSorted(QListWidget* list, const QString& name) {
    // Stops at the first entry that sorts after the name. An equal one is passed, so "ALPHA" put
    // into "alpha", "Beta" lands in row 1.
    int row = 0;
    while (row < list->count() && list->item(row)->text().compare(name, Qt::CaseInsensitive) <= 0)
        ++row;
    list->insertItem(row, name);
}

void CStartup::moveEntries(QListWidget* from, QListWidget* to, bool all) {
    // Names are gathered before anything moves, because deleting an item shifts the rows behind
    // it. With twenty selected, the first fifteen in list order go and five stay.
    QStringList names;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected())
            names << from->item(i)->text();
    // A click moves at most fifteen of the selected entries.
    if (!all)
        names = names.mid(0, 15);
    for (const QString& name : names) {
        // Deleting a QListWidgetItem also takes it out of its list. value(0) gives null when
        // nothing matches, and deleting null does nothing.
        delete from->findItems(name, Qt::MatchExactly).value(0);
        insertSorted(to, name);
    }
}

void CStartup::OnInitDialog() {
    loadBindings();
    QStringList startNames;
    const int count = Value(Setting::StartSesssions);
    for (int i = 0; i < count; ++i)
        startNames << GetProfileString(QStringLiteral("Startup"), QString::number(i));
    // Emptied first, so a second call does not show the groups twice.
    ui->defined->clear();
    ui->start->clear();
    // Start-up names that are no longer groups are dropped.
    for (const QString& group : hostHistory().m_csaGroupBox)
        insertSorted(startNames.contains(group) ? ui->start : ui->defined, group);
}

QStringList CStartup::defined() const {
    QStringList list;
    for (int i = 0; i < ui->defined->count(); ++i)
        list << ui->defined->item(i)->text();
    return list;
}

QStringList CStartup::toStart() const {
    QStringList list;
    for (int i = 0; i < ui->start->count(); ++i)
        list << ui->start->item(i)->text();
    return list;
}

void CStartup::OnAdd() {
    moveEntries(ui->defined, ui->start, false);
}

void CStartup::OnRemove() {
    moveEntries(ui->start, ui->defined, false);
}

void CStartup::OnAddall() {
    moveEntries(ui->defined, ui->start, true);
}

void CStartup::OnRemoveall() {
    moveEntries(ui->start, ui->defined, true);
}

void CStartup::OnDblclkStart() {
    const QList<QListWidgetItem*> selected = ui->start->selectedItems();
    if (selected.isEmpty())
        return;
    // The first selected group in list order.
    QString group;
    for (int i = 0; i < ui->start->count() && group.isEmpty(); ++i)
        if (ui->start->item(i)->isSelected())
            group = ui->start->item(i)->text();
    CRefreshDialog dialog(group, this);
    dialog.exec();
}

void CStartup::OnOK() {
    saveBindings();
    const QStringList names = toStart();
    // The count bounds what OnInitDialog reads: after going from five names to three, entries 3
    // and 4 may still be stored but are not read.
    Store(Setting::StartSesssions, int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        WriteProfileString(QStringLiteral("Startup"), QString::number(i), names.at(i));
    // The refresh options of groups that no longer start go; a group named like one of the
    // program's own sections ("Mail", "Columns", ...) never takes that section with it.
    for (const QString& group : defined())
        if (!IsProgramSection(group))
            DeleteProfileSection(group);
}
