// Under an address-space limit at which the window starts, a scan gives its report, painted, or
// says that memory ran short; the window never waits for good on a thread that could not start
// (Qt's own pool included), and SIGTERM still ends it. Each limit is tried in a child process that
// starts the window as the program does, then limits itself to its size and a little room.
#include "AddressSpace.h"
#include "window/app/Form1.h"
#include "window/app/TerminationSignals.h"
#include "window/app/ToolkitThreads.h"
#include "window/navigation/FolderWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

enum ChildEnd { Report = 0, MemoryShort = 2, OtherError = 3, NoStart = 4 };

// The window of the program, limited to its size and room more once it is on screen; its end
// tells what the scan of the folder's log gave.
int RunWindow(int argc, char* argv[], std::int64_t room) {
    QApplication app(argc, argv);
    if (!banksift::ReserveToolkitThreads())
        return NoStart;
    banksift::CloseWindowsOnTerminationSignals();
    banksift::Form1 form; // with the real boxes, which paint
    // The limit comes once the window has settled: shown, its folder watched and listed.
    auto* watcher = form.findChild<banksift::FolderWatcher*>();
    bool listed = false;
    QObject::connect(watcher, &banksift::FolderWatcher::filesChanged, [&listed] { listed = true; });
    form.show();
    while (!listed)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto limit = static_cast<rlim_t>(banksift::test::AddressSpace() + room);
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0)
        return NoStart;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == &form || !window->isVisible() || !qobject_cast<QDialog*>(window))
                continue;
            if (window->findChild<QWidget*>(QStringLiteral("reportViews"))) {
                window->grab(); // painted whole, as the screen shows it
                std::_Exit(Report);
            }
            if (auto* message = window->findChild<QTextEdit*>(QStringLiteral("message"))) {
                const QString text = message->toPlainText();
                std::printf("%s\n", qPrintable(text));
                std::fflush(stdout);
                const bool memoryShort =
                    text.contains(QStringLiteral("not enough memory"), Qt::CaseInsensitive) ||
                    text.contains(QString::fromLocal8Bit(std::strerror(ENOMEM)));
                std::_Exit(memoryShort ? MemoryShort : OtherError);
            }
        }
    });
    look.start(20);
    QTimer::singleShot(
        0, [&form] { form.findChild<QPushButton*>(QStringLiteral("cmdGetUnused"))->click(); });
    return QApplication::exec();
}

// How a child ended. One still running after the wait, which only a window waiting for good
// takes, is sent SIGTERM, and must end by it.
struct Ending {
    int status = 0;
    bool hung = false;
    bool endedBySignal = false; // after it hung: SIGTERM ended it
};

Ending AwaitChild(pid_t child) {
    Ending ending;
    const auto started = std::chrono::steady_clock::now();
    while (::waitpid(child, &ending.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - started > 60s) {
            ending.hung = true;
            ::kill(child, SIGTERM);
            for (int i = 0; i < 1000; ++i) {
                if (::waitpid(child, &ending.status, WNOHANG) != 0) {
                    ending.endedBySignal = true;
                    return ending;
                }
                std::this_thread::sleep_for(10ms);
            }
            ::kill(child, SIGKILL);
            ::waitpid(child, &ending.status, 0);
            return ending;
        }
        std::this_thread::sleep_for(10ms);
    }
    return ending;
}

} // namespace

int main(int argc, char* argv[]) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    std::printf("a sanitizer's shadow memory does not fit under an address-space limit: skipped\n");
    return 77;
#endif
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line out at once, even if the run is cut
    // Beside the other tests' folders: under TMPDIR where it is set.
    std::string folder = (std::filesystem::temp_directory_path() / "window-limit-XXXXXX").string();
    if (!::mkdtemp(folder.data()) || ::chdir(folder.c_str()) != 0)
        return 2;
    // 1.2 MB of banks, every other one used.
    QByteArray bytes(1200 * 1024, '\0');
    for (qsizetype bank = 0; bank * 4096 < bytes.size(); bank += 2)
        bytes[bank * 4096] = 1;
    QFile log(QStringLiteral("log.cdl"));
    if (!log.open(QIODevice::WriteOnly) || log.write(bytes) != bytes.size())
        return 2;
    log.close();
    int failures = 0;
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    // From half a MiB up: with no room at all, not even the box that says so can be made.
    for (const std::int64_t room : {MiB / 2, 1 * MiB, 2 * MiB, 4 * MiB, 8 * MiB, 16 * MiB, 32 * MiB,
                                    64 * MiB, 128 * MiB, 512 * MiB}) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(RunWindow(argc, argv, room));
        const Ending ending = AwaitChild(child);
        const int end = !ending.hung && WIFEXITED(ending.status) ? WEXITSTATUS(ending.status) : -1;
        if (end == Report || end == MemoryShort) {
            std::printf("%lld KiB of room: %s\n", static_cast<long long>(room / 1024),
                        end == Report ? "the report" : "memory ran short");
        } else if (ending.hung) {
            std::printf("%lld KiB of room: waited for good, %s\n",
                        static_cast<long long>(room / 1024),
                        ending.endedBySignal ? "ended by SIGTERM" : "not even SIGTERM ended it");
        } else {
            std::printf(
                "%lld KiB of room: ended otherwise, %s %d\n", static_cast<long long>(room / 1024),
                WIFEXITED(ending.status) ? "exit status" : "signal",
                WIFEXITED(ending.status) ? WEXITSTATUS(ending.status) : WTERMSIG(ending.status));
        }
        if (end != Report && end != MemoryShort)
            ++failures;
    }
    ::unlink("log.cdl");
    ::rmdir(folder.c_str());
    return failures == 0 ? 0 : 1;
}
