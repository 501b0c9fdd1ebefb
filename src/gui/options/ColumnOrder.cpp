#include "ColumnOrder.h"

CColumnOrder::CColumnOrder(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
