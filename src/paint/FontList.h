#pragma once

#include <QStringList>

// The faces a user can pick for a printed list: every scalable face of the display except
// symbol fonts and the system's private ones, sorted without regard to case. The font
// pickers offer this list, and a face that is not on it prints in the face it resolves to.
QStringList PickerFaces();
