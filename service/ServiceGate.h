#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zv::service {

// How many rewrites run at once: one per core, a short queue behind them,
// and beyond that a refusal (503) rather than an ever longer wait.
class RewriteGate {
public:
    RewriteGate(unsigned running, unsigned waiting);

    // Holds a place while it lives; give it back by letting it go.
    class Pass {
    public:
        explicit Pass(RewriteGate* gate) : gate_(gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass();
        explicit operator bool() const { return gate_ != nullptr; }

    private:
        RewriteGate* gate_;
    };
    // A place among the running, after waiting in the queue when the cores
    // are taken; an empty pass when the queue is full too.
    Pass enter();
    unsigned admitted() const { return admitted_.load(); }

private:
    void leave();

    const unsigned maxRunning_;
    const unsigned maxAdmitted_;
    std::atomic<unsigned> admitted_{0};
    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned running_ = 0;
};

// The threads that serve connections: a fixed number, each serving one
// connection at a time, and a bounded list of connections waiting for one.
// When that is full too, accepting waits, and further clients wait in the
// system's backlog: memory stays bounded whatever the number of clients.
class ConnectionThreads {
public:
    ConnectionThreads(unsigned threads, unsigned waiting);
    ~ConnectionThreads();
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> connection);
    // Serves the connections waiting, then ends the threads.
    void shutdown();

private:
    void serve();

    const std::size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zv::service
