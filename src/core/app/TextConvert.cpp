/*
 * Reads, trims and escapes text with free functions that keep no state between calls. Both
 * escaping functions scan the leading run that needs no change, take it over whole, then go on one
 * unit at a time. The byte version writes UTF-8 directly, so its ranges must match those of the
 * QString version.
 */
#include "app/TextConvert.h"

#include <climits>

int DecimalTextToInt(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Checked after each digit, so value never outgrows long long; "-2147483648" also leaves
        // here, with INT_MIN as its exact result.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

QStringView TrimBlanks(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    // For all-blank text begin has already reached end, so this loop does not run and the view is
    // empty.
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimBlanks(const QString& text) {
    const QStringView trimmed = TrimBlanks(QStringView(text));
    // The whole text comes back as it is, shared rather than copied.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString VisibleText(const QString& text) {
    auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    };
    qsizetype i = 0;
    while (i < text.size() && !control(text.at(i)))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (control(c))
            out += QString::asprintf("\\x%02X", unsigned(c.unicode()));
        else
            out += c;
    }
    return out;
}

void AppendVisibleUtf8(QByteArray& out, QByteArrayView latin1) {
    const auto plain = [](uchar b) { return b >= 0x20 && b < 0x7F; };
    qsizetype i = 0;
    while (i < latin1.size() && plain(uchar(latin1[i])))
        ++i;
    out.append(latin1.data(), i);
    for (; i < latin1.size(); ++i) {
        const uchar b = uchar(latin1[i]);
        if (plain(b)) {
            out.append(char(b));
        } else if (b <= 0x9F) { // below 0x20, 0x7F and the C1 range
            static const char hex[] = "0123456789ABCDEF";
            // No terminating NUL, hence the explicit length in the append; 0x1B gives \x1B.
            const char escaped[4] = {'\\', 'x', hex[b >> 4], hex[b & 0xF]};
            out.append(escaped, 4);
        } else {
            // From 0xA0 up a character takes two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            const char utf8[2] = {char(0xC0 | (b >> 6)), char(0x80 | (b & 0x3F))};
            out.append(utf8, 2);
        }
    }
}
