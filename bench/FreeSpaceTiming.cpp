// free_space_timing write real|alternating|sparse SIZE LOG: writes a log for the free-space
// figures.
//   real         88% of the banks used, each with 1 to 256 random flags (as scan_benchmark's)
//   alternating  300 zero bytes, then one non-zero byte, over and over: a run every 301 bytes
//   sparse       a hole but for a flag in its first, a middle and its last bank
// free_space_timing shot LOG PNG [banks|ranges|free]: a picture of the report of LOG with the view
// named shown, Free space when none is.
// free_space_timing window LOG: in this fresh process, the report of LOG as the window shows it,
// its Free space view counted with runs of at least 16 bytes, then scrolled to its last run.
// Prints the seconds from the view's first showing to its first screen of runs, the longest
// scroll to a run, the runs, the process's peak resident memory in KiB, and the longest of three
// reads of the last run's block again on this thread, as a scroll's reader does.
// free_space_timing combined [--apart] LOG...: in this fresh process, the window given the logs
// as `banksift LOG...` gives them, its report of them all shown with its Free space view; with
// --apart, as a report that gains its logs one by one makes it (the first log scanned alone, the
// others read into its report, the free space counted when the view is shown). Prints the
// seconds from the logs' arrival to the report on screen and to the first screen of free runs.
#include "BenchLogs.h"
#include "ProcessStatus.h"
#include "scan/BankScan.h"
#include "scan/FreeSpace.h"
#include "scan/Rom.h"
#include "window/app/Form1.h"
#include "window/messages/MessagePresenter.h"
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

using banksift::bench::PeakResidentKiB;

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

// The report of LOG as the window shows it (its ROM looked for beside it), on screen, handed to
// then; returns what then does.
template <typename Then> int WithReport(int argc, char** argv, Then then) {
    QApplication application(argc, argv);
    const std::filesystem::path log(argv[2]);
    std::optional<banksift::BankMap> banks =
        banksift::ScanBanksWithRom(log.parent_path().string(), log.filename().string());
    banksift::ReportDialog dialog(std::move(*banks));
    dialog.setLog({QString::fromStdString(log.string()), QString::fromStdString(log.filename()),
                   log.string()});
    dialog.show();
    Await([&] { return QTest::qWaitForWindowExposed(&dialog); });
    return then(dialog);
}

int Window(banksift::ReportDialog& dialog) {
    dialog.findChild<QComboBox*>(QStringLiteral("freeRunSize"))->setCurrentIndex(0);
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
    const std::shared_ptr<const banksift::FreeSpaceRuns> runs = page.runs();
    const std::int64_t lastBlock = runs->blockOf(runs->count() - 1);
    double longestRead = 0;
    for (int read = 0; read < 3; ++read) {
        QElapsedTimer again;
        again.start();
        banksift::ReadBlockRuns(runs->index(), lastBlock, runs->choice());
        longestRead = std::max(longestRead, again.nsecsElapsed() / 1e9);
    }
    std::printf("%.6f %.6f %lld %ld %.6f\n", first, longestScroll, static_cast<long long>(rows),
                PeakResidentKiB(), longestRead);
    return 0;
}

// Waits, handling events only (no sleep is counted), until done says so.
template <typename Done> void Handle(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The report's Free space view shown and waited for until its first screen of runs is painted;
// the seconds on clock then.
double FreeSpaceReady(banksift::ReportDialog& dialog, const QElapsedTimer& clock) {
    banksift::FreeSpacePage& page = dialog.freeSpace();
    dialog.showView(banksift::ReportDialog::FreeSpaceView);
    Handle([&] { return page.counted() || !page.counting(); });
    Handle([&] {
        banksift::ReportView* list = page.list();
        list->viewport()->repaint();
        return list->rows().line(list->topRow()) != QStringLiteral("\u2026");
    });
    return clock.nsecsElapsed() / 1e9;
}

// Shows the report of the logs as the window's own presenter does, and times it.
class CombinedPresenter final : public banksift::MessagePresenter {
public:
    void showReport(QWidget*, const banksift::BankMap&, const banksift::ShownLog&) override {
        std::fprintf(stderr, "one log alone\n");
        done = true;
    }
    void showCombinedReport(QWidget* parent, banksift::LogsRead read,
                            const banksift::ShownLog& log) override {
        banksift::ReportDialog dialog(*read.logs.front().banks, parent);
        dialog.setLog(log);
        dialog.addRead(std::move(read), 1);
        dialog.show();
        Handle([&] { return QTest::qWaitForWindowExposed(&dialog, 1); });
        shown = clock.nsecsElapsed() / 1e9;
        ready = FreeSpaceReady(dialog, clock);
        logs = dialog.logs().size();
        done = true;
    }
    void showError(QWidget*, const QString& message) override {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        done = true;
    }

    QElapsedTimer clock;
    double shown = -1;
    double ready = -1;
    std::size_t logs = 0;
    bool done = false;
};

int Combined(int argc, char** argv, bool apart, const std::vector<std::string>& paths) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CombinedPresenter presenter;
    if (apart) {
        presenter.clock.start();
        const std::filesystem::path first(paths.front());
        std::optional<banksift::BankMap> banks =
            banksift::ScanBanksWithRom(first.parent_path().string(), first.filename().string());
        banksift::ReportDialog dialog(std::move(*banks));
        dialog.setLog({QString::fromStdString(first.string()),
                       QString::fromStdString(first.filename()), first.string()});
        dialog.setLogScan(&banksift::ScanBanks);
        dialog.show();
        Handle([&] { return QTest::qWaitForWindowExposed(&dialog, 1); });
        dialog.addLogs({paths.begin() + 1, paths.end()});
        Handle([&] { return !dialog.readingLogs(); });
        presenter.shown = presenter.clock.nsecsElapsed() / 1e9;
        presenter.ready = FreeSpaceReady(dialog, presenter.clock);
        presenter.logs = dialog.logs().size();
    } else {
        banksift::Form1 form(&presenter);
        form.show();
        Handle([&] { return QTest::qWaitForWindowExposed(&form, 1); });
        presenter.clock.start();
        form.openPaths(paths.front(), {paths.begin() + 1, paths.end()});
        Handle([&] { return presenter.done; });
    }
    if (presenter.logs != paths.size()) {
        std::fprintf(stderr, "%zu of %zu logs in the report\n", presenter.logs, paths.size());
        return 1;
    }
    std::printf("%.6f %.6f\n", presenter.shown, presenter.ready);
    return 0;
}

// The dialog with view shown, and counted when it is the free space, as a picture in PNG.
int Shot(banksift::ReportDialog& dialog, banksift::ReportDialog::View view, const char* picture) {
    dialog.showView(view);
    if (view == banksift::ReportDialog::FreeSpaceView)
        Await([&] { return dialog.freeSpace().counted(); });
    QTest::qWait(200);
    return dialog.grab().save(QString::fromLocal8Bit(picture)) ? 0 : 1;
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
        return WithReport(argc, argv, Window);
    if (argc >= 4 && std::strcmp(argv[1], "combined") == 0) {
        const bool apart = std::strcmp(argv[2], "--apart") == 0;
        std::vector<std::string> paths;
        for (int i = apart ? 3 : 2; i < argc; ++i)
            paths.push_back(std::filesystem::absolute(argv[i]).string());
        if (paths.size() >= 2)
            return Combined(argc, argv, apart, paths);
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "shot") == 0) {
        const std::string named = argc == 5 ? argv[4] : "free";
        const auto view = named == "banks"    ? banksift::ReportDialog::BanksView
                          : named == "ranges" ? banksift::ReportDialog::RangesView
                                              : banksift::ReportDialog::FreeSpaceView;
        return WithReport(argc, argv, [&](banksift::ReportDialog& dialog) {
            return Shot(dialog, view, argv[3]);
        });
    }
    std::fprintf(stderr, "usage: free_space_timing write real|alternating|sparse SIZE LOG | "
                         "free_space_timing window LOG | free_space_timing shot LOG PNG [VIEW] | "
                         "free_space_timing combined [--apart] LOG...\n");
    return 2;
}
