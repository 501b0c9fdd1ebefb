/*
 * Looks a face up in three steps, each tried only when the one before finds nothing: the face
 * itself, its table replacement, the first installed face.
 */
#include "print/FontFaces.h"

namespace {

struct StandIn {
    const char* face;
    const char* replacement;
};

const StandIn kStandIns[] = {
    {"Arial", "DejaVu Sans"},
    {"Times New Roman", "DejaVu Serif"},
    {"Courier New", "DejaVu Sans Mono"},
};

// Ignores case but returns the list's own spelling: "arial" gives "Arial" if that is installed.
QString findFace(const QString& face, const QStringList& installed) {
    for (const QString& f : installed)
        if (f.compare(face, Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

} // namespace

QString ResolveFontFace(const QString& face, const QStringList& installed) {
    if (installed.isEmpty())
        return face;
    if (const QString found = findFace(face, installed); !found.isEmpty())
        return found;
    for (const StandIn& s : kStandIns) {
        if (face.compare(QLatin1String(s.face), Qt::CaseInsensitive) != 0)
            continue;
        if (const QString found = findFace(QLatin1String(s.replacement), installed);
            !found.isEmpty())
            return found;
    }
    // Also reached when a table face's replacement is missing too.
    return installed.first();
}
