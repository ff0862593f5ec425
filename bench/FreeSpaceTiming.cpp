// free_space_timing write real|alternating|sparse SIZE LOG: writes a log for the free-space
// figures.
//   real         88% of the banks used, each with 1 to 256 random flags (as scan_benchmark's)
//   alternating  300 zero bytes, then one non-zero byte, over and over: a run every 301 bytes
//   sparse       a hole but for a flag in its first, a middle and its last bank
// free_space_timing window LOG: in this fresh process, the report of LOG as the window shows it,
// its Free space view counted with runs of at least 16 bytes, then scrolled to its last run.
// Prints the seconds from the view's first showing to its first screen of runs, the longest
// scroll to a run, the runs, and the process's peak resident memory in KiB.
#include "BenchLogs.h"
#include "scan/BankScan.h"
#include "scan/FreeSpace.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportRows.h"
#include "window/report/ReportView.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

long PeakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

void WriteAlternating(const std::filesystem::path& path, std::int64_t size) {
    std::vector<char> chunk(std::size_t{301} << 12, 0);
    for (std::size_t at = 300; at < chunk.size(); at += 301)
        chunk[at] = 1;
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t written = 0; written < size;) {
        const auto count =
            std::min<std::int64_t>(size - written, static_cast<std::int64_t>(chunk.size()));
        out.write(chunk.data(), count);
        written += count;
    }
}

// Waits, with the event loop running, until done says so.
template <typename Done> void Await(Done done) {
    while (!done())
        QTest::qWait(1);
}

int Window(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::filesystem::path log(argv[2]);
    std::optional<banksift::BankMap> banks =
        banksift::ScanBanks(log.parent_path().string(), log.filename().string());
    banksift::ReportDialog dialog(std::move(*banks));
    dialog.setLog({QString::fromStdString(log.string()), QString::fromStdString(log.filename()),
                   log.string()});
    auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("freeRunSize"));
    sizes->setCurrentIndex(0);
    dialog.show();
    Await([&] { return QTest::qWaitForWindowExposed(&dialog); });
    banksift::FreeSpacePage& page = dialog.freeSpace();
    dialog.showView(banksift::ReportDialog::FreeSpaceView);
    Await([&] { return page.counted() || !page.counting(); });
    // From here the view is counted: its first screen, then a scroll to the last run.
    QElapsedTimer firstScreen;
    firstScreen.start();
    const auto shown = [&] {
        banksift::ReportView* list = page.list();
        return list->rows().line(list->topRow()) != QStringLiteral("\u2026");
    };
    page.list()->viewport()->repaint();
    Await(shown);
    const double first = firstScreen.nsecsElapsed() / 1e9;
    double longestScroll = 0;
    const qint64 rows = page.list()->rowCount();
    for (const qint64 row : {rows - 1, rows / 2, rows / 3, qint64{1}}) {
        QElapsedTimer scroll;
        scroll.start();
        page.list()->scrollToRow(row, banksift::ReportView::ScrollHint::PositionAtCenter);
        page.list()->viewport()->repaint();
        Await(shown);
        longestScroll = std::max(longestScroll, scroll.nsecsElapsed() / 1e9);
    }
    std::printf("%.6f %.6f %lld %ld\n", first, longestScroll, static_cast<long long>(rows),
                PeakResidentKiB());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) {
        const std::int64_t size = std::stoll(argv[3]);
        const std::string kind = argv[2];
        const std::atomic<bool> stop{false};
        if (kind == "real")
            bench::WriteLog(argv[4], size, bench::Content::Real, stop);
        else if (kind == "alternating")
            WriteAlternating(argv[4], size);
        else
            bench::WriteSparseLog(argv[4], size);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "window") == 0)
        return Window(argc, argv);
    std::fprintf(stderr, "usage: free_space_timing write real|alternating|sparse SIZE LOG | "
                         "free_space_timing window LOG\n");
    return 2;
}
