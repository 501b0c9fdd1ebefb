#pragma once

#include "OptionPage.h"

class CAutoHangup : public COptionPage {
    Q_OBJECT
public:
    explicit CAutoHangup(CMainFrame* frame, QWidget* parent = nullptr);
};
