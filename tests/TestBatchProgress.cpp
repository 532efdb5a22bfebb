// The progress line of a batch on a terminal, on a clock the test moves.
#include "cli/Progress.h"

#include <QTest>

using namespace zv::cli;
using namespace Qt::StringLiterals;

class TestBatchProgress : public QObject {
    Q_OBJECT

private slots:
    // Rows for progressLine. The bar is 30 cells, filled as done × 30 / total rounded down, so 10
    // of 40 gives 7 '#' and 23 spaces. The rate and the time left appear only once something is
    // done and time has passed.
    void progressLine_showsTheRateAndTheTimeLeft_data() {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("line");
        const QString empty(30, u' ');
        QTest::newRow("none done yet") << 0 << 40 << 2.0 << u"["_s + empty + u"] 0/40"_s;
        // The 30 spaces go in after the opening bracket. One done at zero seconds shows no rate,
        // which would otherwise be a division by zero.
        QTest::newRow("no time gone yet") << 1 << 40 << 0.0 << u"[] 1/40"_s.insert(1, empty);
        QTest::newRow("a quarter in 5 s")
            << 10 << 40 << 5.0
            << u"[#######"_s + QString(23, u' ') + u"] 10/40  2.0 篇/秒  剩余约 15 秒"_s;
        // 700 left at 30 a second is 23.3 s, shown as 24.
        QTest::newRow("fast, the time left rounded up")
            << 300 << 1000 << 10.0
            << u"[#########"_s + QString(21, u' ') + u"] 300/1000  30 篇/秒  剩余约 24 秒"_s;
        // 99 left at 1/3 a second is 297 s, shown as 4 min 57 s.
        QTest::newRow("minutes left")
            << 1 << 100 << 3.0 << u"["_s + empty + u"] 1/100  0.3 篇/秒  剩余约 4 分 57 秒"_s;
        // 999 left at 0.1 a second is 9990 s, which is 2 h 46 min 30 s; the seconds are dropped.
        QTest::newRow("hours left")
            << 1 << 1000 << 10.0 << u"["_s + empty + u"] 1/1000  0.1 篇/秒  剩余约 2 小时 46 分"_s;
        QTest::newRow("all done: the time taken")
            << 40 << 40 << 20.0 << u"["_s + QString(30, u'#') + u"] 40/40  2.0 篇/秒  用时 20 秒"_s;
    }
    void progressLine_showsTheRateAndTheTimeLeft() {
        QFETCH(int, done);
        QFETCH(int, total);
        QFETCH(double, seconds);
        QFETCH(QString, line);
        QCOMPARE(progressLine(std::size_t(done), std::size_t(total), Seconds(seconds)), line);
    }

    // The meter reads its clock: a line at most every tenth of a second,
    // the rate from the batch's start, and the last line whatever the time.
    void progressMeter_drawsAtMostTenTimesASecond_andAlwaysTheLast() {
        using namespace std::chrono_literals;
        // The lambda reads now by reference, so each += is the time the meter sees next. A rate of
        // 1.0 after one second shows the start is the clock at construction.
        std::chrono::steady_clock::time_point now{};
        ProgressMeter meter([&now] { return now; });
        now += 1s;
        // section keeps the last two double-space fields, the rate and the time left. value_or
        // turns a skipped line into an empty string, so the compare fails instead of throwing.
        QCOMPARE(meter.update(1, 4).value_or(QString()).section(u"  "_s, -2),
                 u"1.0 篇/秒  剩余约 3 秒"_s);
        now += 50ms;
        QVERIFY(!meter.update(2, 4));
        now += 50ms;
        // 100 ms after the last line it draws again: 3 done in 1.1 s is 2.7 a second.
        QVERIFY(meter.update(3, 4).value_or(QString()).contains(u" 3/4  2.7 篇/秒"_s));
        now += 1ms;
        // Only 1 ms later, but 4 of 4 is the last line and is drawn anyway; 1.101 s shows as 1 s.
        QVERIFY(meter.update(4, 4).value_or(QString()).endsWith(u"用时 1 秒"_s));
    }
};

QTEST_GUILESS_MAIN(TestBatchProgress)
#include "TestBatchProgress.moc"
