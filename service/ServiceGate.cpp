/*
 * RewriteGate counts admitted requests atomically and running ones under a mutex. enter() refuses
 * at once when admission is full; otherwise it blocks until a running place frees. The Pass it
 * returns gives both places back when destroyed. ConnectionThreads is a fixed pool fed through a
 * bounded deque: enqueue blocks while the deque is full, and shutdown lets the workers drain it
 * before joining them.
 */
#include "service/ServiceGate.h"

namespace zv::service {

RewriteGate::RewriteGate(unsigned running, unsigned waiting)
    : maxRunning_(running), maxAdmitted_(running + waiting) {}

RewriteGate::Pass::~Pass() {
    if (gate_)
        gate_->leave();
}

RewriteGate::Pass RewriteGate::enter() {
    // The place is reserved before the check, so concurrent entrants cannot overshoot. With 4
    // running and 2 waiting, a seventh entrant sees 6 and undoes its increment.
    if (admitted_.fetch_add(1) >= maxAdmitted_) {
        admitted_.fetch_sub(1);
        return Pass(nullptr);
    }
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return running_ < maxRunning_; });
    ++running_;
    return Pass(this);
}

void RewriteGate::leave() {
    {
        const std::lock_guard lock(mutex_);
        --running_;
    }
    admitted_.fetch_sub(1);
    // Exactly one running place was freed, so one waiter is woken.
    freed_.notify_one();
}

ConnectionThreads::ConnectionThreads(unsigned threads, unsigned waiting) : maxWaiting_(waiting) {
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> connection) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < maxWaiting_ || stopping_; });
    waiting_.push_back(std::move(connection));
    changed_.notify_all();
}

void ConnectionThreads::shutdown() {
    {
        const std::lock_guard lock(mutex_);
        // Makes a second call, such as the destructor's after an explicit shutdown, return at
        // once.
        if (stopping_ && threads_.empty())
            return;
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

void ConnectionThreads::serve() {
    for (;;) {
        std::function<void()> connection;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
            // A worker exits only when stopping and the deque is empty, so every queued connection
            // is served before the join returns.
            if (waiting_.empty())
                return;
            connection = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Wakes an enqueue that is blocked on a full deque.
        changed_.notify_all();
        // Runs outside the lock, so the other workers and enqueue go on meanwhile.
        connection();
    }
}

}  // namespace zv::service
