#include "Options.h"

COptions::COptions(CMainFrame* frame, int, QWidget* parent) : COptionPage(frame, parent) {}
