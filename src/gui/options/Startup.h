#pragma once

#include "OptionPage.h"

class CStartup : public COptionPage {
    Q_OBJECT
public:
    explicit CStartup(CMainFrame* frame, QWidget* parent = nullptr);
};
