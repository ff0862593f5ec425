#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace banksift {

// Starts a thread running work; throws std::system_error or std::bad_alloc when refused.
using ThreadStart = std::function<std::thread(std::function<void()> work)>;

// Starts a thread running work, as std::thread does unless a test has put a start of its own in
// place; throws std::system_error or std::bad_alloc when refused.
std::thread StartThread(std::function<void()> work);

// Puts start in the place of std::thread for every later StartThread (empty: std::thread again)
// and hands back the one it replaced: a test stands for a system that refuses threads or memory.
ThreadStart ReplaceThreadStart(ThreadStart start);

// Threads that help the calling one through a pass, each joined by its owner on every way out.
class HelperThreads {
public:
    // start empty: StartThread.
    explicit HelperThreads(ThreadStart start = {}) : start_(std::move(start)) {}
    ~HelperThreads() { join(); }

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Starts up to count threads, the i-th running work(i), with i from 0; fewer when the system
    // refuses a thread or the memory for one, since the calling thread does what they leave.
    // Returns how many started; work is kept until they are joined.
    int start(int count, std::function<void(int)> work) noexcept;

    // Joins every thread started.
    void join() noexcept;

private:
    ThreadStart start_;
    std::function<void(int)> work_;
    std::vector<std::thread> threads_;
};

} // namespace banksift
