/*
 * Formats the present local time with one of three fixed strftime patterns picked by number.
 */
#include "app/LocalTime.h"

#include <ctime>

QString GetTime(int kind) {
    const char* pattern = nullptr;
    switch (kind) {
    case 0:
        pattern = "%a %b %d %I:%M:%S %p %Y";
        break;
    case 1:
        pattern = "%m/%d/%Y %H:%M:%S";
        break;
    case 2:
        pattern = ".%m.%d.%Y";
        break;
    default:
        return QString();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads calling GetTime together do not share
    // a result buffer.
    localtime_r(&now, &local);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, pattern, &local);
    return QString::fromLocal8Bit(buf, qsizetype(n));
}
