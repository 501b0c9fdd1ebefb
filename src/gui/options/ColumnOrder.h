#pragma once

#include "OptionPage.h"

class CColumnOrder : public COptionPage {
    Q_OBJECT
public:
    explicit CColumnOrder(CMainFrame* frame, QWidget* parent = nullptr);
};
