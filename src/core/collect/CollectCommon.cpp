/*
 * Builds the short texts that the collectors share, from their arguments alone and without keeping
 * state.
 */
#include "collect/CollectCommon.h"

#include "app/TextConvert.h"

QString IdentificationHead(const QString& sysName, const QString& sysUpTime) {
    return sysName + QStringLiteral(":  [") + sysUpTime + ']';
}

QString CodeName(const QString& codeText, std::initializer_list<const char*> names,
                 const char* other) {
    const int code = DecimalTextToInt(codeText);
    // With seven names, codes 0 to 6 pick one and 7 gives other.
    if (code < 0 || code >= int(names.size()))
        return QString::fromLatin1(other);
    return QString::fromLatin1(names.begin()[code]);
}

QString TextAfterMarker(const QString& text, const QString& marker) {
    return text.mid(text.indexOf(marker) + 8);
}
