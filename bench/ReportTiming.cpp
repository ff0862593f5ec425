// Times the way from pressing "Get Unused Banks" to the report on screen, each figure in a fresh
// process (the first scan after start), beside the bare scan and a plain read of the same log.
//   report_timing [ROUNDS]     the table; the ways take turns, medians with their spread
// The processes it starts run one way once and print "milliseconds peak-KiB [lines ...]":
//   report_timing --read LOG | --scan FOLDER NAME | --rows FOLDER NAME | --click FOLDER
//   report_timing --ranges     the Ranges view of a 256 GiB log with every other bank unused
//   report_timing --starts [ROUNDS]   only the start in folders of 10, 100,000 and 200,000 files
//   report_timing --start FOLDER      one start there: prints "painted" once the window is
#include "ProcessStatus.h"
#include "scan/BankScan.h"
#include "scan/ReportLines.h"
#include "window/app/Form1.h"
#include "window/messages/MessagePresenter.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double ElapsedMs(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

const QString LogName = QStringLiteral("timing.cdl");

long PeakKiB() {
    return banksift::bench::PeakResidentKiB();
}

// The floor: a page-aligned 1 MiB buffer read from start to end, as dd bs=1M reads.
int PlainRead(const char* path) {
    QElapsedTimer clock;
    clock.start();
    constexpr std::size_t Size = 1 << 20;
    auto* buffer = static_cast<char*>(::operator new (Size, std::align_val_t{4096}));
#ifdef O_BINARY
    const int fd = ::open(path, O_RDONLY | O_BINARY);
#else
    const int fd = ::open(path, O_RDONLY);
#endif
    if (fd < 0)
        return 1;
    while (::read(fd, buffer, Size) > 0) {
    }
    ::close(fd);
    ::operator delete (buffer, std::align_val_t{4096});
    std::printf("%.3f %ld\n", ElapsedMs(clock), PeakKiB());
    return 0;
}

int BareScan(const char* folder, const char* name) {
    QElapsedTimer clock;
    clock.start();
    const std::optional<banksift::BankMap> banks = banksift::ScanBanks(folder, name);
    std::printf("%.3f %ld %lld\n", ElapsedMs(clock), PeakKiB(),
                static_cast<long long>(banks ? banks->size() : -1));
    return 0;
}

// The window's path without the window: the scan into a bank map, then the report's rows of a
// screenful at its top and at its end.
int ScanAndRows(const char* folder, const char* name) {
    constexpr std::int64_t Screenful = 40;
    QElapsedTimer clock;
    clock.start();
    std::optional<banksift::BankMap> banks = banksift::ScanBanks(folder, name);
    if (!banks)
        return 1;
    const banksift::ReportLines lines(std::make_shared<const banksift::BankMap>(std::move(*banks)));
    std::size_t characters = lines.title().size();
    for (std::int64_t row = 0; row < std::min(Screenful, lines.count()); ++row)
        characters += lines.line(row).size();
    const std::int64_t last = lines.count() - 1;
    characters += lines.text(std::max<std::int64_t>(0, last - Screenful), last, "\n").size();
    std::printf("%.3f %ld %lld %zu\n", ElapsedMs(clock), PeakKiB(),
                static_cast<long long>(lines.count()), characters);
    return 0;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of a few repaints of widget where it sits on screen, painting and flushing included.
double MedianRepaintMs(QWidget* widget) {
    if (!widget)
        return -1;
    std::vector<double> paints;
    QElapsedTimer clock;
    for (int round = 0; round < 9; ++round) {
        clock.start();
        widget->repaint();
        paints.push_back(ElapsedMs(clock));
    }
    return Median(std::move(paints));
}

// Shows widget and returns once it is on screen: exposed, which paints it, and the paints that
// follow handled. Unlike QTest's wait, which sleeps 10 ms between looks, it only handles events,
// so no sleep is counted in the figure.
void ShowAndPaint(QWidget& widget) {
    widget.show();
    QCoreApplication::processEvents();
    while (!widget.windowHandle() || !widget.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// Shows the real report dialog, notes when it is on screen, scrolls to its end, repaints its map
// and quits.
class TimingPresenter final : public banksift::MessagePresenter {
public:
    void showReport(QWidget* parent, const banksift::BankMap& banks,
                    const banksift::ShownLog&) override {
        scannedAfter = ElapsedMs(clock);
        banksift::ReportDialog dialog(banks, parent);
        ShowAndPaint(dialog);
        shownAfter = ElapsedMs(clock);
        auto* view = dialog.findChild<banksift::ReportView*>(QStringLiteral("bankLines"));
        QElapsedTimer scrolling;
        scrolling.start();
        view->scrollToBottom();
        view->viewport()->repaint();
        scrolledIn = ElapsedMs(scrolling);
        mapPaintMs = MedianRepaintMs(dialog.findChild<QWidget*>(QStringLiteral("bankMap")));
        lines = view->rowCount();
        peakKiB = PeakKiB();
        residentKiB = banksift::bench::StatusKiB("VmRSS:");
        done = true;
    }
    void showError(QWidget*, const QString& message) override {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        done = true;
    }

    QElapsedTimer clock;
    double scannedAfter = -1;
    double shownAfter = -1;
    double scrolledIn = -1;
    double mapPaintMs = -1;
    long peakKiB = -1;
    long residentKiB = -1; // with the report on screen
    qint64 lines = 0;
    bool done = false;
};

int ClickToReport(int argc, char* argv[], const char* folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(folder));
    TimingPresenter presenter;
    banksift::Form1 form(&presenter);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    presenter.clock.start();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdGetUnused")), Qt::LeftButton);
    while (!presenter.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%.3f %ld %lld %.3f %.3f %.2f %ld\n", presenter.shownAfter, presenter.peakKiB,
                static_cast<long long>(presenter.lines), presenter.scrolledIn,
                presenter.shownAfter - presenter.scannedAfter, presenter.mapPaintMs,
                presenter.residentKiB);
    return 0;
}

constexpr qint64 RangesLogBanks = qint64{256} << 18; // 256 GiB

// The window and the report's Ranges view of a log of 256 GiB whose odd banks are unused: 32
// million runs. No disk here holds such a log written out, so its bank map is made in place of the
// scan.
int ShowRanges(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    banksift::Form1 form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    banksift::BankMap banks(RangesLogBanks);
    for (qint64 bank = 0; bank < banks.size(); bank += 2)
        banks.markUsed(bank);
    QElapsedTimer clock;
    clock.start();
    banksift::ReportDialog dialog(std::move(banks), &form);
    dialog.showView(banksift::ReportDialog::RangesView);
    ShowAndPaint(dialog);
    const double shownMs = ElapsedMs(clock);
    auto* view = dialog.findChild<banksift::ReportView*>(QStringLiteral("rangeLines"));
    QElapsedTimer scrolling;
    scrolling.start();
    view->scrollToBottom();
    view->viewport()->repaint();
    const double scrolledMs = ElapsedMs(scrolling);
    std::printf("%.3f %ld %lld %.3f\n", shownMs, PeakKiB(),
                static_cast<long long>(view->rowCount()), scrolledMs);
    return 0;
}

struct Log {
    QString label;
    qint64 mebibytes;
    bool sparse;
};

// Empty banks make the longest report: one line for every bank. Written logs sit in the page
// cache as a log just produced does; the sparse one reads as zeros without a disk.
bool MakeLog(const QString& path, const Log& log) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (log.sparse)
        return file.resize(log.mebibytes << 20);
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 i = 0; i < log.mebibytes; ++i) {
        if (file.write(zeros) != zeros.size())
            return false;
    }
    return true;
}

// One fresh process running one way; its printed figures.
std::vector<double> RunOnce(const QStringList& arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return {};
    std::vector<double> figures;
    for (const QByteArray& word : process.readAllStandardOutput().trimmed().split(' '))
        figures.push_back(word.toDouble());
    return figures;
}

struct Samples {
    std::vector<double> ms;
    std::vector<double> peakMiB;
    std::vector<double> scrollMs;
    std::vector<double> showMs; // from the bank map in hand to the report on screen
    std::vector<double> mapPaintMs;
    std::vector<double> residentMiB;
    double lines = 0;
    QString spread() const {
        if (ms.empty())
            return QStringLiteral("failed");
        const auto [low, high] = std::minmax_element(ms.begin(), ms.end());
        return QStringLiteral("%1-%2").arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1);
    }
};

// The window started in folder: says "painted" once it has painted, and ends without tearing
// down, so that the parent's clock stops at the painted window.
int StartIn(int argc, char* argv[], const char* folder) {
    if (::chdir(folder) != 0)
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    banksift::Form1 form;
    struct FirstPaint : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !seen) {
                seen = true;
                QTimer::singleShot(0, [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    ::_exit(0);
                });
            }
            return QObject::eventFilter(watched, event);
        }
        bool seen = false;
    } firstPaint;
    form.installEventFilter(&firstPaint);
    form.show();
    return QApplication::exec();
}

// Milliseconds from starting a fresh process in folder to its painted window, or a negative
// figure when it failed.
double TimeStart(const QString& folder) {
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), folder});
    while (process.waitForReadyRead(60000)) {
        if (process.readAllStandardOutput().contains("painted")) {
            const double ms = ElapsedMs(clock);
            process.waitForFinished(60000);
            return ms;
        }
    }
    process.kill();
    process.waitForFinished();
    return -1;
}

// Folders of 10, 100,000 and 200,000 files, three in five of them logs, as a folder of
// downloads might hold; the ways take turns.
int StartTable(int rounds) {
    const std::vector<int> sizes = {10, 100000, 200000};
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (const int files : sizes) {
        folders.push_back(std::make_unique<QTemporaryDir>());
        for (int i = 0; i < files; ++i) {
            QFile file(folders.back()->filePath(
                QStringLiteral("f%1.%2").arg(i).arg(i % 5 < 2 ? "txt" : "cdl")));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
        }
    }
    std::vector<std::vector<double>> samples(sizes.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const double ms = TimeStart(folders[i]->path());
            if (ms >= 0)
                samples[i].push_back(ms);
        }
    }
    std::vector<double> medians;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        medians.push_back(Median(samples[i]));
        const auto [low, high] = std::minmax_element(samples[i].begin(), samples[i].end());
        std::printf("start in a folder of %7d files to a painted window: %7.1f ms (%.1f-%.1f), "
                    "%zu fresh processes\n",
                    sizes[i], medians[i], samples[i].empty() ? 0.0 : *low,
                    samples[i].empty() ? 0.0 : *high, samples[i].size());
    }
    std::printf("target: 100,000 files at most 600 ms: %s, %.1f ms\n",
                medians[1] > 0 && medians[1] <= 600 ? "met" : "not met", medians[1]);
    const double growth = medians[1] > 0 ? medians[2] / medians[1] : 0;
    std::printf("target: 200,000 files at most 2.2x the 100,000: %s, %.2fx\n",
                growth > 0 && growth <= 2.2 ? "met" : "not met", growth);
    return 0;
}

int Table(int rounds) {
    const std::vector<Log> logs = {{QStringLiteral("1 MiB"), 1, false},
                                   {QStringLiteral("256 MiB"), 256, false},
                                   {QStringLiteral("2 GiB"), 2048, false},
                                   {QStringLiteral("16 GiB sparse"), 16384, true},
                                   {QStringLiteral("256 GiB sparse"), 262144, true}};
    const QStringList ways = {QStringLiteral("plain read"), QStringLiteral("bare scan"),
                              QStringLiteral("scan and rows"), QStringLiteral("click to report")};
    constexpr qsizetype Click = 3;
    std::printf(
        "%d fresh processes a way and size, taking turns; milliseconds and peak resident memory\n",
        rounds);
    std::printf("%-14s %-16s %9s %13s %10s %9s %12s\n", "log", "way", "median", "spread", "vs read",
                "vs scan", "peak memory");
    for (const Log& log : logs) {
        QTemporaryDir folder;
        const QString path = folder.filePath(LogName);
        if (!MakeLog(path, log)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::vector<Samples> samples(ways.size());
        const QStringList arguments[] = {{QStringLiteral("--read"), path},
                                         {QStringLiteral("--scan"), folder.path(), LogName},
                                         {QStringLiteral("--rows"), folder.path(), LogName},
                                         {QStringLiteral("--click"), folder.path()}};
        (void)RunOnce(arguments[0]); // the first read after writing is not a user's first scan
        // A plain read of 256 GiB takes half a minute: three rounds there.
        const int logRounds = log.mebibytes > (64 << 10) ? std::min(rounds, 3) : rounds;
        for (int round = 0; round < logRounds; ++round) {
            for (qsizetype way = 0; way < ways.size(); ++way) {
                const std::vector<double> figures = RunOnce(arguments[way]);
                if (figures.size() < 2)
                    continue;
                samples[way].ms.push_back(figures[0]);
                samples[way].peakMiB.push_back(figures[1] / 1024);
                if (way == Click && figures.size() > 6) {
                    samples[way].lines = figures[2];
                    samples[way].scrollMs.push_back(figures[3]);
                    samples[way].showMs.push_back(figures[4]);
                    samples[way].mapPaintMs.push_back(figures[5]);
                    samples[way].residentMiB.push_back(figures[6] / 1024);
                }
            }
        }
        const double read = Median(samples[0].ms);
        const double scan = Median(samples[1].ms);
        for (qsizetype way = 0; way < ways.size(); ++way) {
            const double median = Median(samples[way].ms);
            std::printf("%-14s %-16s %8.1f ms %13s %9.2fx %8.2fx %8.1f MiB\n",
                        qPrintable(log.label), qPrintable(ways[way]), median,
                        qPrintable(samples[way].spread()), read > 0 ? median / read : 0.0,
                        scan > 0 ? median / scan : 0.0, Median(samples[way].peakMiB));
        }
        std::printf("%-14s %d rounds, %.0f report lines; map to report on screen %.1f ms, scroll "
                    "to its end "
                    "%.1f ms, bank map paint %.2f ms\n",
                    qPrintable(log.label), logRounds, samples[Click].lines,
                    Median(samples[Click].showMs), Median(samples[Click].scrollMs),
                    Median(samples[Click].mapPaintMs));
        const double resident = Median(samples[Click].residentMiB);
        const double peak = Median(samples[Click].peakMiB);
        std::printf("%-14s window's memory with the report on screen %.1f MiB, peak %.1f MiB\n",
                    qPrintable(log.label), resident, peak);
        if (log.mebibytes == 2048 && scan > 0) {
            const double ratio = Median(samples[Click].ms) / scan;
            std::printf(
                "target: click to report for 2 GiB at most 1.15x the bare scan: %s, %.2fx\n",
                ratio <= 1.15 ? "met" : "not met", ratio);
        }
        if (log.sparse)
            std::printf("target: the window with the report of %s under 100 MiB: %s, %.1f MiB\n",
                        qPrintable(log.label), peak > 0 && peak < 100 ? "met" : "not met", peak);
    }
    Samples ranges;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<double> figures = RunOnce({QStringLiteral("--ranges")});
        if (figures.size() < 4)
            continue;
        ranges.ms.push_back(figures[0]);
        ranges.peakMiB.push_back(figures[1] / 1024);
        ranges.lines = figures[2];
        ranges.scrollMs.push_back(figures[3]);
    }
    std::printf("256 GiB, every other bank unused: %.0f runs; Ranges view on screen %.1f ms (%s), "
                "scroll to its end %.1f ms, the window's peak memory %.1f MiB (target: under 100 "
                "MiB)\n",
                ranges.lines, Median(ranges.ms), qPrintable(ranges.spread()),
                Median(ranges.scrollMs), Median(ranges.peakMiB));
    return StartTable(rounds);
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--read" && argc == 3)
        return PlainRead(argv[2]);
    if (mode == "--scan" && argc == 4)
        return BareScan(argv[2], argv[3]);
    if (mode == "--rows" && argc == 4)
        return ScanAndRows(argv[2], argv[3]);
    if (mode == "--click" && argc == 3)
        return ClickToReport(argc, argv, argv[2]);
    if (mode == "--ranges" && argc == 2)
        return ShowRanges(argc, argv);
    if (mode == "--start" && argc == 3)
        return StartIn(argc, argv, argv[2]);
    if (mode == "--starts") {
        const QCoreApplication app(argc, argv);
        return StartTable(argc > 2 ? std::max(1, std::atoi(argv[2])) : 7);
    }
    const QCoreApplication app(argc, argv);
    return Table(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5);
}
