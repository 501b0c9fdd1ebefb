#include "AutoHangup.h"

CAutoHangup::CAutoHangup(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
