#include "MailSettings.h"

CMailSettings::CMailSettings(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
