#pragma once

#include <QByteArray>
#include <QByteArrayView>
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
// The same over a view into a longer text, making no string.
QStringView TrimBlanks(QStringView text);

// A unit's text made safe to show: every control character (below 0x20, 0x7F, and the C1
// range 0x80-0x9F) becomes "\xHH" with two upper-case hex digits, so nothing a unit sends
// can move a terminal's cursor, split a line or end a string early (a NUL shows as \x00).
// The session table keeps the text as it came; only what is shown is escaped.
QString VisibleText(const QString& text);
// The same for Latin-1 bytes, appended to `out` in UTF-8: equal to
// VisibleText(QString::fromLatin1(latin1)).toUtf8(), without making either string.
void AppendVisibleUtf8(QByteArray& out, QByteArrayView latin1);
