/*
 * Lets the user reorder the column titles kept in one setting as a colon-separated string.
 * OnInitDialog() splits it into the list, the buttons move a row, and OnOK() joins the list again,
 * so a title must not contain a colon itself.
 */
#include "options/ColumnOrder.h"

#include "ui_ColumnOrder.h"

CColumnOrder::CColumnOrder(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CColumnOrder>()) {
    ui->setupUi(this);
    connect(ui->up, &QPushButton::clicked, this, &CColumnOrder::OnUp);
    connect(ui->down, &QPushButton::clicked, this, &CColumnOrder::OnDown);
}

CColumnOrder::~CColumnOrder() = default;

void CColumnOrder::OnInitDialog() {
    ui->titles->clear();
    ui->titles->addItems(Value(Setting::ColOrder).split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

QStringList CColumnOrder::titles() const {
    QStringList list;
    for (int i = 0; i < ui->titles->count(); ++i)
        list << ui->titles->item(i)->text();
    return list;
}

void CColumnOrder::move(int step) {
    const int from = ui->titles->currentRow();
    const int count = ui->titles->count();
    if (from < 0 || count == 0 || !ui->titles->currentItem()->isSelected())
        return;
    // Adding count keeps the left side from going negative: with 5 rows, row 0 moved up gives (0 -
    // 1 + 5) % 5 = 4.
    const int to = (from + step + count) % count;
    QListWidgetItem* item = ui->titles->takeItem(from);
    ui->titles->insertItem(to, item);
    ui->titles->setCurrentRow(to);
}

void CColumnOrder::OnUp() {
    move(-1);
}

void CColumnOrder::OnDown() {
    move(1);
}

void CColumnOrder::OnOK() {
    Store(Setting::ColOrder, titles().join(QLatin1Char(':')));
}
