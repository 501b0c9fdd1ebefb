#pragma once

#include "app/SettingsStore.h"

#include <QRect>

class QWidget;

// A window's placement as the "WinPos" settings keep it: show state, the maximised flag and
// the normal rectangle (the one it returns to from maximised or minimised).
CWindowPlacement PlacementOf(const QWidget& window);
// The normal rectangle of a saved placement.
QRect NormalRect(const CWindowPlacement& placement);
