#pragma once

#include "OptionPage.h"

class CTelnetOptions : public COptionPage {
    Q_OBJECT
public:
    explicit CTelnetOptions(CMainFrame* frame, QWidget* parent = nullptr);
};
