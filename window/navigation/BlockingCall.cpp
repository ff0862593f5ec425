/*
 * Keeps one pointer per thread to the running call's state, through which progress noted deep
 * inside the call wakes its waiter.
 */
#include "window/navigation/BlockingCall.h"

namespace banksift {

void BlockingCallState::beat() {
    {
        const std::lock_guard lock(mutex);
        ++beats;
    }
    changed.notify_all();
}

BlockingCallState*& CurrentBlockingCall() {
    thread_local BlockingCallState* current = nullptr;
    return current;
}

void NoteBlockingCallProgress() {
    if (BlockingCallState* state = CurrentBlockingCall())
        state->beat();
}

} // namespace banksift
