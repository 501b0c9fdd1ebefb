#include "print/ReportTitle.h"

#include <ctime>

QString ReportTitleLine(const QString& unitOrGroup, const QString& recorded, int sessions) {
    // The wording of the HTML export, so both reports read alike.
    return QStringLiteral("%1    Recorded: %2    Total User Sessions: %3")
        .arg(unitOrGroup, recorded)
        .arg(sessions);
}

QString PageNumberText(int page, int pageCount) {
    return QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
}

QString RecordedText(qint64 secondsSinceEpoch) {
    // The pattern of the exports' "Recorded:" line.
    const std::time_t t = std::time_t(secondsSinceEpoch);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, "%a %b %d %I:%M:%S %p %Y", &local);
    return QString::fromLocal8Bit(buf, qsizetype(n));
}
