// Work on a stream on several threads, handed on in the stream's order with
// no more than a window of it in hand.
#include "util/OrderedWork.h"

#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace zv;

namespace {

// A stream of the numbers 0 .. count - 1 that keeps track of how many are in
// hand: taken and not yet delivered, and their weight.
class CountingStream {
public:
    CountingStream(std::size_t count, std::size_t weightEach = 1)
        : count_(count), weightEach_(weightEach) {}

    std::optional<std::size_t> next() {
        if (taken_ == count_)
            return std::nullopt;
        std::lock_guard lock(mutex_);
        ++inHand_;
        mostInHand_ = std::max(mostInHand_, inHand_);
        return taken_++;
    }
    std::size_t weight(std::size_t) const { return weightEach_; }
    bool deliver(std::size_t result) {
        std::lock_guard lock(mutex_);
        --inHand_;
        delivered_.push_back(result);
        return true;
    }

    std::size_t taken() const { return taken_; }
    std::size_t mostInHand() const { return mostInHand_; }
    const std::vector<std::size_t>& delivered() const { return delivered_; }

private:
    std::size_t count_;
    std::size_t weightEach_;
    std::size_t taken_ = 0;  // by the calling thread alone
    std::mutex mutex_;
    std::size_t inHand_ = 0;
    std::size_t mostInHand_ = 0;
    std::vector<std::size_t> delivered_;
};

std::vector<std::size_t> upTo(std::size_t count) {
    std::vector<std::size_t> numbers(count);
    for (std::size_t i = 0; i < count; ++i)
        numbers[i] = i;
    return numbers;
}

}  // namespace

class TestOrderedWork : public QObject {
    Q_OBJECT

private slots:
    // The first item of every group of four finishes last: its work waits
    // until the other three are done, so results are ready out of order.
    void results_comeInTheStreamsOrder_whateverOrderTheyAreReadyIn() {
        CountingStream stream(400);
        std::mutex mutex;
        std::condition_variable done;
        std::vector<int> finishedInGroup(100, 0);
        const bool whole = runInOrder<std::size_t>(
            4, WorkWindow{16, 1000}, [&] { return stream.next(); },
            [&](std::size_t item) {
                std::unique_lock lock(mutex);
                if (item % 4 == 0)
                    done.wait(lock, [&] { return finishedInGroup[item / 4] == 3; });
                else if (++finishedInGroup[item / 4] == 3)
                    done.notify_all();
                return item;
            },
            [&](std::size_t item) { return stream.weight(item); },
            [&](std::size_t result, bool) { return stream.deliver(result); });
        QVERIFY(whole);
        QCOMPARE(stream.delivered(), upTo(400));
    }

    void theWindow_boundsWhatIsInHand_data() {
        QTest::addColumn<unsigned>("workers");
        QTest::addColumn<std::size_t>("items");
        QTest::addColumn<std::size_t>("budget");
        QTest::addColumn<std::size_t>("weightEach");
        QTest::addColumn<std::size_t>("mostAllowed");
        QTest::newRow("items") << 4u << std::size_t(8) << std::size_t(1000) << std::size_t(1)
                               << std::size_t(8);
        QTest::newRow("weight") << 4u << std::size_t(100) << std::size_t(30) << std::size_t(10)
                                << std::size_t(3);
        QTest::newRow("one worker")
            << 1u << std::size_t(4) << std::size_t(1000) << std::size_t(1) << std::size_t(4);
        // Windows too small to be half free with anything in hand.
        QTest::newRow("one item") << 2u << std::size_t(1) << std::size_t(1000) << std::size_t(1)
                                  << std::size_t(1);
        QTest::newRow("heavier than half")
            << 2u << std::size_t(8) << std::size_t(15) << std::size_t(10) << std::size_t(2);
        // An item heavier than the whole budget still passes, alone.
        QTest::newRow("too heavy")
            << 3u << std::size_t(8) << std::size_t(5) << std::size_t(50) << std::size_t(1);
    }

    void theWindow_boundsWhatIsInHand() {
        QFETCH(unsigned, workers);
        QFETCH(std::size_t, items);
        QFETCH(std::size_t, budget);
        QFETCH(std::size_t, weightEach);
        QFETCH(std::size_t, mostAllowed);
        CountingStream stream(5000, weightEach);
        QVERIFY(runInOrder<std::size_t>(
            workers, WorkWindow{items, budget}, [&] { return stream.next(); },
            [](std::size_t item) { return item; },
            [&](std::size_t item) { return stream.weight(item); },
            [&](std::size_t result, bool) { return stream.deliver(result); }));
        QCOMPARE(stream.delivered(), upTo(5000));
        QVERIFY2(stream.mostInHand() <= mostAllowed,
                 QByteArray::number(qulonglong(stream.mostInHand())).constData());
    }

    void aDeliveryThatFails_stopsTheStream() {
        CountingStream stream(100000);
        std::vector<std::size_t> delivered;
        const bool whole = runInOrder<std::size_t>(
            2, WorkWindow{8, 1000}, [&] { return stream.next(); },
            [](std::size_t item) { return item; }, [](std::size_t) { return std::size_t(1); },
            [&](std::size_t result, bool) {
                delivered.push_back(result);
                return result < 10;
            });
        QVERIFY(!whole);
        QCOMPARE(delivered, upTo(11));
        QVERIFY(stream.taken() < 11 + 8 + 1);  // no more than a window past the failure
    }

    // A failure to take the next item (a read that fails, memory) reaches
    // the caller once the workers have stopped, rather than ending the
    // process with its threads still running.
    void aFailureToTakeTheNext_reachesTheCaller() {
        CountingStream stream(100000);
        std::vector<std::size_t> delivered;
        bool thrown = false;
        try {
            runInOrder<std::size_t>(
                2, WorkWindow{8, 1000},
                [&]() -> std::optional<std::size_t> {
                    if (stream.taken() == 50)
                        throw std::runtime_error("read failed");
                    return stream.next();
                },
                [](std::size_t item) { return item; }, [](std::size_t) { return std::size_t(1); },
                [&](std::size_t result, bool) {
                    delivered.push_back(result);
                    return true;
                });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(delivered.size() <= 50);
        for (std::size_t i = 0; i < delivered.size(); ++i)
            QCOMPARE(delivered[i], i);
    }

    void anEmptyStream_deliversNothing() {
        CountingStream stream(0);
        QVERIFY(runInOrder<std::size_t>(
            3, WorkWindow{4, 4}, [&] { return stream.next(); },
            [](std::size_t item) { return item; }, [](std::size_t) { return std::size_t(1); },
            [&](std::size_t result, bool) { return stream.deliver(result); }));
        QVERIFY(stream.delivered().empty());
    }

    // `more` says that another result is ready right behind: it is never
    // said of the last one.
    void theLastResult_isNeverFollowedByMore() {
        CountingStream stream(1000);
        bool lastSaidMore = true;
        QVERIFY(runInOrder<std::size_t>(
            3, WorkWindow{12, 1000}, [&] { return stream.next(); },
            [](std::size_t item) { return item; }, [](std::size_t) { return std::size_t(1); },
            [&](std::size_t result, bool more) {
                lastSaidMore = more;
                return stream.deliver(result);
            }));
        QVERIFY(!lastSaidMore);
    }
};

QTEST_GUILESS_MAIN(TestOrderedWork)
#include "TestOrderedWork.moc"
