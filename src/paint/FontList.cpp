/*
 * Builds the sorted list of font families offered for printing.
 */
#include "paint/FontList.h"

#include <QFontDatabase>

#include <algorithm>

QStringList PickerFaces() {
    QStringList faces;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family) ||
            QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol))
            continue;
        faces << family;
    }
    // Names differing only in case are ordered by an exact comparison, so the result does not
    // depend on the input order.
    std::sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    faces.removeDuplicates();
    return faces;
}
