#pragma once

#include <QString>

// Makes of remote access server, recognised from the unit's system description. Each is
// described once in Makes.h. Its codes are those the command line prints; any int is a
// value of the type, so a code read from elsewhere is held as it is and named "None".
enum UnitMake : int {
    MakeNone = 0,
    MakeAscend = 1,
    MakePortMaster = 2,
    MakePatton = 3,
    MakeVersaNet = 4,
    MakeCisco = 5,
    MakeThreeCom = 6,
    MakeAccelPpp = 7 // recognised by its own objects, not the description
};

// The worker's rule: every maker word is tested in turn and the last match wins.
UnitMake UnitMakeFromDescription(const QString& sysDescr);
// The hang-up command's rule: the first match wins; 3Com is not known here ("None").
QString UnitMakeNameFromDescription(const QString& sysDescr);
// The name of a make code as the command line shows it ("1 Ascend", "2 Livingston", ...).
QString UnitMakeName(UnitMake make);
