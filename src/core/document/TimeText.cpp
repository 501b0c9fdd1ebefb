/*
 * Builds DD:HH:MM:SS texts, either by rearranging a TimeTicks text or by dividing a count of
 * seconds or minutes into days and remainders, with TwoDigits padding the computed parts.
 */
#include "document/TimeText.h"

#include "app/TextConvert.h"

QString TwoDigits(long long n) {
    return (n >= 0 && n < 10 ? QStringLiteral("0") : QString()) + QString::number(n);
}

QString NormaliseTicksText(const QString& text, quint32* hours) {
    QString t = text;
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    // Minutes and seconds are copied unparsed. From "1 day, 5:03:02" the tail is ":03:02" and the
    // head "1 day, 5", so days is 1, hrs is 5, the result "01:05:03:02" and *hours 29.
    const QString tail = t.right(6); // ":MM:SS"
    const QString head = t.left(qMax(0, int(t.size()) - 6));
    long long days = 0, hrs = 0;
    QString daysText = QStringLiteral("00");
    if (!head.contains(QLatin1String("day"))) {
        hrs = DecimalTextToInt(head);
    } else {
        const int comma = int(head.indexOf(QLatin1String(", ")));
        hrs = DecimalTextToInt(comma >= 0 ? head.mid(comma + 2) : QString());
        // The days are what stands before the "d", less the blank in front of it.
        const int d = int(head.indexOf('d'));
        days = DecimalTextToInt(head.left(qMax(0, d - 1)));
        daysText = TwoDigits(days);
    }
    if (hours)
        *hours = quint32(days * 24 + hrs);
    return daysText + ':' + TwoDigits(hrs) + tail;
}

QString SecondsText(long long d) {
    // A negative count shows as 00:00:00:00.
    if (d < 0)
        d = 0;
    return TwoDigits(d / 86400) + ':' + TwoDigits((d % 86400) / 3600) + ':' +
           TwoDigits((d % 3600) / 60) + ':' + TwoDigits(d % 60);
}

QString MinutesText(long long m) {
    if (m < 0)
        m = 0;
    return TwoDigits(m / 1440) + ':' + TwoDigits((m % 1440) / 60) + ':' + TwoDigits(m % 60) +
           QStringLiteral(":00");
}
