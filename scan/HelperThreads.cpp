#include "scan/HelperThreads.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace banksift {

ThreadStart& DefaultThreadStart() {
    static ThreadStart start = [](std::function<void()> work) {
        return std::thread(std::move(work));
    };
    return start;
}

int HelperThreads::start(int count, std::function<void(int)> work) noexcept {
    join();
    try {
        // Room made first: between two starts nothing is left that could throw.
        threads_.reserve(static_cast<std::size_t>(std::max(count, 0)));
        work_ = std::move(work);
        const ThreadStart& start = start_ ? start_ : DefaultThreadStart();
        for (int i = 0; i < count; ++i)
            threads_.push_back(start([this, i] { work_(i); }));
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return static_cast<int>(threads_.size());
}

void HelperThreads::join() noexcept {
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

} // namespace banksift
