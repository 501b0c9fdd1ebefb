// The coordinator of a run's units: merges in file order whatever order the units end in,
// holds each unit's texts until its turn, and honours a stop and a kill. The units are fakes
// that end when the test lets them, so every order is forced rather than hoped for.
#include "run/UnitCoordinator.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {
// Units that report when they begin, wait to be released, ask once more for a stop and report
// when they end.
struct FakeUnits {
    std::mutex lock;
    std::condition_variable changed;
    std::set<int> released, started, polled;
    QStringList log; // texts the owner heard and merges, in order
    QList<int> merged;
    QList<bool> mergedStopped;
    QList<bool> sawCancel; // per unit, once it ended
    QList<int> stopsTaken; // per unit: stops it took, asking twice
    int running = 0, maxRunning = 0;
    std::atomic<bool> kill{false}, stopPress{false};

    explicit FakeUnits(int count) {
        for (int i = 0; i < count; ++i) {
            sawCancel << false;
            stopsTaken << 0;
        }
    }

    CUnitCoordinator::Hooks hooks() {
        CUnitCoordinator::Hooks h;
        h.killed = [this] { return kill.load(); };
        h.takeStopPress = [this] { return stopPress.exchange(false); };
        h.say = [this](CCollectorSink::Event, const QString& text) {
            std::lock_guard l(lock);
            log << text;
        };
        h.polled = [this](int i) {
            std::lock_guard l(lock);
            polled.insert(i);
            changed.notify_all();
        };
        h.poll = [this](const CUnitJob& job, CCollectorSink* sink,
                        const std::atomic<bool>* cancel) {
            const int i = job.index;
            {
                std::lock_guard l(lock);
                started.insert(i);
                maxRunning = std::max(maxRunning, ++running);
                changed.notify_all();
            }
            sink->report(i, CCollectorSink::Event::Status, QStringLiteral("start %1").arg(i));
            {
                std::unique_lock l(lock);
                changed.wait(l, [&] { return released.count(i) != 0; });
            }
            const int stops = (sink->takeStop(i) ? 1 : 0) + (sink->takeStop(i) ? 1 : 0);
            sink->report(i, CCollectorSink::Event::Status, QStringLiteral("end %1").arg(i));
            CUnitOutcome o;
            o.address = QStringLiteral("10.0.0.%1").arg(i);
            o.stopped = stops > 0;
            std::lock_guard l(lock);
            --running;
            stopsTaken[i] = stops;
            sawCancel[i] = cancel->load();
            return o;
        };
        return h;
    }
    CUnitCoordinator::Merge merge() {
        return [this](int i, const CUnitJob& job, const CUnitOutcome& o, bool stopped) {
            std::lock_guard l(lock);
            merged << i;
            mergedStopped << stopped;
            log << QStringLiteral("merge %1 %2").arg(job.index).arg(o.address);
            return true;
        };
    }
    void release(int i) {
        std::lock_guard l(lock);
        released.insert(i);
        changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard l(lock);
        for (int i = 0; i < int(sawCancel.size()); ++i)
            released.insert(i);
        changed.notify_all();
    }
    void waitPolled(int i) {
        std::unique_lock l(lock);
        changed.wait(l, [&] { return polled.count(i) != 0; });
    }
    void waitStarted(const std::set<int>& units) {
        std::unique_lock l(lock);
        changed.wait(l, [&] {
            return std::includes(started.begin(), started.end(), units.begin(), units.end());
        });
    }
};

QList<CUnitJob> jobs(int count) {
    QList<CUnitJob> list;
    for (int i = 0; i < count; ++i) {
        CUnitJob job;
        job.alias = QStringLiteral("u%1").arg(i);
        list << job;
    }
    return list;
}
} // namespace

class TestUnitCoordinator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergesInFileOrder_data();
    void mergesInFileOrder();
    void stopKeepsUnitsUnderWay();
    void killEndsTheRun();
};

void TestUnitCoordinator::mergesInFileOrder_data() {
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("endOrder");
    QTest::newRow("all at once, last first") << 3 << 3 << QList<int>{2, 1, 0};
    QTest::newRow("two at once, each pair reversed") << 2 << 4 << QList<int>{1, 0, 3, 2};
    QTest::newRow("one at a time") << 1 << 3 << QList<int>{0, 1, 2};
    QTest::newRow("more slots than units") << 8 << 3 << QList<int>{1, 2, 0};
    QTest::newRow("no slot asked for runs one") << 0 << 2 << QList<int>{0, 1};
}

// Each unit's texts come whole, with its merge, in file order; no more than inFlight units
// run at once, and as many as that do.
void TestUnitCoordinator::mergesInFileOrder() {
    QFETCH(int, inFlight);
    QFETCH(int, count);
    QFETCH(QList<int>, endOrder);
    FakeUnits units(count);
    CUnitCoordinator run(jobs(count), units.hooks());
    QList<int> announced;
    bool result = false;
    std::thread runner(
        [&] { result = run.run(inFlight, [&](int i) { announced << i; }, units.merge(), {}); });
    // The first units all run before any ends.
    std::set<int> first;
    for (int i = 0; i < std::min(std::max(1, inFlight), count); ++i)
        first.insert(i);
    units.waitStarted(first);
    for (int i : endOrder) {
        units.release(i);
        units.waitPolled(i);
    }
    runner.join();

    QVERIFY(result);
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("start %1").arg(i) << QStringLiteral("end %1").arg(i)
                 << QStringLiteral("merge %1 10.0.0.%1").arg(i);
    QCOMPARE(units.log, expected);
    QCOMPARE(announced, QList<int>({0, 1, 2, 3}).mid(0, count));
    QCOMPARE(units.maxRunning, std::min(std::max(1, inFlight), count));
    QVERIFY(!units.mergedStopped.contains(true));
    QVERIFY(!run.stopping());
}

// A stop reaches each unit under way once and it keeps what it read; a unit that had ended
// is not marked; no unit starts after it.
void TestUnitCoordinator::stopKeepsUnitsUnderWay() {
    FakeUnits units(4);
    CUnitCoordinator run(jobs(4), units.hooks());
    bool result = false;
    std::thread runner([&] { result = run.run(3, {}, units.merge(), {}); });
    units.waitStarted({0, 1, 2});
    units.release(2);
    units.waitPolled(2);
    units.stopPress.store(true);
    run.wake();
    units.release(1);
    units.waitPolled(1);
    units.release(0);
    runner.join();

    QVERIFY(result);
    QVERIFY(run.stopping());
    QCOMPARE(units.merged, QList<int>({0, 1, 2}));
    QCOMPARE(units.mergedStopped, QList<bool>({true, true, false}));
    QCOMPARE(units.stopsTaken, QList<int>({1, 1, 0, 0}));
    QVERIFY(!run.started(3));
    QCOMPARE(units.started.count(3), size_t(0));
}

// A kill ends the run while the head unit still polls: nothing is merged after it, the units
// are cancelled and a unit that ends afterwards is not reported as polled.
void TestUnitCoordinator::killEndsTheRun() {
    FakeUnits units(3);
    bool result = true;
    {
        CUnitCoordinator run(jobs(3), units.hooks());
        std::thread runner([&] { result = run.run(2, {}, units.merge(), {}); });
        units.waitStarted({0, 1});
        units.release(1);
        units.waitPolled(1);
        units.kill.store(true);
        run.wake();
        // Ends without the head unit: the kill alone wakes it.
        runner.join();
        units.releaseAll();
    }
    QVERIFY(!result);
    QVERIFY(units.merged.isEmpty());
    QCOMPARE(units.polled, std::set<int>({1}));
    QVERIFY(units.sawCancel.at(0));
    QCOMPARE(units.started.count(2), size_t(0));
}

QTEST_GUILESS_MAIN(TestUnitCoordinator)
#include "tst_unitcoordinator.moc"
