#include "window/app/TerminationSignals.h"

#include <QApplication>

#ifndef _WIN32
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace banksift {

#ifdef _WIN32
void CloseWindowsOnTerminationSignals() {}

int ExitStatus(int eventLoopStatus) {
    return eventLoopStatus;
}
#else
namespace {

int wakeUp[2] = {-1, -1};
int firstSignal = 0; // the window's thread alone reads and writes it

// A signal handler may only do async-signal-safe work: it wakes the event loop with the signal's
// number and leaves, with errno as it found it. The socket does not block: when it is full, a
// wake-up is already due.
void OnSignal(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = ::write(wakeUp[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

int ExitStatus(int eventLoopStatus) {
    return firstSignal != 0 ? 128 + firstSignal : eventLoopStatus;
}

void CloseWindowsOnTerminationSignals() {
    if (wakeUp[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeUp) != 0)
        return;
    auto* notifier = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        unsigned char bytes[64];
        for (ssize_t got = 0; (got = ::read(wakeUp[1], bytes, sizeof bytes)) > 0;) {
            if (firstSignal == 0)
                firstSignal = bytes[0];
        }
        QApplication::closeAllWindows();
        // A window opened after this one, behind a message shown at start, must not keep it alive.
        QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
#endif

} // namespace banksift
