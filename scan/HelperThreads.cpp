#include "scan/HelperThreads.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>

namespace banksift {

namespace {

struct StartState {
    std::mutex mutex;
    ThreadStart replaced; // guarded by mutex
};

// Never destroyed: a thread left to end alone may start helpers while the process exits.
StartState& State() {
    static auto* const state = new StartState;
    return *state;
}

} // namespace

std::thread StartThread(std::function<void()> work) {
    StartState& state = State();
    const std::lock_guard lock(state.mutex);
    return state.replaced ? state.replaced(std::move(work)) : std::thread(std::move(work));
}

ThreadStart ReplaceThreadStart(ThreadStart start) {
    StartState& state = State();
    const std::lock_guard lock(state.mutex);
    std::swap(start, state.replaced);
    return start;
}

int HelperThreads::start(int count, std::function<void(int)> work) noexcept {
    join();
    try {
        // Room made first: between two starts nothing is left that could throw.
        threads_.reserve(static_cast<std::size_t>(std::max(count, 0)));
        work_ = std::move(work);
        for (int i = 0; i < count; ++i) {
            std::function<void()> task = [this, i] { work_(i); };
            threads_.push_back(start_ ? start_(std::move(task)) : StartThread(std::move(task)));
        }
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
