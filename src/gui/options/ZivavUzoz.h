#pragma once

#include "OptionPage.h"

class CZivavUzoz : public COptionPage {
    Q_OBJECT
public:
    explicit CZivavUzoz(CMainFrame* frame, QWidget* parent = nullptr);
};
