#include "Startup.h"

CStartup::CStartup(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
