// Times how long the session window's thread is busy applying a refresh of a 20,000-row group:
// the rebuild a run's completion (or a redraw) runs on that thread, which makes the list from
// the document's table, sorts it, marks multiple and combined logins, brings the list model
// and the filter up to date, sizes the columns, sets the status line and updates the units
// pane. The window is a real one in its frame, headless; its document is filled here with the
// rows a group run of eight units would leave, and nothing is polled.
//
//   bench_window [--rows N] [--repetitions N]
//
// For each case it prints the median and the worst of the repetitions, in milliseconds:
//   busy    the rebuild itself, from its start until it returns (the window's redraw command,
//           which runs the same rebuild as the completion that ends a run);
//   idle    from its end until the event loop has nothing left to deliver (painting, queued
//           signals): a pass of the event loop that delivers no event;
// and where the busy time went, by the signals the window and its list model give: the
// model's first and last change (the list has been made; the model has followed it), the first
// count of shown rows, the main status text (columns sized, status line set) and the end of
// the rebuild signal's handlers (the units pane). The cases: the first refresh of a new window
// (an empty list, and the group's "Alias" column added), a later refresh with the rows changed
// (sessions on longer, counters grown, a few sessions gone and a few new ones, the operator's
// selection kept), a refresh where nothing changed, and a whole group run as the window lives
// it: the table emptied, a rebuild after each unit read and one at the end.
//
// Then the parts that can be timed from outside the window: the list made from the table
// (rows, sort, logins), the list model following the list with and without the filter and a
// table over it (and a single reset in its place), the units pane, and the columns sized.
// The figures are wall clock on a machine that may be shared: the load average is printed.
#include "session/QuorviaView.h"
#include "session/SessionFilterModel.h"
#include "session/SessionModel.h"
#include "session/UnitsPane.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "collect/UnitType.h"
#include "document/QuorviaDoc.h"
#include "document/TimeText.h"
#include "view/LoginAnalysis.h"
#include "view/SessionView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// One session as a unit reports it, with the counters that move between refreshes.
struct Session {
    int unit = 0;
    QString user;
    qint64 onSecs = 0;
    int idle = 0;
    QString xmit, recv, mtu, modem, ip, service;
    qint64 inOctets = 0, outOctets = 0;
    int session = 0, callRef = 0;
};

struct Unit {
    QString alias, host;
    UnitMake make;
};

// A group of eight points of presence of different makes. The hosts are never asked.
const std::vector<Unit> kUnits = {
    {"pop-north", "127.0.0.1:16101", MakePortMaster},
    {"pop-south", "127.0.0.1:16102", MakeAscend},
    {"pop-east", "127.0.0.1:16103", MakeCisco},
    {"pop-west", "127.0.0.1:16104", MakePatton},
    {"isdn-core", "127.0.0.1:16105", MakeAscend},
    {"dsl-bras1", "127.0.0.1:16106", MakeAccelPpp},
    {"dsl-bras2", "127.0.0.1:16107", MakeAccelPpp},
    {"pop-harbour", "127.0.0.1:16108", MakeVersaNet},
};
const QString kGroup = QStringLiteral("Backbone");

class Population {
public:
    explicit Population(quint32 seed) : m_rng(seed) {}

    // `rows` sessions: about one user in ten is on more than once (two or three channels),
    // half of those as the bonded channels of one call (one address, 64000 each), the others
    // as separate logins on other units.
    void make(int rows) {
        sessions.clear();
        while (int(sessions.size()) < rows) {
            const QString user = newUser();
            const int p = int(m_rng.bounded(100));
            const int channels =
                std::min(p < 90 ? 1 : (p < 97 ? 2 : 3), rows - int(sessions.size()));
            const bool bonded = channels > 1 && m_rng.bounded(2) == 0;
            Session first = newSession(user, bonded);
            sessions.push_back(first);
            for (int c = 1; c < channels; ++c) {
                Session s = bonded ? newSession(user, true, first.unit) : newSession(user, false);
                if (bonded) {
                    s.ip = first.ip;
                    s.onSecs = first.onSecs - qint64(m_rng.bounded(30));
                }
                sessions.push_back(s);
            }
        }
    }

    // The group a refresh interval later: every session on a minute longer with its counters
    // grown, about 2% gone, and as many new ones.
    void advance() {
        std::vector<Session> next;
        next.reserve(sessions.size());
        int gone = 0;
        for (Session s : sessions) {
            if (m_rng.bounded(100) < 2) {
                ++gone;
                continue;
            }
            s.onSecs += 60;
            s.idle = m_rng.bounded(100) < 70 ? int(m_rng.bounded(60)) : s.idle + 60;
            s.inOctets += qint64(m_rng.bounded(400000));
            s.outOctets += qint64(m_rng.bounded(2000000));
            next.push_back(s);
        }
        sessions = std::move(next);
        for (int i = 0; i < gone; ++i) {
            Session s = newSession(newUser(), false);
            s.onSecs = qint64(m_rng.bounded(60));
            sessions.push_back(s);
        }
    }

    // Puts the sessions in the document as a group run leaves them: each unit's rows in turn,
    // in file order, and each unit's poll.
    // With `units`, only the first that many units have been read so far, as the document
    // stands at the completion that follows each unit of a group run.
    void fill(CQuorviaDoc& doc, int units = int(kUnits.size())) const {
        doc.clearAll();
        doc.m_csaIncomplete.clear();
        doc.m_unitPolls.clear();
        const QDateTime now = QDateTime::currentDateTime();
        for (int u = 0; u < units; ++u) {
            int count = 0;
            for (const Session& s : sessions) {
                if (s.unit != u)
                    continue;
                CSessionRow row;
                row.username = s.user;
                row.elapsed = SecondsText(s.onSecs);
                row.elapsedHours = quint32(s.onSecs / 3600);
                row.idle = QString::number(s.idle);
                row.xmit = s.xmit;
                row.recv = s.recv;
                row.inOctets = QString::number(s.inOctets);
                row.outOctets = QString::number(s.outOctets);
                row.mtu = s.mtu;
                row.modem = s.modem;
                row.ipAddress = s.ip;
                row.session = QString::number(s.session);
                row.service = s.service;
                row.alias = kUnits[size_t(u)].alias;
                row.callRef = QString::number(s.callRef);
                doc.appendRow(row);
                ++count;
            }
            CUnitPoll poll;
            poll.alias = kUnits[size_t(u)].alias;
            poll.host = kUnits[size_t(u)].host;
            poll.make = kUnits[size_t(u)].make;
            poll.sessions = count;
            poll.durationMs = 800 + count / 3;
            poll.requests = count + 12;
            poll.lastAnswered = now;
            poll.state = CUnitPoll::State::Answering;
            doc.m_unitPolls.append(poll);
            doc.m_lastAnswered.insert(poll.alias + '\n' + poll.host, now);
        }
    }

    std::vector<Session> sessions;

private:
    QString newUser() {
        static const char* const first = "abcdefghijklmnoprstw";
        static const QStringList surnames = {
            "smith",  "miller", "jones",   "garcia",  "mueller", "rossi",   "dubois",  "novak",
            "larsen", "kowal",  "brown",   "wilson",  "taylor",  "moreau",  "fischer", "weber",
            "silva",  "santos", "nielsen", "berg",    "horvat",  "popescu", "murphy",  "kelly",
            "walsh",  "baker",  "carter",  "ferrari", "bianchi", "schmidt", "wagner",  "becker"};
        QString name = QChar::fromLatin1(first[m_rng.bounded(20)]) +
                       surnames.at(qsizetype(m_rng.bounded(surnames.size())));
        // Most names carry digits: the pool of plain ones is soon used up on a large unit.
        if (m_rng.bounded(100) < 85)
            name += QString::number(m_rng.bounded(1000));
        if (m_rng.bounded(100) < 5)
            name += QStringLiteral("@partner.example");
        return name;
    }

    Session newSession(const QString& user, bool bonded, int unit = -1) {
        static const char* const speeds[] = {"28800", "31200", "33600", "44000",
                                             "48000", "50666", "53333", "115200"};
        static const char* const services[] = {"PPP", "PPP", "PPP", "PPP",    "PPP",
                                               "PPP", "PPP", "PPP", "Telnet", "SLIP"};
        Session s;
        s.unit = unit >= 0 ? unit : int(m_rng.bounded(int(kUnits.size())));
        s.user = user;
        // Mostly short sessions, some a day or more on line (excessive users).
        s.onSecs = m_rng.bounded(100) < 90 ? qint64(m_rng.bounded(8 * 3600))
                                           : qint64(m_rng.bounded(3 * 86400));
        s.idle = int(m_rng.bounded(900));
        const bool digital = bonded || m_rng.bounded(100) < 15;
        const char* speed = bonded ? "64000" : speeds[m_rng.bounded(8)];
        s.xmit = QString::fromLatin1(speed);
        s.recv = bonded ? s.xmit : QString::fromLatin1(speeds[m_rng.bounded(8)]);
        s.mtu = m_rng.bounded(4) == 0 ? QStringLiteral("1524") : QStringLiteral("1500");
        s.modem = digital
                      ? QStringLiteral("[0:0]")
                      : QStringLiteral("[%1:%2]").arg(m_rng.bounded(1, 10)).arg(m_rng.bounded(48));
        const int n = ++m_counter;
        s.ip = m_rng.bounded(100) < 3 ? QStringLiteral("000.000.000.000")
                                      : QStringLiteral("10.%1.%2.%3")
                                            .arg(s.unit * 16 + (n >> 16) % 16)
                                            .arg((n >> 8) & 255)
                                            .arg(n & 255);
        s.service = services[m_rng.bounded(10)];
        s.session = 100000 + n;
        s.callRef = 7000000 + n * 3;
        s.inOctets = qint64(m_rng.bounded(50000000));
        s.outOctets = qint64(m_rng.bounded(400000000));
        return s;
    }

    QRandomGenerator m_rng;
    int m_counter = 0;
};

// Counts every event the application delivers, so that a pass of the event loop that
// delivers none can be told apart.
class EventCounter : public QObject {
public:
    qint64 count = 0;

protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++count;
        return false;
    }
};

EventCounter* g_events = nullptr;

// Runs the event loop until a pass delivers nothing; milliseconds taken.
double drain() {
    QElapsedTimer t;
    t.start();
    for (int pass = 0; pass < 100000; ++pass) {
        const qint64 before = g_events->count;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (g_events->count == before)
            break;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// One application of the document to the window, in milliseconds from the rebuild's start.
struct Apply {
    double counted = -1; // the first count of shown rows (list made, model changed)
    double status = -1;  // the main status text (model caught up, columns sized)
    double handled = -1; // the rebuild signal's handlers done (units pane)
    double busy = 0;     // the rebuild returned
    double idle = 0;     // the event loop idle again, after the rebuild
    // What the list model told the window, and when its first and last word came.
    int resets = 0, removes = 0, inserts = 0, moves = 0, changes = 0;
    double modelFirst = -1, modelLast = -1;
};

Apply apply(CQuorviaView* view) {
    Apply a;
    QElapsedTimer t;
    const auto ms = [&t] { return double(t.nsecsElapsed()) / 1e6; };
    QList<QMetaObject::Connection> marks;
    marks << QObject::connect(view, &CQuorviaView::shownCountChanged, view, [&] {
        if (a.counted < 0)
            a.counted = ms();
    });
    marks << QObject::connect(view, &CQuorviaView::mainStatus, view, [&] { a.status = ms(); });
    // Connected after the frame's own handler, so it runs after the units pane's update.
    marks << QObject::connect(view, &CQuorviaView::rebuilt, view, [&] { a.handled = ms(); });
    const QAbstractItemModel* model = view->sessionModel();
    const auto said = [&](int* count) {
        return [&a, &ms, count] {
            ++*count;
            a.modelLast = ms();
            if (a.modelFirst < 0)
                a.modelFirst = a.modelLast;
        };
    };
    marks << QObject::connect(model, &QAbstractItemModel::modelReset, view, said(&a.resets));
    marks << QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, said(&a.removes));
    marks << QObject::connect(model, &QAbstractItemModel::rowsInserted, view, said(&a.inserts));
    marks << QObject::connect(model, &QAbstractItemModel::rowsMoved, view, said(&a.moves));
    marks << QObject::connect(model, &QAbstractItemModel::dataChanged, view, said(&a.changes));
    t.start();
    view->OnRedraw();
    a.busy = ms();
    a.idle = drain();
    for (const auto& c : marks)
        QObject::disconnect(c);
    return a;
}

struct Stats {
    double median, worst;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {0, 0};
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.back()};
}

void printCase(const char* name, const std::vector<Apply>& runs) {
    std::vector<double> busy, idle, total, counted, status, handled;
    for (const Apply& a : runs) {
        busy.push_back(a.busy);
        idle.push_back(a.idle);
        total.push_back(a.busy + a.idle);
        counted.push_back(a.counted);
        status.push_back(a.status);
        handled.push_back(a.handled);
    }
    const Stats b = stats(busy), i = stats(idle), t = stats(total), c = stats(counted),
                s = stats(status), h = stats(handled);
    std::printf("%-30s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f   %3zu  %s\n", name, b.median, b.worst,
                i.median, i.worst, t.median, t.worst, runs.size(),
                b.median < 100 ? "under 100 ms" : "OVER 100 ms");
    std::vector<double> first, last;
    for (const Apply& a : runs) {
        first.push_back(a.modelFirst);
        last.push_back(a.modelLast);
    }
    const Apply& r = runs.back();
    std::printf("  medians from the start: model's first word %.1f, last %.1f, first count %.1f, "
                "status %.1f, panes %.1f\n",
                stats(first).median, stats(last).median, c.median, s.median, h.median);
    std::printf("  the model said (last run): %d resets, %d removals, %d insertions, %d moves, "
                "%d rows changed\n",
                r.resets, r.removes, r.inserts, r.moves, r.changes);
}

bool writeGroupsFile() {
    QByteArray text = "[ZivavUzoz]\r\n[Group]\r\nGroupname=" + kGroup.toUtf8() + "\r\n";
    for (const Unit& u : kUnits)
        text += "Alias=" + u.alias.toUtf8() + "\r\nHost=" + u.host.toUtf8() +
                "\r\nCommunity=public\r\nPortmaster=\r\n";
    text += "\r\n[EndZivavUzoz]\r\n\r\n[DropDown]\r\n";
    QFile f(ConfigFilePath());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A new window of the frame, set up as a window showing the group (before its first run).
CChildFrame* groupWindow(CMainFrame& frame) {
    CChildFrame* child = frame.NewSession();
    child->showMaximized();
    CQuorviaView* view = child->view();
    CQuorviaDoc& doc = view->doc();
    doc.ReadMulti();
    doc.m_bMulti = 1;
    doc.m_strGroupName = kGroup;
    doc.m_strTitle = kGroup;
    doc.m_nInitColumns = 1;
    for (const Unit& u : kUnits) {
        doc.m_polled << CPolledUnit{
            u.alias, u.host, u.host, QStringLiteral("public"), QString(), CSnmpCredentials()};
    }
    view->setTitle(kGroup);
    child->setUnitsPaneWanted(true);
    drain();
    return child;
}

double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int rows = 20000, repetitions = 9;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--repetitions"))
            repetitions = std::max(1, args.at(i + 1).toInt());
    }

    // Settings and groups file of its own; no message box may wait for an answer.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "bench: no temporary directory\n");
        return 1;
    }
    CAppPaths::setSettingsFile(home.path() + "/settings.ini");
    CAppPaths::setHome(home.path());
    Store(Setting::ShowUnitsPane, 1);
    if (!writeGroupsFile()) {
        std::fprintf(stderr, "bench: cannot write the groups file\n");
        return 1;
    }
    QStringList messages;
    CMessageBox::setHandler([&messages](const QString& text, int, int) {
        messages << text;
        return int(CMessageBox::IdOk);
    });
    EventCounter events;
    g_events = &events;
    app.installEventFilter(&events);

    CMainFrame frame;
    frame.resize(1280, 900);
    frame.InitialShowWindow();
    drain();

    Population pop(20261216u);
    pop.make(rows);
    std::vector<Apply> first, changed, unchanged;
    // The whole run costs many rebuilds: a few repetitions of it are enough.
    const int runRepetitions = std::min(repetitions, 3);
    std::vector<double> runTotal, runWorst;
    std::vector<std::vector<Apply>> runSteps(kUnits.size() + 1);
    std::vector<int> runRows(kUnits.size() + 1);
    int listRows = 0, shown = 0;
    QString status;
    for (int r = 0; r < repetitions; ++r) {
        CChildFrame* child = groupWindow(frame);
        CQuorviaView* view = child->view();
        pop.fill(view->doc());
        first.push_back(apply(view));
        // The operator works in the middle of the list: a few rows selected, one current.
        if (view->model()->rowCount() > 600) {
            view->selectRow(500);
            view->scrollTo(view->model()->index(480, 0), QAbstractItemView::PositionAtTop);
        }
        drain();
        pop.advance();
        pop.fill(view->doc());
        changed.push_back(apply(view));
        unchanged.push_back(apply(view));
        // A whole group run as the window lives it: the run empties the table, and each
        // unit read is followed by a rebuild of the list as it stands; the last unit's is
        // followed by the one that ends the run.
        if (r < runRepetitions) {
            pop.advance();
            double total = 0, worst = 0;
            for (int u = 1; u <= int(kUnits.size()) + 1; ++u) {
                pop.fill(view->doc(), std::min(u, int(kUnits.size())));
                const Apply a = apply(view);
                total += a.busy;
                worst = std::max(worst, a.busy);
                runSteps[size_t(u - 1)].push_back(a);
                runRows[size_t(u - 1)] = view->list().rowCount();
            }
            runTotal.push_back(total);
            runWorst.push_back(worst);
        }
        listRows = view->list().rowCount();
        shown = view->model()->rowCount();
        status = child->pane(0)->text();
        child->close();
        drain();
    }

    // A figure of a window that showed nothing would mean nothing.
    const QString expected = QStringLiteral("Total User Sessions: %1").arg(rows);
    if (listRows <= 0 || shown != listRows || !status.endsWith(expected)) {
        std::fprintf(stderr,
                     "bench: the window did not show the group: %d rows, %d shown, \"%s\"\n",
                     listRows, shown, qPrintable(status));
        return 1;
    }
    std::printf("Session window, group of %zu units, %d table rows (%d list rows after multiple "
                "logins are folded, %d shown); %d repetitions; milliseconds.\n",
                kUnits.size(), rows, listRows, shown, repetitions);
    std::printf("Status line: %s\n", qPrintable(status));
    // The machine may be shared: its load tells how far to trust the worst cases.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("Load average: %s", load.readLine().constData());
    std::printf("%-30s %8s %8s %8s %8s %8s %8s  %4s\n", "refresh", "busy med", "busy max",
                "idle med", "idle max", "both med", "both max", "reps");
    printCase("first (empty list)", first);
    printCase("second (rows changed)", changed);
    printCase("again (nothing changed)", unchanged);
    const Stats total = stats(runTotal), worst = stats(runWorst);
    std::printf("%-30s %8.1f %8.1f   (busy over all %zu rebuilds; the longest one: median %.1f, "
                "max %.1f; %zu reps)\n",
                "whole group run, per unit", total.median, total.worst, kUnits.size() + 1,
                worst.median, worst.worst, runTotal.size());
    for (size_t u = 0; u < runSteps.size(); ++u) {
        std::vector<double> busy;
        for (const Apply& a : runSteps[u])
            busy.push_back(a.busy);
        if (busy.empty())
            continue;
        const Apply& last = runSteps[u].back();
        std::printf("  %-28s %8.1f %8.1f   %5d rows; the model said %d resets, %d removals, %d "
                    "insertions, %d rows changed\n",
                    qPrintable(u < kUnits.size() ? QStringLiteral("after unit %1").arg(u + 1)
                                                 : QStringLiteral("run ended")),
                    stats(busy).median, stats(busy).worst, runRows[u], last.resets, last.removes,
                    last.inserts, last.changes);
    }

    // Parts of the rebuild that can be timed from outside the window, on a window of its
    // own: the list made from the table alone (sorted, logins marked), the units pane
    // alone, and the columns sized to their contents.
    {
        CChildFrame* child = groupWindow(frame);
        CQuorviaView* view = child->view();
        pop.fill(view->doc());
        apply(view);
        const CListSettings settings = HostParams().get().list;
        CQuorviaDoc copy;
        static_cast<CSessionTable&>(copy) = view->doc();
        copy.m_bMulti = 1;
        CListSettings plain = settings;
        plain.autoSort = 0;
        plain.showLogins = 0;
        std::vector<double> listFirst, listAgain, made, sorted, logins, panes, sizing;
        for (int r = 0; r < repetitions; ++r) {
            CSessionView fresh;
            fresh.list.InitColumns(); // as a new window's list starts
            copy.m_nInitColumns = 1;
            listFirst.push_back(msOf([&] { fresh.Rebuild(copy, settings); }));
            listAgain.push_back(msOf([&] { fresh.Rebuild(copy, settings); }));
            // The same rebuild phase by phase: the rows made, sorted, logins marked.
            made.push_back(msOf([&] { fresh.Rebuild(copy, plain); }));
            CSessionList list = fresh.list;
            sorted.push_back(
                msOf([&] { list.AutoSort(settings.columnSort - 1, settings.sortAscDesc != 0); }));
            logins.push_back(msOf([&] { CLoginAnalysis::FindDualLogins(list, settings); }));
            QList<QPair<QString, QString>> units;
            const QList<CUnitPoll> polls = view->unitPolls(&units);
            panes.push_back(msOf([&] { child->unitsPane()->Update(polls, units); }));
            sizing.push_back(msOf([&] {
                for (int c = 0; c < view->model()->columnCount(); ++c)
                    view->resizeColumnToContents(c);
            }));
        }
        child->close();
        drain();

        // The list model following the list on its own, then with the window's filter in
        // between, then with a table shown over them: what each layer adds to the model's
        // row-by-row changes.
        Population other(20261216u);
        other.make(rows);
        CQuorviaDoc table;
        table.m_bMulti = 1;
        CSessionView maker;
        maker.list.InitColumns();
        other.fill(table);
        table.m_nInitColumns = 1;
        maker.Rebuild(table, settings);
        const CSessionList before = maker.list;
        other.advance();
        other.fill(table);
        maker.Rebuild(table, settings);
        const CSessionList after = maker.list;
        // The same rows with the last unit not read yet, as a group run has them before.
        other.fill(table, int(kUnits.size()) - 1);
        maker.Rebuild(table, settings);
        const CSessionList short1 = maker.list;
        // The last line: the model reset in one go instead of followed row by row.
        const char* const layers[] = {"model alone", "model, filter", "model, filter, table",
                                      "reset instead, with both"};
        std::vector<double> layerTimes[4][4];
        for (int layer = 0; layer < 4; ++layer) {
            for (int r = 0; r < repetitions; ++r) {
                CSessionList list;
                CSessionModel model(&list);
                CSessionFilterModel filter(&list);
                QTableView table;
                if (layer >= 1)
                    filter.setSourceModel(&model);
                const auto follow = [&] {
                    if (layer < 3) {
                        model.sync();
                    } else {
                        model.beginRebuild();
                        model.endRebuild();
                    }
                };
                if (layer >= 2) {
                    table.setModel(&filter);
                    table.resize(1200, 700);
                    table.show();
                    drain();
                }
                list = before;
                layerTimes[layer][0].push_back(msOf(follow));
                list = after;
                layerTimes[layer][1].push_back(msOf(follow));
                layerTimes[layer][2].push_back(msOf(follow));
                list = short1;
                follow();
                list = after;
                layerTimes[layer][3].push_back(msOf(follow));
                drain();
            }
        }
        std::printf("%-30s %8s %8s %8s %8s   (medians)\n", "list model follows the list", "first",
                    "changed", "again", "unit in");
        for (int layer = 0; layer < 4; ++layer)
            std::printf("%-30s %8.1f %8.1f %8.1f %8.1f\n", layers[layer],
                        stats(layerTimes[layer][0]).median, stats(layerTimes[layer][1]).median,
                        stats(layerTimes[layer][2]).median, stats(layerTimes[layer][3]).median);

        std::printf("%-30s %8s %8s\n", "part", "med", "max");
        const auto line = [](const char* name, const std::vector<double>& v) {
            const Stats s = stats(v);
            std::printf("%-30s %8.1f %8.1f\n", name, s.median, s.worst);
        };
        line("list from table (new list)", listFirst);
        line("list from table (again)", listAgain);
        line("  of which rows made", made);
        line("  of which sorted", sorted);
        line("  of which logins marked", logins);
        line("units pane", panes);
        line("columns sized to contents", sizing);
    }
    for (const QString& m : std::as_const(messages))
        std::printf("message box: %s\n", qPrintable(m));
    return 0;
}
