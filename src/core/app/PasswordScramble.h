#pragma once

#include <QString>

// The administrator password is kept in the settings scrambled with a 12-character key.
// The same routine scrambles and unscrambles: text and key are walked from their ends
// towards their starts, the key repeating; a character that equals its key character is
// kept as it is (so no NUL ever reaches the settings), which keeps the routine its own
// inverse.
QString ScramblePassword(const QString& text, const QString& key);

// The key: the "PasswordKey" setting, or its default when the stored one is not 12
// characters long.
QString PasswordKey();
