#pragma once

#include <QString>
#include <QStringList>

// The face a printed list is set in, out of the faces this machine has. A face that is
// installed is used as it is. The Windows faces that old settings and the defaults name
// (Arial, Times New Roman, Courier New) become the DejaVu face of the same kind, which every
// Debian desktop has. Any other face that is missing gives way to the first face of the list.
// An empty list leaves the face alone (the font system then picks).
QString ResolveFontFace(const QString& face, const QStringList& installed);
