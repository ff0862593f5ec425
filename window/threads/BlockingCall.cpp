/*
 * Carries news from a worker to its owner's thread: post queues it under linkMutex_ and emits
 * arrived, whose queued connection wakes the context to call deliver. cut drops the relay and
 * whatever is pending. A thread-local pointer lets code inside a call find its state.
 */
#include "window/threads/BlockingCall.h"

#include <new>
#include <system_error>

namespace banksift {

void BlockingCallState::beat() {
    {
        const std::lock_guard lock(mutex);
        ++beats;
    }
    changed.notify_all();
}

BlockingCallRelay::BlockingCallRelay(QObject* context, std::function<void()> wake) {
    connect(this, &BlockingCallRelay::arrived, context, std::move(wake), Qt::QueuedConnection);
}

void BlockingCallState::post(std::function<void()> news) {
    const std::lock_guard lock(linkMutex_);
    if (!relay_)
        return;
    pending_.push_back(std::move(news));
    Q_EMIT relay_->arrived();
}

void BlockingCallState::cut() {
    const std::lock_guard lock(linkMutex_);
    relay_ = nullptr;
    pending_.clear();
}

// One at a time, since news may end the owner, and with it the link.
void BlockingCallState::deliver() {
    for (;;) {
        std::function<void()> next;
        {
            const std::lock_guard lock(linkMutex_);
            if (!relay_ || pending_.empty())
                return;
            next = std::move(pending_.front());
            pending_.erase(pending_.begin());
        }
        // Run with linkMutex_ released: news that destroys the owner calls cut, which locks the
        // same mutex and would deadlock.
        next();
    }
}

BlockingCallState*& CurrentBlockingCall() {
    thread_local BlockingCallState* current = nullptr;
    return current;
}

void NoteBlockingCallProgress() {
    if (BlockingCallState* state = CurrentBlockingCall())
        state->beat();
}

OwnerLink CurrentOwnerLink() {
    BlockingCallState* state = CurrentBlockingCall();
    // Shared ownership keeps the state alive for a link that outlasts the call.
    return state ? OwnerLink(state->shared_from_this()) : OwnerLink();
}

QString StartRefusal() {
    try {
        // Rethrows the exception being handled; with none, a bare throw ends the program through
        // std::terminate.
        throw;
    } catch (const std::system_error& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (const std::bad_alloc&) {
        return QStringLiteral("not enough memory");
    }
}

} // namespace banksift
