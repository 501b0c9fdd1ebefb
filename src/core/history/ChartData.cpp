#include "history/ChartData.h"

#include "app/AppPaths.h"
#include "app/FileTarget.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"
#include "history/HistoryConfig.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<ChartPngPainterFn> s_pngPainter{nullptr};

// Adds a point to a line: to its last stretch, or to a new one after a gap.
void extend(CChartLine& line, bool& broken, qint64 at, double value) {
    if (broken || line.isEmpty()) {
        line.append(QList<QPointF>());
        broken = false;
    }
    line.last().append(QPointF(double(at), value));
}

// A poll as the chart needs it, its time in milliseconds: local times are slow to compare.
struct Poll {
    qint64 at;
    int sessions;
    bool complete;
    int ports;
};

// One unit's points in the window, in time order.
QList<Poll> inWindow(const QList<CHistoryPoint>& points, qint64 from, qint64 to) {
    QList<Poll> kept;
    kept.reserve(points.size());
    for (const CHistoryPoint& p : points) {
        const qint64 at = p.polledAt.toMSecsSinceEpoch();
        if (at >= from && at <= to)
            kept.append({at, p.sessions, p.complete, p.ports});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Poll& a, const Poll& b) { return a.at < b.at; });
    return kept;
}

CChartSeries unitSeries(const QString& name, const QList<Poll>& points) {
    CChartSeries s;
    s.name = name;
    bool sessionsBroken = true, portsBroken = true;
    for (const Poll& p : points) {
        // A table read in part counts fewer sessions than there were: not a count at all.
        if (p.complete)
            extend(s.sessions, sessionsBroken, p.at, p.sessions);
        else
            sessionsBroken = true;
        if (p.ports > 0)
            extend(s.ports, portsBroken, p.at, p.ports);
        else
            portsBroken = true;
    }
    return s;
}

} // namespace

double CChartData::maxValue() const {
    double top = 0;
    const auto scan = [&](const CChartLine& line) {
        for (const QList<QPointF>& stretch : line)
            for (const QPointF& p : stretch)
                top = std::max(top, p.y());
    };
    for (const CChartSeries& s : units) {
        scan(s.sessions);
        scan(s.ports);
    }
    scan(group.sessions);
    scan(group.ports);
    return top;
}

CChartData CChartData::Build(const QStringList& units,
                             const QMap<QString, QList<CHistoryPoint>>& points,
                             const QDateTime& from, const QDateTime& to, const QString& groupName) {
    CChartData chart;
    chart.from = from;
    chart.to = to;
    const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
    // The group walks every unit polled in the window: one that was never read in it has no
    // line of its own, but leaves the group's count unknown, not short by its sessions.
    QList<QList<Poll>> kept;
    for (const QString& unit : units) {
        QList<Poll> mine = inWindow(points.value(unit), fromMs, toMs);
        if (mine.isEmpty())
            continue;
        CChartSeries s = unitSeries(unit, mine);
        kept.append(mine);
        if (!s.isEmpty())
            chart.units.append(s);
    }
    if (chart.units.size() < 2)
        return chart;

    chart.group.name = groupName.isEmpty() ? QStringLiteral("All units") : groupName;
    // Every poll time of any unit, in order.
    std::vector<qint64> times;
    for (const QList<Poll>& mine : std::as_const(kept))
        for (const Poll& p : mine)
            times.push_back(p.at);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // Walk the units' points along the times: next[u] is the first point of unit u after the
    // time reached, so next[u] - 1 is its last poll at or before it.
    std::vector<qsizetype> next(size_t(kept.size()), 0);
    bool sessionsBroken = true, portsBroken = true;
    for (const qint64 t : times) {
        bool known = true, allPorts = true;
        int sum = 0, ports = 0;
        for (qsizetype u = 0; u < kept.size(); ++u) {
            const QList<Poll>& mine = kept.at(u);
            qsizetype& n = next[size_t(u)];
            while (n < mine.size() && mine.at(n).at <= t)
                ++n;
            if (n == 0) {
                // Not polled yet in the window: its count is not known.
                known = false;
                allPorts = false;
                continue;
            }
            const Poll& last = mine.at(n - 1);
            if (!last.complete)
                known = false;
            else
                sum += last.sessions;
            if (last.ports > 0)
                ports += last.ports;
            else
                allPorts = false;
        }
        if (known)
            extend(chart.group.sessions, sessionsBroken, t, sum);
        else
            sessionsBroken = true;
        // The group's capacity only where every unit tells its own.
        if (allPorts)
            extend(chart.group.ports, portsBroken, t, ports);
        else
            portsBroken = true;
    }
    return chart;
}

QDateTime ChartSpanStart(ChartSpan span, const QDateTime& to) {
    switch (span) {
    case ChartSpan::Hour:
        return to.addSecs(-3600);
    case ChartSpan::Day:
        return to.addDays(-1);
    case ChartSpan::Week:
        return to.addDays(-7);
    }
    return to.addDays(-1);
}

QString ChartSpanText(ChartSpan span) {
    switch (span) {
    case ChartSpan::Hour:
        return QStringLiteral("Last hour");
    case ChartSpan::Day:
        return QStringLiteral("Last day");
    case ChartSpan::Week:
        return QStringLiteral("Last week");
    }
    return QString();
}

QString ChartTitle(const QString& subject, ChartSpan span) {
    const QString what = QStringLiteral("Sessions, ") + ChartSpanText(span).toLower();
    return subject.isEmpty() ? what : subject + QStringLiteral(" - ") + what;
}

QStringList ChartUnits(const CQuorviaDoc& doc) {
    std::lock_guard<std::mutex> lock(doc.tableLock());
    QStringList names;
    if (!doc.m_bMulti) {
        if (!doc.m_strHost.isEmpty())
            names << doc.m_strHost;
        return names;
    }
    for (const CPolledUnit& unit : doc.m_polled) {
        const QString name = unit.alias.isEmpty() ? unit.host : unit.alias;
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    if (!names.isEmpty())
        return names;
    // Not polled yet (a window just opened, a session file): the group as the file has it.
    // Quietly: a groups file that is missing is not made, one with a fault is not told here.
    CGroupLists lists;
    QString fault;
    if (QFileInfo::exists(ConfigFilePath()) && ReadGroupsFile(ConfigFilePath(), lists, &fault)) {
        for (const CGroupUnit& unit : std::as_const(lists.m_units)) {
            const QString name = unit.alias.isEmpty() ? unit.host : unit.alias;
            if (unit.group == doc.m_strGroupName && !name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    return names;
}

QString ChartGroupName(const CQuorviaDoc& doc) {
    std::lock_guard<std::mutex> lock(doc.tableLock());
    return doc.m_bMulti ? doc.m_strGroupName : QString();
}

CChartData LoadChart(const CHistoryConfig& config, const QStringList& units,
                     const QString& groupName, const QDateTime& from, const QDateTime& to,
                     QString* error) {
    CChartData empty;
    empty.from = from;
    empty.to = to;
    if (units.isEmpty())
        return empty;
    CHistoryStore store(config);
    // Looking must not leave an empty history behind where none was kept.
    if (config.driver == QLatin1String("QSQLITE") && !QFileInfo::exists(store.location()))
        return empty;
    QString why;
    const QMap<QString, QList<CHistoryPoint>> counts = store.sessionCounts(units, from, to, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return empty;
    }
    return CChartData::Build(units, counts, from, to, groupName);
}

QString ChartImageFile(const QString& htmlFile) {
    const QFileInfo info(htmlFile);
    const QString base =
        info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QStringLiteral("-chart.png"));
}

QString WriteChartBeside(const CQuorviaDoc& doc, const QString& htmlFile, const QString& title,
                         QString* error) {
    // Nothing to paint with: the history is not even read.
    if (!s_pngPainter.load())
        return QString();
    return WriteChartPngBeside(htmlFile,
                               MakeChartPng(CHistoryStore::FromSettings(), ChartUnits(doc),
                                            ChartGroupName(doc), title, error),
                               error);
}

QByteArray MakeChartPng(const CHistoryConfig& config, const QStringList& units,
                        const QString& groupName, const QString& title, QString* error) {
    if (!s_pngPainter.load())
        return QByteArray();
    const QDateTime to = QDateTime::currentDateTime();
    const CChartData chart =
        LoadChart(config, units, groupName, ChartSpanStart(ChartSpan::Day, to), to, error);
    return chart.isEmpty() ? QByteArray() : ChartPng(chart, ChartTitle(title, ChartSpan::Day));
}

QString WriteChartPngBeside(const QString& htmlFile, const QByteArray& png, QString* error) {
    if (png.isEmpty())
        return QString();
    const QString file = ChartImageFile(htmlFile);
    QString why;
    if (!CFileTarget::write(file, png, &why)) {
        if (error)
            *error = why;
        return QString();
    }
    return QFileInfo(file).fileName();
}

void SetChartPngPainter(ChartPngPainterFn painter) {
    s_pngPainter.store(painter);
}

QByteArray ChartPng(const CChartData& chart, const QString& title) {
    const ChartPngPainterFn painter = s_pngPainter.load();
    return painter ? painter(chart, title) : QByteArray();
}
