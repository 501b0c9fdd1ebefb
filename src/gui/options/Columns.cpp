#include "Columns.h"

CColumns::CColumns(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
