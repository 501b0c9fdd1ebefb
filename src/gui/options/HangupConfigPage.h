#pragma once

#include "OptionPage.h"

class CHangupConfigPage : public COptionPage {
    Q_OBJECT
public:
    explicit CHangupConfigPage(CMainFrame* frame, QWidget* parent = nullptr);
};
