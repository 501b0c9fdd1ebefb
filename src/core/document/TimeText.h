#pragma once

#include <QString>

// Times on line as the session table holds them: DD:HH:MM:SS, every part at least two digits.

// A TimeTicks text ("5:03:02", "1 day, 5:03:02", "12 days, 5:03:02") as DD:HH:MM:SS; hours,
// when given, receives the whole hours (days * 24 + hours).
QString NormaliseTicksText(const QString& text, quint32* hours = nullptr);
// d seconds as DD:HH:MM:SS.
QString SecondsText(long long d);
// m minutes as DD:HH:MM:00.
QString MinutesText(long long m);
// A number with a leading "0" when below 10.
QString TwoDigits(long long n);
