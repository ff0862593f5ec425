#pragma once

#include "scan/BankScan.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

namespace banksift {

// What the workers of one pass over a log share to end it: the first failure wins and stops the
// rest, progress is told of finished bytes one call at a time, and a stop it asks for ends the
// pass as a cancel.
class PassControl {
public:
    // total is what progress is told the pass covers.
    PassControl(const ScanProgress& progress, std::int64_t total) noexcept
        : progress_(progress), total_(total) {}

    PassControl(const PassControl&) = delete;
    PassControl& operator=(const PassControl&) = delete;

    bool stopped() const noexcept { return stop_.load(std::memory_order_relaxed); }

    // Counts size more bytes finished and tells progress; false once the pass has stopped.
    bool finish(std::int64_t size);

    // The first failure or stop wins; what comes after it is dropped.
    void fail(std::exception_ptr error) noexcept;

    // After every worker has been joined: rethrows the first failure; false when progress stopped
    // the pass.
    bool completed() const;

private:
    const ScanProgress& progress_;
    const std::int64_t total_;
    std::atomic<bool> stop_{false};

    std::mutex mutex_; // guards what follows and serialises the calls of progress
    std::int64_t done_ = 0;
    bool cancelled_ = false;
    std::exception_ptr error_;
};

} // namespace banksift
