#pragma once

#include "scan/HelperThreads.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

namespace banksift::test {

// While it lives, threads start as the system would until allowed have started; each start
// after that is refused, for want of a thread or of memory.
class RefusedStarts {
public:
    RefusedStarts(int allowed, bool outOfMemory) {
        saved_ = ReplaceThreadStart([this, allowed, outOfMemory](std::function<void()> work) {
            if (started_ == allowed) {
                ++refused_;
                if (outOfMemory)
                    throw std::bad_alloc();
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++started_;
            return std::thread(std::move(work));
        });
    }
    ~RefusedStarts() { ReplaceThreadStart(std::move(saved_)); }

    RefusedStarts(const RefusedStarts&) = delete;
    RefusedStarts& operator=(const RefusedStarts&) = delete;

    // How many starts were refused since the last call; from then on, allowed may start again.
    int takeRefused() {
        started_ = 0;
        return refused_.exchange(0);
    }

private:
    ThreadStart saved_;
    std::atomic<int> started_{0};
    std::atomic<int> refused_{0};
};

} // namespace banksift::test
