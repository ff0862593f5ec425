/*
 * Lets the first failure or refused progress call end the pass: both are settled under one mutex,
 * and later ones find the flag set and change nothing.
 */
#include "scan/PassControl.h"

namespace banksift {

bool PassControl::finish(std::int64_t size) {
    const std::lock_guard lock(mutex_);
    if (stopped())
        return false;
    done_ += size;
    if (progress_ && !progress_(done_, total_)) {
        cancelled_ = true;
        stop_.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void PassControl::fail(std::exception_ptr error) noexcept {
    const std::lock_guard lock(mutex_);
    if (stopped())
        return;
    error_ = std::move(error);
    stop_.store(true, std::memory_order_relaxed);
}

bool PassControl::completed() const {
    // Needs no lock once the workers are joined.
    if (error_)
        std::rethrow_exception(error_);
    return !cancelled_;
}

} // namespace banksift
