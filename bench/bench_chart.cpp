// What a chart of sessions over time costs where it is made on a window's thread: the HTML
// refresh export reads the last day of the window's units from the history and paints the
// image before it writes the page.
//
// A SQLite history is filled with DAYS days of UNITS units polled once a minute (written run
// by run through the store, a few sessions a unit), then timed, each the median of REPEAT:
//   store     the store's read of the last day alone
//   read      LoadChart of the last day (the store's read and the lines built)
//   read week LoadChart of the last week (the window's chart reads it on a thread of its
//             own), with --days 7 or more, which takes minutes to fill
//   png       SessionChartPng of the day's chart
//   beside    WriteChartBeside: all of it, as the refresh export does it
//
//   bench_chart [--units N] [--days N] [--repeat N] [--png FILE]
//
// --png keeps the day's image to look at.
#include "app/AppPaths.h"
#include "document/QuorviaDoc.h"
#include "history/ChartData.h"
#include "history/HistoryStore.h"
#include "paint/SessionChartPainter.h"
#include "run/PollSnapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString unitName(int u) {
    return QStringLiteral("nas%1").arg(u, 3, 10, QLatin1Char('0'));
}

double medianMs(int repeat, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int units = 50, days = 1, repeat = 9;
    QString pngFile;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--units")
            units = args[i + 1].toInt();
        else if (args[i] == "--days")
            days = args[i + 1].toInt();
        else if (args[i] == "--repeat")
            repeat = args[i + 1].toInt();
        else if (args[i] == "--png")
            pngFile = args[i + 1];
    }
    QTemporaryDir home;
    CAppPaths::setHome(home.path());
    CAppPaths::setSettingsFile(home.filePath("settings.ini"));
    SetChartPngPainter(SessionChartPng);

    CHistoryConfig config; // SQLite, History.db in the program directory
    QStringList names;
    for (int u = 0; u < units; ++u)
        names << unitName(u);
    const QDateTime now = QDateTime::currentDateTime();
    const int runs = days * 24 * 60;
    QElapsedTimer filling;
    filling.start();
    {
        CHistoryStore store(config);
        QString error;
        for (int r = runs; r > 0; --r) {
            CPollSnapshot snap;
            snap.polledAt = now.addSecs(-60 * r);
            snap.group = "bench";
            for (int u = 0; u < units; ++u) {
                CUnitSnapshot unit;
                unit.alias = names[u];
                unit.reached = unit.complete = (r + u) % 97 != 0; // now and then not read
                unit.ports = 48;
                for (int s = 0; unit.complete && s < (u + r / 60) % 5; ++s)
                    unit.sessions.append({QStringLiteral("u%1-%2").arg(u).arg(s),
                                          QStringLiteral("10.%1.0.%2").arg(u).arg(s),
                                          QStringLiteral("S%1").arg(s), QString::number(s),
                                          QStringLiteral("PPP")});
                snap.units.append(unit);
            }
            if (!store.record(snap, &error)) {
                std::fprintf(stderr, "bench_chart: %s\n", qPrintable(error));
                return 1;
            }
        }
    }
    std::printf("history: %d units, %d days at one poll a minute (%d polls), filled in %.1f s, "
                "%.1f MB\n",
                units, days, runs * units, filling.elapsed() / 1000.0,
                QFileInfo(QDir(home.path()).filePath("History.db")).size() / 1e6);

    const double store = medianMs(repeat, [&] {
        CHistoryStore history(config);
        history.sessionCounts(names, now.addDays(-1), now);
    });
    std::printf("store     last day:  %8.2f ms  (CHistoryStore::sessionCounts alone)\n", store);
    CChartData day;
    const double read =
        medianMs(repeat, [&] { day = LoadChart(config, names, "bench", now.addDays(-1), now); });
    qsizetype points = 0;
    for (const CChartSeries& s : day.units)
        for (const QList<QPointF>& stretch : s.sessions)
            points += stretch.size();
    std::printf("read      last day:  %8.2f ms  (%lld unit points)\n", read,
                static_cast<long long>(points));
    if (days >= 7) {
        const double week =
            medianMs(repeat, [&] { LoadChart(config, names, "bench", now.addDays(-7), now); });
        std::printf("read week last week: %8.2f ms\n", week);
    }
    QByteArray png;
    const double paint = medianMs(repeat, [&] { png = SessionChartPng(day, "bench"); });
    std::printf("png       last day:  %8.2f ms  (%lld bytes)\n", paint,
                static_cast<long long>(png.size()));
    if (!pngFile.isEmpty()) {
        QFile out(pngFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size())
            std::fprintf(stderr, "bench_chart: cannot write %s\n", qPrintable(pngFile));
    }

    CQuorviaDoc doc;
    doc.m_bMulti = 1;
    doc.m_strGroupName = "bench";
    for (const QString& name : names)
        doc.m_polled.append({name, QString(), QString(), QString(), QString(), {}});
    const QString html = QDir(home.path()).filePath("export.html");
    const double beside =
        medianMs(repeat, [&] { WriteChartBeside(doc, html, QStringLiteral("bench")); });
    std::printf("beside    read, paint and write: %8.2f ms\n", beside);
    return 0;
}
