#include "TelnetOptions.h"

CTelnetOptions::CTelnetOptions(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
