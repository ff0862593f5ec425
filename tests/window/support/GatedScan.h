#pragma once

#include "window/scanning/ScanRunner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace banksift::test {

// Stands in for the scan: each of its reads waits until the test lets it go, then reports its
// progress. It counts its calls, the reads waiting now, and the logs it closed (calls that
// returned).
class GatedScan {
public:
    explicit GatedScan(BankMap result = BankMap(2), int reads = 2)
        : result_(std::move(result)), reads_(reads) {}
    ~GatedScan() { open(); }
    GatedScan(const GatedScan&) = delete;
    GatedScan& operator=(const GatedScan&) = delete;

    // Refers to this object, which outlives every scan it serves.
    ScanFunction function() {
        return [this](std::string_view, std::string_view, const ScanProgress& progress) {
            return scan(progress);
        };
    }

    // Lets count more reads go.
    void allow(int count) {
        const std::lock_guard lock(mutex_);
        permits_ += count;
        changed_.notify_all();
    }
    // Lets every read go, now and from now on.
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

    int calls() const { return read(calls_); }
    int waiting() const { return read(waiting_); }
    int closed() const { return read(closed_); }

private:
    std::optional<BankMap> scan(const ScanProgress& progress) {
        std::unique_lock lock(mutex_);
        ++calls_;
        struct Closer {
            int& closed;
            ~Closer() { ++closed; }
        } const closer{closed_};
        for (int done = 1; done <= reads_; ++done) {
            ++waiting_;
            // A test that fails before it lets the reads go must end, not hang in the runner's
            // join.
            if (!changed_.wait_for(lock, std::chrono::seconds(60),
                                   [this] { return open_ || permits_ > 0; }))
                open_ = true;
            if (!open_)
                --permits_;
            --waiting_;
            lock.unlock();
            const bool goOn = progress(done, reads_);
            lock.lock();
            if (!goOn)
                return std::nullopt;
        }
        return result_;
    }

    int read(const int& value) const {
        const std::lock_guard lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int permits_ = 0;
    int calls_ = 0;
    int waiting_ = 0;
    int closed_ = 0;
    BankMap result_;
    int reads_;
};

} // namespace banksift::test
