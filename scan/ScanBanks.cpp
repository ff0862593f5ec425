#include "scan/AlignedBuffer.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/PathJoin.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace banksift {

namespace {

constexpr auto StretchSize = static_cast<std::int64_t>(ReadChunkSize);
constexpr std::int64_t BanksPerStretch = StretchSize / BankSize;
static_assert(StretchSize % BankSize == 0 && BanksPerStretch % BankMap::BanksPerWord == 0,
              "each stretch's verdicts fill whole words of the map, so workers never share one");

// Decides the banks of one stretch; firstBank is the index of its first bank.
void DecideStretch(std::span<const unsigned char> stretch, std::int64_t firstBank, BankMap& banks) {
    for (std::size_t at = 0; at < stretch.size(); at += BankSize, ++firstBank) {
        const auto size = std::min<std::size_t>(BankSize, stretch.size() - at);
        if (IsBankUsed(stretch.subspan(at, size)))
            banks.markUsed(firstBank);
    }
}

// What the workers share. Each stretch is read and decided by the worker that took it, so the
// bytes are judged while they are still in that core's cache.
class SharedScan {
public:
    SharedScan(const LogFile& file, BankMap& banks, const ScanProgress& progress)
        : file_(file), banks_(banks), progress_(progress),
          stretches_((file.length() + StretchSize - 1) / StretchSize) {}

    // Takes stretches in file order until none is left or the scan stops; never throws.
    void work() noexcept {
        try {
            const AlignedBuffer buffer(
                static_cast<std::size_t>(std::min(StretchSize, file_.length())));
            while (!stop_.load(std::memory_order_relaxed)) {
                const std::int64_t index = next_.fetch_add(1, std::memory_order_relaxed);
                if (index >= stretches_)
                    return;
                const std::int64_t offset = index * StretchSize;
                const auto stretch = buffer.first(
                    static_cast<std::size_t>(std::min(StretchSize, file_.length() - offset)));
                file_.read(offset, stretch);
                DecideStretch(stretch, index * BanksPerStretch, banks_);
                if (!finishStretch(static_cast<std::int64_t>(stretch.size())))
                    return;
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // After every worker has been joined: rethrows the first failure; false when progress stopped.
    bool completed() const {
        if (error_)
            std::rethrow_exception(error_);
        return !cancelled_;
    }

private:
    // Counts a finished stretch and tells progress; false once the scan has stopped.
    bool finishStretch(std::int64_t size) {
        const std::lock_guard lock(mutex_);
        if (stop_.load(std::memory_order_relaxed))
            return false;
        done_ += size;
        if (progress_ && !progress_(done_, file_.length())) {
            cancelled_ = true;
            stop_.store(true, std::memory_order_relaxed);
            return false;
        }
        return true;
    }

    // The first failure or stop wins; what comes after it is dropped.
    void fail(std::exception_ptr error) noexcept {
        const std::lock_guard lock(mutex_);
        if (stop_.load(std::memory_order_relaxed))
            return;
        error_ = std::move(error);
        stop_.store(true, std::memory_order_relaxed);
    }

    const LogFile& file_;
    BankMap& banks_;
    const ScanProgress& progress_;
    const std::int64_t stretches_;
    std::atomic<std::int64_t> next_{0};
    std::atomic<bool> stop_{false};

    std::mutex mutex_; // guards what follows and serialises the calls of progress
    std::int64_t done_ = 0;
    bool cancelled_ = false;
    std::exception_ptr error_;
};

// Threads that are joined when their owner goes, on every way out.
class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads() { joinAll(); }

    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts up to count threads running scan.work(); fewer when the system refuses more, since
    // the calling thread finishes the scan alone if need be.
    void start(int count, SharedScan& scan) {
        threads_.reserve(static_cast<std::size_t>(count));
        try {
            for (int i = 0; i < count; ++i)
                threads_.emplace_back([&scan] { scan.work(); });
        } catch (const std::system_error&) {
        }
    }

    void joinAll() noexcept {
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

private:
    std::vector<std::thread> threads_;
};

// The workers for file: several when it can be read from the cache, else the calling thread.
int WorkersFor(const LogFile& file) {
    const int workers = ScanWorkerCount(file.length());
    if (workers == 1)
        return 1;
    const AlignedBuffer probe(static_cast<std::size_t>(CacheProbeSize));
    const bool cached = file.isCached(0, probe.first(probe.size())) &&
                        file.isCached(file.length() - CacheProbeSize, probe.first(probe.size()));
    return cached ? workers : 1;
}

} // namespace

int ScanWorkerCount(std::int64_t length) noexcept {
    if (length <= ParallelScanAbove)
        return 1;
    const auto cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, MaxScanWorkers);
}

std::optional<BankMap> ScanBanks(std::string_view directory, std::string_view name,
                                 const ScanProgress& progress) {
    const LogFile file(JoinPath(directory, name));
    BankMap banks = BankMap::ForLog(file.length());
    if (file.length() == 0)
        return banks;
    SharedScan scan(file, banks, progress);
    {
        WorkerThreads helpers;
        helpers.start(WorkersFor(file) - 1, scan);
        scan.work();
    }
    if (!scan.completed())
        return std::nullopt;
    return banks;
}

} // namespace banksift
