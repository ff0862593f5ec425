#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace banksift {

// What a BlockingCall's waiter and its thread share, whatever the call returns.
struct BlockingCallState {
    void beat();

    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t beats = 0;
    bool returned = false;
};

// Called by a running BlockingCall, on its own thread: it is still making progress (a listing
// that has read another entry), so a wait starts counting its quiet time again. Does nothing on
// any other thread.
void NoteBlockingCallProgress();

// The state of the BlockingCall running on this thread, if any.
BlockingCallState*& CurrentBlockingCall();

// A platform call that may block (a listing, a question to a volume), run on a thread of its own
// so that the window's thread waits for it only as long as it chooses. The thread holds the call
// and its result: the owner joins it once it has returned, and when the owner goes before that,
// the thread is left to end alone, so that no exit waits on the disk.
template <typename Result> class BlockingCall {
public:
    // Starts the call; throws std::system_error when no thread can be started.
    explicit BlockingCall(std::function<Result()> call) : state_(std::make_shared<State>()) {
        thread_ = std::thread([state = state_, call = std::move(call)] { Run(*state, call); });
    }
    ~BlockingCall() {
        if (returned())
            thread_.join(); // it has only to return
        else
            thread_.detach();
    }
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

    // Waits until the call returns, or until it has gone quiet for that long: no sign of life
    // (see NoteProgress) within it. True when it has returned.
    bool wait(std::chrono::milliseconds quiet) {
        std::unique_lock lock(state_->mutex);
        std::int64_t beats = state_->beats;
        for (;;) {
            if (state_->changed.wait_for(
                    lock, quiet, [&] { return state_->returned || state_->beats != beats; })) {
                if (state_->returned)
                    return true;
                beats = state_->beats;
                continue;
            }
            return false;
        }
    }

    bool returned() const {
        const std::lock_guard lock(state_->mutex);
        return state_->returned;
    }

    // The call's result, once it has returned; rethrows what the call threw.
    Result take() {
        const std::lock_guard lock(state_->mutex);
        if (state_->failure)
            std::rethrow_exception(state_->failure);
        return std::move(*state_->result);
    }

private:
    struct State : BlockingCallState {
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    static void Run(State& state, const std::function<Result()>& call) {
        CurrentBlockingCall() = &state;
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(call());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(state.mutex);
            state.result = std::move(result);
            state.failure = failure;
            state.returned = true;
        }
        state.changed.notify_all();
        CurrentBlockingCall() = nullptr;
    }

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace banksift
