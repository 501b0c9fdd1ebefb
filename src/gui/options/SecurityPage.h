#pragma once

#include "OptionPage.h"

class CSecurityPage : public COptionPage {
    Q_OBJECT
public:
    explicit CSecurityPage(CMainFrame* frame, QWidget* parent = nullptr);
};
