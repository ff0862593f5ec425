#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace banksift::test {

// Holds the calls that pass it until the test opens it, as a volume or a folder that stops
// answering holds the system's calls. It counts the calls and those waiting now.
class Gate {
public:
    ~Gate() { open(); }

    // Waits until the gate opens; a test that fails before it opens must end, so at most 60 s.
    void pass() {
        std::unique_lock lock(mutex_);
        ++calls_;
        ++waiting_;
        opened_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
        --waiting_;
    }

    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

    int calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    int waiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int calls_ = 0;
    int waiting_ = 0;
};

} // namespace banksift::test
