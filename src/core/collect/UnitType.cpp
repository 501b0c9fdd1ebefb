#include "collect/UnitType.h"

int UnitMakeFromDescription(const QString& d) {
    int make = MakeNone;
    if (d.contains("Livingston") || d.contains("Lucent"))
        make = MakePortMaster;
    if (d.contains("Ascend"))
        make = MakeAscend;
    if (d.contains("Patton"))
        make = MakePatton;
    if (d.contains("ISP Accelerator"))
        make = MakeVersaNet;
    if (d.contains("Cisco"))
        make = MakeCisco;
    if (d.contains("3COM"))
        make = MakeThreeCom;
    return make;
}

QString UnitMakeNameFromDescription(const QString& d) {
    if (d.contains("Livingston") || d.contains("Lucent"))
        return QStringLiteral("Livingston");
    if (d.contains("Ascend"))
        return QStringLiteral("Ascend");
    if (d.contains("Patton"))
        return QStringLiteral("Patton");
    if (d.contains("ISP Accelerator"))
        return QStringLiteral("VersaNet");
    if (d.contains("Cisco"))
        return QStringLiteral("Cisco");
    return QStringLiteral("None");
}

QString UnitMakeName(int make) {
    static const char* const names[] = {"None",     "Ascend", "Livingston", "Patton",
                                        "VersaNet", "Cisco",  "3Com",       "accel-ppp"};
    return (make >= 0 && make <= MakeAccelPpp) ? QString::fromLatin1(names[make])
                                               : QStringLiteral("None");
}
