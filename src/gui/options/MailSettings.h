#pragma once

#include "OptionPage.h"

class CMailSettings : public COptionPage {
    Q_OBJECT
public:
    explicit CMailSettings(CMainFrame* frame, QWidget* parent = nullptr);
};
