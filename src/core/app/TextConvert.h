#pragma once

#include <QString>

// Decimal text to integer the way settings texts are read: leading blanks, an optional sign,
// then digits up to the first other character; text without a number gives 0.
int DecimalTextToInt(const QString& text);

// White space as the C library's isspace sees it: blank, tab, line feed, vertical tab, form
// feed, carriage return.
inline bool IsBlank(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// The text without white space at both ends.
QString TrimBlanks(const QString& text);
