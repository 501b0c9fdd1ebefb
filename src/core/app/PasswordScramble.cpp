/*
 * XORs text with a repeating key, aligned at their last characters, and fetches that key from the
 * settings.
 */
#include "app/PasswordScramble.h"

#include "app/SettingsStore.h"

namespace {
constexpr qsizetype kKeyLength = 12;
}

QString ScramblePassword(const QString& text, const QString& key) {
    QString out = text;
    const qsizetype m = key.size();
    if (m == 0)
        return out;
    qsizetype k = m - 1;
    for (qsizetype j = text.size() - 1; j >= 0; --j) {
        const char16_t c = text.at(j).unicode() ^ key.at(k).unicode();
        if (c != 0)
            out[j] = QChar(c);
        // For 13 characters and a 12-character key, indexes 12 and 0 both meet key index 11.
        if (--k < 0)
            k = m - 1;
    }
    return out;
}

QString PasswordKey() {
    const QString key = Value(Setting::PasswordKey);
    if (key.size() == kKeyLength)
        return key;
    // Value already replaces an empty setting; this catches other wrong lengths and needs the
    // table to keep this row.
    return QString::fromLatin1(FindSetting("QuorviaSettings", "PasswordKey")->emptyMeans);
}
