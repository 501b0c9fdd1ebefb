// Times the session window's filter over a list of 20,000 sessions as an operator types:
// each keystroke re-filters the list model through the window's proxy and repaints a table
// view over it. Prints milliseconds per keystroke (best and worst of a few passes).
#include "session/SessionFilterModel.h"
#include "session/SessionModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableView>

#include <algorithm>
#include <cstdio>

namespace {

CSessionList makeList(int rows) {
    CSessionList l;
    l.headers = {"Username",   "Elapsed",     "Idle", "Xmit",  "Recv",
                 "Packets In", "Packets Out", "MTU",  "Modem", "IP Address",
                 "Session #",  "Service",     "Alias"};
    // A fixed seed gives the same sessions on each run, so timings from two builds can be
    // compared.
    QRandomGenerator rng(20260601u);
    const QStringList syllables = {"an", "bo", "ca", "de", "el", "fr", "gi", "ho", "is", "ju",
                                   "ka", "lo", "mi", "no", "pa", "ri", "su", "ta", "vo", "zy"};
    for (int r = 0; r < rows; ++r) {
        QString user;
        for (int s = 0; s < 3; ++s)
            user += syllables.at(int(rng.bounded(syllables.size())));
        user += QString::number(rng.bounded(1000));
        // Each part is padded to two digits: 7 hours, 5 minutes and 9 seconds become 07:05:09.
        const QString elapsed = QStringLiteral("%1:%2:%3")
                                    .arg(rng.bounded(24), 2, 10, QLatin1Char('0'))
                                    .arg(rng.bounded(60), 2, 10, QLatin1Char('0'))
                                    .arg(rng.bounded(60), 2, 10, QLatin1Char('0'));
        // The cells stand in the order of the headers above, 13 of each, so a column added to one
        // must be added to the other at the same place. Aliases run from pop0 to pop39, which lets
        // the typed "Alias:pop12" narrow the list to about one row in 40.
        l.rows.append(
            {{user, elapsed, QString::number(rng.bounded(600)), "28800", "31200",
              QString::number(rng.bounded(9999999)), QString::number(rng.bounded(9999999)), "1500",
              QStringLiteral("[%1:%2]").arg(rng.bounded(8)).arg(rng.bounded(24)),
              QStringLiteral("10.%1.%2.%3")
                  .arg(rng.bounded(256))
                  .arg(rng.bounded(256))
                  .arg(rng.bounded(256)),
              QString::number(r + 1000), "PPP", QStringLiteral("pop%1").arg(rng.bounded(40))},
             3});
    }
    return l;
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is constructed, so it has to be set
    // first. A platform chosen by the caller is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rows = 20000;
    // The models are handed pointers to this list, so it is declared before them and is destroyed
    // after them and the view.
    CSessionList list = makeList(rows);
    CSessionModel model(&list);
    CSessionFilterModel filter(&list);
    filter.setSourceModel(&model);
    QTableView view;
    view.setModel(&filter);
    view.verticalHeader()->hide();
    // The fixed size bounds how many rows a repaint draws, so the painting cost stays comparable
    // between runs.
    view.resize(1100, 700);
    view.show();
    // Showing the view posts layout and paint work, which is finished here so that the first
    // keystroke is not charged for it.
    QCoreApplication::processEvents();

    // What an operator types: a user name growing letter by letter, erased, then a column form.
    const QStringList keystrokes = {
        "f",         "fr",         "fra",         "fran", "fra",   "fr",     "f",       "",
        "A",         "Al",         "Ali",         "Alia", "Alias", "Alias:", "Alias:p", "Alias:po",
        "Alias:pop", "Alias:pop1", "Alias:pop12", "",     "10.1",  "10.12.", ""};
    std::printf("%-14s %8s %10s %10s\n", "text", "shown", "best ms", "worst ms");
    double worstOverall = 0, sum = 0;
    int count = 0;
    for (qsizetype i = 0; i < keystrokes.size(); ++i) {
        const QString& text = keystrokes.at(i);
        // The first keystroke starts from an empty filter; each later one starts from the text
        // before it, so erasing a letter is timed as a widening of the filter.
        const QString before = i > 0 ? keystrokes.at(i - 1) : QString();
        double best = 1e30, worst = 0;
        for (int pass = 0; pass < 5; ++pass) {
            // The list as it stood before the keystroke, then the keystroke itself.
            filter.setFilterText(before);
            // Painting and draining events here, before the timer starts, keeps work left over
            // from the reset out of the measured time.
            view.viewport()->repaint();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            filter.setFilterText(text);
            // repaint() draws at once instead of queueing an update, and the event loop then runs
            // whatever the filter change posted. Both must come before the clock is read.
            view.viewport()->repaint();
            QCoreApplication::processEvents();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            best = std::min(best, ms);
            worst = std::max(worst, ms);
        }
        // The filter still holds this keystroke's text after the last pass, so rowCount() is the
        // number of sessions it lets through.
        std::printf("%-14s %8d %10.2f %10.2f\n",
                    qPrintable(text.isEmpty() ? QStringLiteral("(empty)") : text),
                    filter.rowCount(), best, worst);
        // The summary mixes two measures: the worst is the slowest single pass of any keystroke,
        // while the mean is taken over the best pass of each one.
        worstOverall = std::max(worstOverall, worst);
        sum += best;
        ++count;
    }
    std::printf("rows %d: mean best %.2f ms per keystroke, worst %.2f ms\n", rows, sum / count,
                worstOverall);
    return 0;
}
