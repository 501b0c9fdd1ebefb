// Times the login analysis over large lists with the duplicates a busy unit group shows, and
// the plain walk over every two rows for comparison. Prints milliseconds per pass.
#include "LoginFixtures.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Best of a few passes over fresh copies of the list, in milliseconds.
double bestOf(int passes, const CSessionList& input, const std::function<void(CSessionList&)>& pass,
              CSessionList* out) {
    // Starts far above any real timing, so the first pass replaces it. With zero passes this value
    // itself would be returned and *out left as it was.
    double best = 1e30;
    for (int i = 0; i < passes; ++i) {
        // The pass edits its list in place, so a second pass over the same list would find the
        // duplicates already handled. The copy is made before the timer starts.
        CSessionList list = input;
        QElapsedTimer t;
        t.start();
        pass(list);
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        *out = std::move(list);
    }
    return best;
}

// Counts the rows whose first cell occurs more than once, with all copies included: names a, a, b,
// c, c, c give 2 + 3 = 5.
int duplicateRows(const CSessionList& list) {
    QHash<QString, int> count;
    for (const CListRow& r : list.rows)
        ++count[r.cells[0]];
    int rows = 0;
    for (int c : std::as_const(count))
        rows += c > 1 ? c : 0;
    return rows;
}

} // namespace

int main() {
    const CListSettings settings;
    const auto fast = [&](CSessionList& l) { CLoginAnalysis::FindDualLogins(l, settings); };
    const auto pairwise = [&](CSessionList& l) { PairwiseFindDualLogins(l, settings); };

    std::printf("%-10s %7s %10s %12s %14s\n", "walk", "rows", "dup rows", "rows after",
                "ms (best of)");
    int failures = 0;
    for (int rows : {5000, 20000}) {
        // The seed depends only on the row count, so separate runs time the same lists.
        const CSessionList input = MakeLoginList(rows, 20240601u + quint32(rows));
        CSessionList fastOut, slowOut;
        const double fastMs = bestOf(5, input, fast, &fastOut);
        std::printf("%-10s %7d %10d %12d %11.2f (5)\n", "grouped", rows, duplicateRows(input),
                    int(fastOut.rowCount()), fastMs);
        // The pairwise work grows with the square of the rows: 20,000 rows would cost about 16
        // times what 5,000 do.
        if (rows > 5000)
            continue;
        const double slowMs = bestOf(1, input, pairwise, &slowOut);
        std::printf("%-10s %7d %10d %12d %11.2f (1)\n", "pairwise", rows, duplicateRows(input),
                    int(slowOut.rowCount()), slowMs);
        // Equal row counts are checked first, which keeps the index into slowOut in range below.
        bool same = fastOut.rowCount() == slowOut.rowCount();
        for (int r = 0; same && r < fastOut.rowCount(); ++r)
            same = fastOut.rows[r].cells == slowOut.rows[r].cells &&
                   fastOut.rows[r].icon == slowOut.rows[r].icon;
        if (!same) {
            std::printf("grouped and pairwise walks differ on %d rows\n", rows);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
