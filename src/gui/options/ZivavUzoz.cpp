#include "ZivavUzoz.h"

CZivavUzoz::CZivavUzoz(CMainFrame* frame, QWidget* parent) : COptionPage(frame, parent) {}
