#pragma once

#include "scan/HelperThreads.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace banksift {

// Wakes the context it is made for, on the context's thread, through its event queue.
class BlockingCallRelay : public QObject {
    Q_OBJECT

public:
    BlockingCallRelay(QObject* context, std::function<void()> wake);

Q_SIGNALS:
    void arrived();
};

// What a BlockingCall's owner and its thread share, whatever the call returns.
class BlockingCallState : public std::enable_shared_from_this<BlockingCallState> {
public:
    void beat();

    // The relay to the owner's thread; set before the thread starts, and gone only after the
    // owner has cut the link.
    void setRelay(BlockingCallRelay* relay) { relay_ = relay; }

    // Queues news on the context's thread, where it runs unless the link is cut by then; from
    // any thread. Without a context, or once the link is cut, it does nothing.
    void post(std::function<void()> news);

    // From now on no news reaches the context, queued or not; on the context's thread.
    void cut();

    // Runs the news queued so far, while the link holds; on the context's thread.
    void deliver();

    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t beats = 0;
    bool returned = false;

private:
    std::mutex linkMutex_;
    BlockingCallRelay* relay_ = nullptr;         // under linkMutex_ once the thread runs
    std::vector<std::function<void()>> pending_; // under linkMutex_: the queue holds no data
};

// Called by a running BlockingCall, on its own thread: it is still making progress (a listing
// that has read another entry), so a wait starts counting its quiet time again. Does nothing on
// any other thread.
void NoteBlockingCallProgress();

// The way from a running BlockingCall, and from the threads it starts, back to its owner's
// thread: news posted runs there unless the owner has gone by then or has no context.
class OwnerLink {
public:
    OwnerLink() = default;
    explicit OwnerLink(std::shared_ptr<BlockingCallState> state) : state_(std::move(state)) {}

    // From any thread.
    void post(std::function<void()> news) const {
        if (state_)
            state_->post(std::move(news));
    }

private:
    std::shared_ptr<BlockingCallState> state_;
};

// Within a catch around the start of a BlockingCall: why it did not start, the system having
// refused a thread or the memory for one. Throws on whatever else was caught.
QString StartRefusal();

// On a BlockingCall's own thread, the link to its owner; elsewhere a link that posts nothing.
OwnerLink CurrentOwnerLink();

// The state of the BlockingCall running on this thread, if any.
BlockingCallState*& CurrentBlockingCall();

// A call that may block (a listing, a question to a volume, a scan, a long copy), run on a
// thread of its own so that the window's thread waits for it only as long as it chooses. The
// thread holds the call and its result: the owner joins it once it has returned, and when the
// owner goes before that, the thread is left to end alone, so that no exit waits on the disk.
// A call that refers to what its owner holds must be waited for (waitForReturn) before it goes,
// and an owner with a context goes before the context does.
template <typename Result> class BlockingCall {
public:
    // Starts the call; throws std::system_error or std::bad_alloc when no thread, or no memory
    // for one, can be had (see StartRefusal).
    explicit BlockingCall(std::function<Result()> call) : state_(std::make_shared<State>()) {
        start(std::move(call));
    }

    // As above; once the call has returned, returned() runs on context's thread, from its event
    // queue, unless this object or context has gone by then.
    template <std::invocable Returned>
    BlockingCall(std::function<Result()> call, QObject* context, Returned returned)
        : state_(std::make_shared<State>()), relay_(std::make_unique<BlockingCallRelay>(
                                                 context, [state = state_] { state->deliver(); })) {
        state_->setRelay(relay_.get());
        state_->onReturn = std::move(returned);
        start(std::move(call));
    }

    ~BlockingCall() {
        state_->cut();
        if (returned())
            thread_.join(); // it has only to return
        else
            thread_.detach();
    }
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

    // Waits until the call returns, or until it has gone quiet for that long: no sign of life
    // (see NoteBlockingCallProgress) within it. True when it has returned.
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

    // Waits until the call returns or the deadline passes; true when it has returned.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_until(lock, deadline, [&] { return state_->returned; });
    }

    // Waits however long the call takes: only for calls that never wait on the system.
    void waitForReturn() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->returned; });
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
        std::function<void()> onReturn; // set before the thread starts, read on the owner's
    };

    void start(std::function<Result()> call) {
        thread_ = StartThread([state = state_, call = std::move(call)] { Run(state, call); });
    }

    static void Run(const std::shared_ptr<State>& state, const std::function<Result()>& call) {
        CurrentBlockingCall() = state.get();
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(call());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->failure = failure;
            state->returned = true;
        }
        state->changed.notify_all();
        if (state->onReturn)
            state->post([state] { state->onReturn(); });
        CurrentBlockingCall() = nullptr;
    }

    std::shared_ptr<State> state_;
    std::unique_ptr<BlockingCallRelay> relay_; // goes after the link is cut
    std::thread thread_;
};

} // namespace banksift
