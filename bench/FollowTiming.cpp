// Times the report following its log: how long after a log is replaced by a rename its map shows
// the new verdicts, and the window's longest stall while a large log is rewritten every second.
//   follow_timing [MIB [ROUNDS]]   a log of MIB MiB (2 by default), replaced ROUNDS times (5)
// Each round marks one more bank used, writes the log beside and renames it over, on a thread
// of its own; the window's thread only runs its events, and a 1 ms timer measures its stalls.
#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "window/report/LogFollower.h"
#include "window/report/ReportDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// A log of size bytes with a flag in each of the first used banks.
void WriteLog(const std::filesystem::path& path, std::int64_t size, std::int64_t used) {
    const std::filesystem::path beside = path.string() + ".tmp";
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        std::vector<char> chunk(static_cast<std::size_t>(MiB), '\0');
        for (std::int64_t at = 0; at < size; at += MiB) {
            std::fill(chunk.begin(), chunk.end(), '\0');
            for (std::int64_t bank = at / banksift::BankSize;
                 bank < used && bank < (at + MiB) / banksift::BankSize; ++bank)
                chunk[static_cast<std::size_t>(bank * banksift::BankSize - at + 7)] = 1;
            out.write(chunk.data(), static_cast<std::streamsize>(std::min(MiB, size - at)));
        }
    }
    std::filesystem::rename(beside, path);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const std::int64_t size = (argc > 1 ? std::atoll(argv[1]) : 2) * MiB;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir folder;
    const std::string directory = folder.path().toStdString();
    const std::filesystem::path log = std::filesystem::path(directory) / "follow.cdl";
    WriteLog(log, size, 1);

    banksift::ReportDialog dialog(*banksift::ScanBanks(directory, "follow.cdl"));
    dialog.setLog(
        {QString::fromStdString(log.string()), QStringLiteral("follow.cdl"), log.string()});
    dialog.show();
    auto* follower = dialog.findChild<banksift::LogFollower*>();
    while (!follower->knows(log.string()))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);

    // The longest gap between two beats of a 1 ms timer: the window's longest stall.
    QElapsedTimer beat;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, beat.restart()); });

    std::vector<double> delays;
    beat.start();
    ticker.start();
    for (int round = 0; round < rounds; ++round) {
        longest = 0;
        QElapsedTimer second;
        second.start();
        const std::int64_t usedBefore = dialog.banks()->countUsed();
        std::atomic<std::int64_t> renamedAt{0};
        std::thread writer([&] {
            WriteLog(log, size, round + 2);
            renamedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        });
        while (dialog.banks()->countUsed() == usedBefore)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        writer.join();
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        delays.push_back(static_cast<double>(now - renamedAt.load()) / 1e6);
        // The rest of the second between two writes, the stall timer running.
        while (second.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        std::printf("round %d: map updated %.0f ms after the rename; longest stall %lld ms\n",
                    round + 1, delays.back(), static_cast<long long>(longest));
    }
    ticker.stop();
    std::sort(delays.begin(), delays.end());
    std::printf("%lld MiB log: median %.0f ms from the rename to the map, worst %.0f ms\n",
                static_cast<long long>(size / MiB), delays[delays.size() / 2], delays.back());
    return 0;
}
