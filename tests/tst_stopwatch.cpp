// The stopwatch that times a discovery run's listening window. Only its bookkeeping is
// checked here (reset, frozen after stop, never a negative remainder); how long a run takes
// is a matter for the benchmarks.
#include "stopwatch.h"

#include <QThread>
#include <QtTest>

class TestStopwatch : public QObject
{
    Q_OBJECT

private slots:
    void reset_gives_the_whole_window();
    void stop_freezes_the_reading();
    void running_reading_never_goes_back();
    void remainder_is_never_negative();
    void reset_after_a_run_starts_over();
};

void TestStopwatch::reset_gives_the_whole_window()
{
    Stopwatch stopwatch;
    stopwatch.reset();
    QCOMPARE(stopwatch.elapsed_seconds(), 0.0);
    QCOMPARE(stopwatch.remaining_ms(1000), qint64(1000));
}

void TestStopwatch::stop_freezes_the_reading()
{
    Stopwatch stopwatch;
    stopwatch.reset();
    stopwatch.start();
    stopwatch.stop();
    const double elapsed = stopwatch.elapsed_seconds();
    const qint64 remaining = stopwatch.remaining_ms(1000);
    QVERIFY(elapsed >= 0.0);
    QVERIFY(remaining <= 1000);
    // Whatever time passes now, a stopped watch reads the same.
    QThread::msleep(5);
    QCOMPARE(stopwatch.elapsed_seconds(), elapsed);
    QCOMPARE(stopwatch.remaining_ms(1000), remaining);
}

void TestStopwatch::running_reading_never_goes_back()
{
    Stopwatch stopwatch;
    stopwatch.reset();
    stopwatch.start();
    double previous = stopwatch.elapsed_seconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = stopwatch.elapsed_seconds();
        QVERIFY(now >= previous);
        previous = now;
    }
}

void TestStopwatch::remainder_is_never_negative()
{
    Stopwatch stopwatch;
    stopwatch.reset();
    stopwatch.start();
    QThread::msleep(2);
    QCOMPARE(stopwatch.remaining_ms(0), qint64(0));
    QCOMPARE(stopwatch.remaining_ms(1), qint64(0));
    stopwatch.stop();
    QCOMPARE(stopwatch.remaining_ms(1), qint64(0));
}

void TestStopwatch::reset_after_a_run_starts_over()
{
    Stopwatch stopwatch;
    stopwatch.reset();
    stopwatch.start();
    QThread::msleep(2);
    stopwatch.stop();
    QVERIFY(stopwatch.elapsed_seconds() > 0.0);
    stopwatch.reset();
    QCOMPARE(stopwatch.elapsed_seconds(), 0.0);
    QCOMPARE(stopwatch.remaining_ms(1000), qint64(1000));
}

QTEST_GUILESS_MAIN(TestStopwatch)
#include "tst_stopwatch.moc"
