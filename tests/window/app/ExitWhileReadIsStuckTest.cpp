// The program ends when its window closes, or on SIGTERM, while a scan's read is stuck in the
// kernel and never returns, or while the look at a log given as the argument or dropped never
// returns, as on a stalled mount: with status 0 after the close, 128 + 15 after the signal, as a
// shell expects. The window runs in a child process whose read blocks for good; the parent times
// the way from the close or the signal to the child's end (within a second at rest; an end that
// waited for the read would never come, so only a wait of many seconds fails).
//   ExitWhileReadIsStuckTest close | signal | argument | drop
#include "RecordingPresenter.h"
#include "window/app/Form1.h"
#include "window/app/TerminationSignals.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A read that never returns, as one on a mount that stopped answering.
std::optional<banksift::BankMap> StuckRead(int toParent, std::atomic<bool>& entered) {
    entered = true;
    const char byte = 'r';
    [[maybe_unused]] const ssize_t told = ::write(toParent, &byte, 1);
    std::mutex never;
    std::condition_variable forever;
    std::unique_lock lock(never);
    forever.wait(lock, [] { return false; });
    return std::nullopt;
}

int RunWindow(int argc, char* argv[], int toParent, bool closeIt) {
    QApplication app(argc, argv);
    banksift::CloseWindowsOnTerminationSignals();
    banksift::test::RecordingPresenter presenter;
    std::atomic<bool> entered{false};
    banksift::Form1 form(
        &presenter,
        [toParent, &entered](auto, auto, auto&) { return StuckRead(toParent, entered); },
        banksift::ProgressDialogDelay);
    form.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!entered)
            return;
        watch.stop();
        if (closeIt) {
            const char byte = 'c';
            [[maybe_unused]] const ssize_t told = ::write(toParent, &byte, 1);
            form.close();
        }
    });
    watch.start(10);
    QTimer::singleShot(
        0, [&form] { form.findChild<QPushButton*>(QStringLiteral("cmdGetUnused"))->click(); });
    return banksift::ExitStatus(QApplication::exec());
}

// The window is given a log whose look never returns; once the window has said that the log does
// not answer, and so goes on, the child tells the parent.
int RunWindowGivenStuckLog(int argc, char* argv[], int toParent, bool drop) {
    QApplication app(argc, argv);
    banksift::CloseWindowsOnTerminationSignals();
    std::atomic<bool> entered{false};
    banksift::Form1::setPathResolver([toParent, &entered](std::string_view) {
        StuckRead(toParent, entered);
        return banksift::OpenedPath{};
    });
    banksift::test::RecordingPresenter presenter;
    banksift::Form1 form(&presenter);
    form.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (presenter.errors.isEmpty())
            return;
        watch.stop();
        const char byte = 'u';
        [[maybe_unused]] const ssize_t told = ::write(toParent, &byte, 1);
    });
    watch.start(10);
    QTimer::singleShot(0, [&form, drop] {
        if (!drop) {
            form.openPath("stuck.cdl");
            return;
        }
        QMimeData data;
        data.setUrls(
            {QUrl::fromLocalFile(QFileInfo(QStringLiteral("stuck.cdl")).absoluteFilePath())});
        const QPoint at = form.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &dropped);
    });
    return banksift::ExitStatus(QApplication::exec());
}

// Waits up to limit for a byte from the child; false when none came.
bool Hear(int fromChild, std::chrono::milliseconds limit) {
    pollfd wait{fromChild, POLLIN, 0};
    char byte = 0;
    return ::poll(&wait, 1, static_cast<int>(limit.count())) == 1 &&
           ::read(fromChild, &byte, 1) == 1;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string way = argc > 1 ? argv[1] : "";
    const bool given = way == "argument" || way == "drop";
    if (way != "close" && way != "signal" && !given) {
        std::fprintf(stderr, "usage: %s close | signal | argument | drop\n", argv[0]);
        return 2;
    }
    // Beside the other tests' folders: under TMPDIR where it is set.
    std::string folder = (std::filesystem::temp_directory_path() / "exit-stuck-XXXXXX").string();
    if (!::mkdtemp(folder.data()) || ::chdir(folder.c_str()) != 0)
        return 2;
    QFile log(QStringLiteral("stuck.cdl"));
    if (!log.open(QIODevice::WriteOnly) || log.write(QByteArray(4096, '\0')) != 4096)
        return 2;
    log.close();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return 2;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::_exit(given ? RunWindowGivenStuckLog(argc, argv, pipeEnds[1], way == "drop")
                      : RunWindow(argc, argv, pipeEnds[1], way == "close"));
    }
    ::close(pipeEnds[1]);
    const auto cleanUp = [&] {
        ::unlink("stuck.cdl");
        ::rmdir(folder.c_str());
    };
    if (!Hear(pipeEnds[0], 30s)) {
        std::printf("the %s never reached its read\n", given ? "look at the log" : "scan");
        ::kill(child, SIGKILL);
        cleanUp();
        return 1;
    }
    if (given) {
        if (!Hear(pipeEnds[0], 30s)) {
            std::printf("the window never said the log does not answer\n");
            ::kill(child, SIGKILL);
            cleanUp();
            return 1;
        }
        ::kill(child, SIGTERM);
    } else if (way == "signal") {
        std::this_thread::sleep_for(100ms); // the read is under way, as a user's would be
        ::kill(child, SIGTERM);
    } else if (!Hear(pipeEnds[0], 30s)) {
        std::printf("the window was never closed\n");
        ::kill(child, SIGKILL);
        cleanUp();
        return 1;
    }
    const auto asked = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - asked > 30s) {
            std::printf("still running 30 s after the %s\n", way == "close" ? "close" : "signal");
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            cleanUp();
            return 1;
        }
        std::this_thread::sleep_for(5ms);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - asked);
    cleanUp();
    std::printf("ended %lld ms after the %s, %s %d\n", static_cast<long long>(took.count()),
                way.c_str(), WIFEXITED(status) ? "exit code" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    const int expected = way == "close" ? 0 : 128 + SIGTERM;
    return WIFEXITED(status) && WEXITSTATUS(status) == expected ? 0 : 1;
}
