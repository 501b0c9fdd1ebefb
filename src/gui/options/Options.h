#pragma once

#include "OptionPage.h"

class COptions : public COptionPage {
    Q_OBJECT
public:
    COptions(CMainFrame* frame, int columnCount, QWidget* parent = nullptr);
    void CopyBack() {}
};
