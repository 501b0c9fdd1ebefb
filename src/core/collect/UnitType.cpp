/*
 * Finds a unit's make from its description by the last-word or first-word rule, and names makes
 * from their descriptions.
 */
#include "collect/UnitType.h"

#include "collect/Makes.h"

UnitMake UnitMakeFromDescription(const QString& d) {
    return RecogniseMake(d, MakeRule::LastWord);
}

QString UnitMakeNameFromDescription(const QString& d) {
    return UnitMakeName(RecogniseMake(d, MakeRule::FirstWord));
}

QString UnitMakeName(UnitMake make) {
    return QString::fromLatin1(MakeDescription(make).displayName);
}
