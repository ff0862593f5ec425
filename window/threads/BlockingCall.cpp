#include "window/threads/BlockingCall.h"

namespace banksift {

void BlockingCallState::beat() {
    {
        const std::lock_guard lock(mutex);
        ++beats;
    }
    changed.notify_all();
}

BlockingCallRelay::BlockingCallRelay(QObject* context) {
    connect(
        this, &BlockingCallRelay::news, context, [](const std::function<void()>& news) { news(); },
        Qt::QueuedConnection);
}

void BlockingCallState::post(std::function<void()> news) {
    const std::lock_guard lock(linkMutex_);
    if (!relay_)
        return;
    Q_EMIT relay_->news([self = shared_from_this(), news = std::move(news)] {
        {
            const std::lock_guard linked(self->linkMutex_);
            if (!self->relay_)
                return; // the owner went after this was queued
        }
        news();
    });
}

void BlockingCallState::cut() {
    const std::lock_guard lock(linkMutex_);
    relay_ = nullptr;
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
    return state ? OwnerLink(state->shared_from_this()) : OwnerLink();
}

} // namespace banksift
