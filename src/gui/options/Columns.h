#pragma once

#include "OptionPage.h"

class CColumns : public COptionPage {
    Q_OBJECT
public:
    explicit CColumns(CMainFrame* frame, QWidget* parent = nullptr);
    int autoSize() const { return 1; }
};
