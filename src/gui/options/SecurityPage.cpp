#include "SecurityPage.h"

CSecurityPage::CSecurityPage(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
