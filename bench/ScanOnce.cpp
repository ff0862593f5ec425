// scan_once WAY LOG [WORKERS]: one scan or one plain read of LOG in this fresh process.
//   scan    the window's path: the log scanned into a bank map (WORKERS forces the thread count)
//   view    banksift-cli's path: the same, a cached log decided on a view left to the exit
//   pread4  the plain parallel read: four threads, each a page-aligned 1 MiB buffer and pread
//   free    the free-space pass as the view first shows it: every flag past the log's header
//           counted into runs of the default size and longer per 1 MiB block
// Prints the seconds it took (from before the open to the result), the bytes the result covers
// and this process's peak resident memory in KiB; then, for where a fresh process's time goes, the
// system's monotonic clock in seconds at: this program's first constructor, main, the open, the
// end of the last stretch decided, the return of the scan (its workers joined) and the print,
// the longest any worker took from its start to the end of its first stretch, and when the last
// helper thread began to run and when the last one's work returned (0 without helpers).
#include "ProcessStatus.h"
#include "scan/BankScan.h"
#include "scan/CombinedLogs.h"
#include "scan/FlagSource.h"
#include "scan/FreeSpace.h"
#include "scan/LogFile.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using banksift::bench::PeakResidentKiB;

constexpr std::size_t BufferSize = std::size_t{1} << 20;
constexpr std::size_t PageSize = 4096;
constexpr int Readers = 4;

double Now() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The first code of this program's own that runs: what comes before is exec and loading; from
// here to main, the C and C++ runtimes' start.
double constructed = 0;
[[gnu::constructor(101)]] void StampConstruction() {
    constructed = Now();
}

// Stamps taken inside the scan, by every worker; the latest end wins.
struct ScanStamps {
    std::atomic<double> lastReadEnd{0};
    std::atomic<double> longestFirstStretch{0};
    std::atomic<double> lastHelperStart{0}; // when the last helper thread began to run
    std::atomic<double> lastHelperEnd{0};   // when the last helper thread's work returned
};

void RaiseTo(std::atomic<double>& value, double candidate) noexcept {
    double seen = value.load();
    while (seen < candidate && !value.compare_exchange_weak(seen, candidate)) {
    }
}

ScanStamps stamps;

// When this thread began to scan, and whether it has decided a stretch since.
thread_local double threadStart = 0;
thread_local bool stretchDecided = false;

struct FreeDeleter {
    void operator()(void* memory) const noexcept { std::free(memory); }
};

[[noreturn]] void Fail(const char* what, const char* path) {
    std::fprintf(stderr, "Cannot %s %s: %s\n", what, path, std::strerror(errno));
    std::exit(1);
}

// Four threads take 1 MiB chunks in file order and read each into a page-aligned buffer of their
// own, as the scan's workers do, and nothing else.
long long ParallelRead(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        Fail("open", path);
    const auto length = static_cast<long long>(status.st_size);
    std::atomic<long long> next{0};
    std::atomic<long long> total{0};
    const auto read = [&] {
        const std::unique_ptr<void, FreeDeleter> buffer(std::aligned_alloc(PageSize, BufferSize));
        for (;;) {
            const long long at = next.fetch_add(BufferSize);
            if (at >= length)
                return;
            const ssize_t got = ::pread(descriptor, buffer.get(), BufferSize, at);
            if (got < 0)
                Fail("read", path);
            total += got;
        }
    };
    std::vector<std::thread> readers;
    for (int i = 1; i < Readers; ++i)
        readers.emplace_back(read);
    read();
    for (std::thread& reader : readers)
        reader.join();
    ::close(descriptor);
    return total;
}

long long Scan(const char* path, int workers, bool viewed) {
    const banksift::LogFile file(path);
    banksift::ScanSeams seams;
    seams.workers = workers;
    seams.viewLeftToExit = viewed;
    seams.startWorker = [](std::function<void()> work) {
        return std::thread([work = std::move(work)] {
            threadStart = Now();
            RaiseTo(stamps.lastHelperStart, threadStart);
            work();
            RaiseTo(stamps.lastHelperEnd, Now());
        });
    };
    // Told on the thread that decided each stretch, after it: the reads themselves are left as
    // the scan makes them, from a view of the log or into a buffer.
    const banksift::ScanProgress progress = [](std::int64_t, std::int64_t) {
        const double now = Now();
        if (!stretchDecided)
            RaiseTo(stamps.longestFirstStretch, now - threadStart);
        stretchDecided = true;
        RaiseTo(stamps.lastReadEnd, now);
        return true;
    };
    threadStart = Now();
    const std::optional<banksift::BankMap> map = banksift::ScanLog(file, progress, seams);
    return map ? static_cast<long long>(map->length()) : -1;
}

long long CountFreeSpace(const char* path, int workers) {
    const auto index = banksift::FreeSpaceIndex::Build(banksift::OpenLogFlags(path), {}, workers,
                                                       banksift::DefaultFreeRunSize);
    return index ? static_cast<long long>(index->length()) : -1;
}

} // namespace

int main(int argc, char** argv) {
    const double entered = Now();
#ifdef __GLIBC__
    // As banksift-cli: one heap for every thread.
    ::mallopt(M_ARENA_MAX, 1);
#endif
    const bool viewed = argc >= 3 && std::strcmp(argv[1], "view") == 0;
    const bool scan = viewed || (argc >= 3 && std::strcmp(argv[1], "scan") == 0);
    const bool free = argc >= 3 && std::strcmp(argv[1], "free") == 0;
    const bool read = argc == 3 && std::strcmp(argv[1], "pread4") == 0;
    const int workers = (scan || free) && argc == 4 ? std::atoi(argv[3]) : 0;
    if ((!scan && !free && !read) || argc > 4 || workers < 0) {
        std::fprintf(stderr,
                     "usage: scan_once scan|view|free LOG [WORKERS] | scan_once pread4 LOG\n");
        return 2;
    }
    try {
        const double opened = Now();
        const auto start = std::chrono::steady_clock::now();
        const long long bytes = scan   ? Scan(argv[2], workers, viewed)
                                : free ? CountFreeSpace(argv[2], workers)
                                       : ParallelRead(argv[2]);
        const double returned = Now();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const long peak = PeakResidentKiB();
        const double printing = Now();
        std::printf("%.9f %lld %ld %.9f %.9f %.9f %.9f %.9f %.9f %.9f %.9f %.9f\n", took.count(),
                    bytes, peak, constructed, entered, opened,
                    std::max(stamps.lastReadEnd.load(), opened), returned, printing,
                    stamps.longestFirstStretch.load(), stamps.lastHelperStart.load(),
                    stamps.lastHelperEnd.load());
    } catch (const banksift::ScanError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
