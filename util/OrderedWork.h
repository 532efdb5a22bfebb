#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace zv {

// How much of a stream may be in hand at once: items taken and not yet
// handed on (the one being handed on counted), and their weight (bytes,
// say). The weight may go past the
// budget by the one item taken last; the first item in hand is always taken,
// so no item is too heavy to pass.
struct WorkWindow {
    std::size_t items = 1;
    std::size_t weight = 0;
};

// Works through a stream on several threads and hands the results on in the
// stream's order, with never more than the window in hand: a stream longer
// than memory passes through. The calling thread takes the items from
// `next` (an std::optional<Item>, empty at the end), `workers` threads run
// `work` on them, and the thread that finishes the oldest result hands it and
// those ready behind it to `deliver(Result, bool more)`, one thread at a time;
// `more` says whether another result is ready right behind it. `deliver`
// returns false to stop the stream: nothing more is taken, and what is in
// hand is let go. Neither `work` nor `deliver` may throw; when `next` or
// `weight` throws (a read that fails, memory), or a thread cannot be
// started, the stream stops as if a delivery had failed, the workers are
// waited for, and the exception goes on to the caller. Returns whether
// every item was delivered.
template <typename Item, typename Next, typename Work, typename Weight, typename Deliver>
bool runInOrder(unsigned workers, WorkWindow window, Next&& next, Work&& work, Weight&& weight,
                Deliver&& deliver);

namespace detail {

template <typename Item, typename Result>
class OrderedStream {
public:
    explicit OrderedStream(WorkWindow window) : window_(window) {}

    // The calling thread's part: waits for room, then takes an item.
    // False once the stream has ended or was stopped.
    template <typename Next, typename Weight>
    bool take(Next& next, Weight& weight) {
        {
            std::unique_lock lock(mutex_);
            if (!hasRoom())
                roomFreed_.wait(lock, [&] { return stopped_ || halfFree(); });
            if (stopped_)
                return endStream();
        }
        std::optional<Item> item = next();  // may wait for input: outside the lock
        std::unique_lock lock(mutex_);
        if (!item || stopped_)
            return endStream();
        const std::size_t itemWeight = weight(*item);
        inHandWeight_ += itemWeight;
        slots_.push_back(Slot{std::move(item), std::nullopt, itemWeight});
        itemAdded_.notify_one();
        return true;
    }

    // A worker's part, until the stream has ended and nothing is left to work on.
    template <typename Work, typename Deliver>
    void workOn(Work& work, Deliver& deliver) {
        std::unique_lock lock(mutex_);
        for (;;) {
            itemAdded_.wait(lock, [&] { return stopped_ || ended_ || unstarted() > 0; });
            if (stopped_ || unstarted() == 0)
                return;
            const std::size_t sequence = started_++;
            Item item = std::move(*slotAt(sequence).item);
            slotAt(sequence).item.reset();
            lock.unlock();
            Result result = work(std::move(item));
            lock.lock();
            if (stopped_)
                return;
            slotAt(sequence).result = std::move(result);
            deliverReady(lock, deliver);
        }
    }

    bool stopped() const { return stopped_; }

    // Ends the stream from the calling thread: what is in hand is let go.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        roomFreed_.notify_all();
        itemAdded_.notify_all();
    }

private:
    struct Slot {
        std::optional<Item> item;
        std::optional<Result> result;
        std::size_t weight;
    };

    // A result being delivered is still in hand: its room is freed once it
    // has gone.
    std::size_t inHand() const { return slots_.size() + (handingOn_ ? 1 : 0); }
    bool hasRoom() const {
        return inHand() == 0 || (inHand() < window_.items && inHandWeight_ < window_.weight);
    }
    // A full window is taken up again only once half of it is free, so that
    // the taking thread, which shares the processors with the workers, wakes
    // once for many items instead of once an item.
    bool halfFree() const {
        return inHand() == 0 ||
               (2 * inHand() <= window_.items && 2 * inHandWeight_ <= window_.weight);
    }
    std::size_t unstarted() const { return delivered_ + slots_.size() - started_; }
    Slot& slotAt(std::size_t sequence) { return slots_[sequence - delivered_]; }

    // With the lock held.
    bool endStream() {
        ended_ = true;
        itemAdded_.notify_all();
        return false;
    }

    // Hands on the oldest results that are ready, unless another thread is
    // at it already: it will hand on this one too.
    template <typename Deliver>
    void deliverReady(std::unique_lock<std::mutex>& lock, Deliver& deliver) {
        if (delivering_)
            return;
        delivering_ = true;
        while (!stopped_ && !slots_.empty() && slots_.front().result) {
            Result result = std::move(*slots_.front().result);
            const std::size_t weight = slots_.front().weight;
            slots_.pop_front();
            ++delivered_;
            const bool more = !slots_.empty() && slots_.front().result.has_value();
            handingOn_ = true;
            lock.unlock();
            const bool goOn = deliver(std::move(result), more);
            lock.lock();
            handingOn_ = false;
            inHandWeight_ -= weight;
            if (halfFree())
                roomFreed_.notify_one();
            if (!goOn) {
                stopped_ = true;
                roomFreed_.notify_all();
                itemAdded_.notify_all();
            }
        }
        delivering_ = false;
    }

    WorkWindow window_;
    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::condition_variable itemAdded_;
    std::deque<Slot> slots_;     // from the oldest not yet delivered on
    std::size_t delivered_ = 0;  // the sequence number of slots_.front()
    std::size_t started_ = 0;    // items handed to a worker so far
    std::size_t inHandWeight_ = 0;
    bool ended_ = false;
    bool stopped_ = false;
    bool delivering_ = false;  // a thread is handing results on
    bool handingOn_ = false;   // and has one out of the slots in its hands
};

}  // namespace detail

template <typename Item, typename Next, typename Work, typename Weight, typename Deliver>
bool runInOrder(unsigned workers, WorkWindow window, Next&& next, Work&& work, Weight&& weight,
                Deliver&& deliver) {
    using Result = decltype(work(std::declval<Item>()));
    detail::OrderedStream<Item, Result> stream(window);
    std::vector<std::thread> threads;
    const auto joinAll = [&threads] {
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        for (unsigned w = 0; w < std::max(1u, workers); ++w)
            threads.emplace_back([&] { stream.workOn(work, deliver); });
        while (stream.take(next, weight)) {
        }
    } catch (...) {
        // A thread still joinable when its object goes would end the process.
        stream.stop();
        joinAll();
        throw;
    }
    joinAll();
    return !stream.stopped();
}

}  // namespace zv
