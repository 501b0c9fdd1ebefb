#include "dialogs/AccountingCheckDialog.h"

CAccountingCheckDialog::CAccountingCheckDialog(QWidget* parent) : QDialog(parent) {}
