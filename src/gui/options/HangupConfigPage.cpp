#include "HangupConfigPage.h"

CHangupConfigPage::CHangupConfigPage(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
