// Times what a user meets while the folder shown churns: a folder of 100,000 files in which
// another process keeps adding and removing files, logs among them. Reports the window's longest
// stall against the same window in a quiet folder, how often the log list changed, and how soon a
// new log appeared in it. One fresh process.
#include "TempFolder.h"
#include "window/app/Form1.h"
#include "window/messages/MessagePresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Files = 100000;
constexpr int LogEvery = 5; // one file in five is a log
constexpr int WatchMs = 5000;

class SilentPresenter final : public banksift::MessagePresenter {
public:
    void showReport(QWidget*, const banksift::BankMap&, const banksift::ShownLog&) override {}
    void showError(QWidget*, const QString& message) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    }
};

void Touch(const std::string& path) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0)
        ::close(file);
}

std::string NameOf(int i) {
    return "f" + std::to_string(i) + (i % LogEvery == 0 ? ".cdl" : ".txt");
}

struct Watched {
    double longestStallMs = 0;
    int listChanges = 0;
    double shortestGapMs = 0; // between two changes of the log list
};

// Runs the event loop for WatchMs with a 1 ms timer; its longest gap is the window's longest stall.
Watched Watch(QComboBox& logs) {
    Watched watched;
    QElapsedTimer clock;
    clock.start();
    qint64 lastChange = -1;
    // A rebuilt list may tell of its rows more than once; what lands in one pass of the loop is
    // one change.
    const auto connection =
        QObject::connect(logs.model(), &QAbstractItemModel::rowsInserted, &logs, [&] {
            const qint64 now = clock.elapsed();
            if (lastChange >= 0 && now - lastChange < 20)
                return;
            if (lastChange >= 0) {
                const double gap = static_cast<double>(now - lastChange);
                watched.shortestGapMs =
                    watched.listChanges > 1 ? std::min(watched.shortestGapMs, gap) : gap;
            }
            lastChange = now;
            ++watched.listChanges;
        });
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        watched.longestStallMs = std::max(watched.longestStallMs, (now - last) / 1e6);
        last = now;
        if (clock.elapsed() >= WatchMs)
            QApplication::quit();
    });
    tick.start();
    QApplication::exec();
    QObject::disconnect(connection);
    return watched;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const banksift::test::TempFolder folder;
    const std::string base = folder.str() + "/";
    for (int i = 0; i < Files; ++i)
        Touch(base + NameOf(i));
    QDir::setCurrent(QString::fromStdString(folder.str()));

    SilentPresenter presenter;
    QElapsedTimer opening;
    opening.start();
    banksift::Form1 form(&presenter);
    form.show();
    const double openMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    auto* logs = form.findChild<QComboBox*>(QStringLiteral("cmbCDL"));

    const Watched quiet = Watch(*logs);

    // Another process's pace: a file every millisecond, every fifth a log; half of them go again.
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int i = Files; !stop; ++i) {
            Touch(base + NameOf(i));
            if (i % 2 == 0)
                ::unlink((base + NameOf(i - 1000)).c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const Watched churning = Watch(*logs);

    // How soon one new log shows once the churn has stopped.
    stop = true;
    churn.join();
    QElapsedTimer appear;
    const std::string fresh = "zz-fresh.cdl";
    Touch(base + fresh);
    appear.start();
    while (logs->findText(QString::fromStdString(fresh)) < 0 && appear.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double appearMs = static_cast<double>(appear.nsecsElapsed()) / 1e6;

    std::printf("folder of %d files, %d logs; window opened in %.1f ms\n", Files, Files / LogEvery,
                openMs);
    std::printf("%-18s %18s %24s %22s\n", "", "longest stall (ms)", "log list changes in 5 s",
                "shortest gap (ms)");
    std::printf("%-18s %18.1f %24d %22s\n", "quiet folder", quiet.longestStallMs, quiet.listChanges,
                "-");
    std::printf("%-18s %18.1f %24d %22.0f\n", "churning folder", churning.longestStallMs,
                churning.listChanges, churning.shortestGapMs);
    std::printf("a new log appeared in the list after %.0f ms\n", appearMs);
    return 0;
}
