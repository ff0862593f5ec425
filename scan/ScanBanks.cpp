#include "scan/AlignedBuffer.h"
#include "scan/BankScan.h"
#include "scan/FileView.h"
#include "scan/LogFile.h"
#include "scan/LogLayout.h"
#include "scan/PassControl.h"
#include "scan/PathJoin.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"
#include "scan/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

namespace banksift {

namespace {

constexpr std::int64_t BanksPerStretch = StretchSize / BankSize;

// On a view, a worker takes 2 MiB at once: the span of one page table, whose lock the workers
// that fault pages in under it would wait for.
constexpr std::int64_t ViewedStretchesAtOnce = (std::int64_t{2} << 20) / StretchSize;
static_assert(StretchSize % BankSize == 0 && BanksPerStretch % BankMap::BanksPerWord == 0,
              "each stretch's verdicts fill whole words of the map, so workers never share one");
static_assert(StretchSize % static_cast<std::int64_t>(PieceSize) == 0 &&
                  PieceSize % static_cast<std::size_t>(BankSize) == 0,
              "a stretch is read in whole pieces of whole banks");

std::int64_t BankFloor(std::int64_t offset) noexcept {
    return offset / BankSize * BankSize;
}

std::int64_t BankCeil(std::int64_t offset) noexcept {
    return BankFloor(offset + BankSize - 1);
}

// Where an unused bank's tail holds read flags: the tail marker let it count as unused. Its bytes
// before the tail are all zero.
std::optional<BankMap::TailRead> TailReadOf(std::span<const unsigned char> bank,
                                            std::int64_t index) {
    constexpr std::size_t Tail = BankSize - 8;
    std::optional<BankMap::TailRead> read;
    for (std::size_t at = Tail; at < bank.size(); ++at) {
        if (bank[at] == 0)
            continue;
        if (!read)
            read = BankMap::TailRead{index, static_cast<std::int32_t>(at), 0};
        read->last = static_cast<std::int32_t>(at);
    }
    return read;
}

} // namespace

void DecideBanks(std::span<const unsigned char> bytes, std::int64_t firstBank, BankMap& banks,
                 std::vector<BankMap::TailRead>& tailReads) {
    for (std::size_t at = 0; at < bytes.size(); at += BankSize, ++firstBank) {
        const auto size = std::min<std::size_t>(BankSize, bytes.size() - at);
        if (IsBankUsed(bytes.subspan(at, size)))
            banks.markUsed(firstBank);
        else if (const auto read = TailReadOf(bytes.subspan(at, size), firstBank))
            tailReads.push_back(*read);
    }
}

namespace {

// The seams given, and the real calls where none is.
ScanSeams WithDefaults(const ScanSeams& given) {
    ScanSeams seams = given;
    if (!seams.read)
        seams.read = [](const LogFile& file, std::int64_t offset, std::span<unsigned char> buffer) {
            file.read(offset, buffer);
        };
    if (!seams.findData)
        seams.findData = [](const LogFile& file, std::int64_t from) { return file.findData(from); };
    if (!seams.getBuffer)
        seams.getBuffer = [](std::size_t size) { return std::make_unique<AlignedBuffer>(size); };
    return seams;
}

// What a worker keeps between its stretches, made by the calling thread: a worker on a view then
// allocates nothing, since a thread's first allocation maps a heap of its own and trims it, which
// waits for the other workers' page faults and stops each of their cores to flush its view of the
// memory.
struct WorkerSlot {
    WorkerSlot() { found.reserve(static_cast<std::size_t>(BanksPerStretch)); }

    std::unique_ptr<AlignedBuffer> buffer; // none on a view
    std::vector<BankMap::TailRead> found;  // a stretch's tail-read banks, before they are kept
};

// What the workers share. Each stretch is read and decided by the worker that took it, piece by
// piece, so the bytes are judged while they are still in that core's cache.
class SharedScan {
public:
    // pieceSize is how much a worker reads at once; with a view of the file, none is read.
    // Offsets are the flags' own, counted from start in the file.
    SharedScan(const LogFile& file, std::int64_t start, const ScanSeams& seams, BankMap& banks,
               const ScanProgress& progress, bool sparse, std::int64_t pieceSize,
               const FileView* view)
        : file_(file), view_(view), start_(start), length_(file.length() - start), seams_(seams),
          banks_(banks), control_(progress, length_), sparse_(sparse),
          stretches_((length_ + StretchSize - 1) / StretchSize), lead_(start % BankSize),
          bufferSize_(static_cast<std::size_t>(std::min(pieceSize, BankCeil(length_)) + lead_)) {}

    // Takes stretches until none is left or the scan stops; never throws. False when it got no
    // buffer, and then it took no stretch. The buffer is left in the slot for the calling thread
    // to free once the workers are joined: freeing it here would unmap it while the others run,
    // and the system would stop each of their cores to flush its view of the memory.
    bool work(WorkerSlot& slot) noexcept {
        std::unique_ptr<AlignedBuffer>& buffer = slot.buffer;
        // A worker that starts late, with nothing left to take, costs no buffer.
        if (!hasWorkLeft())
            return true;
        try {
            if (view_ == nullptr)
                buffer = getBuffer();
        } catch (...) {
            control_.fail(std::current_exception());
            return true;
        }
        if (view_ == nullptr && !buffer)
            return false;
        try {
            const std::int64_t take = view_ != nullptr ? ViewedStretchesAtOnce : 1;
            while (!control_.stopped()) {
                const std::int64_t first = next_.fetch_add(take, std::memory_order_relaxed);
                for (std::int64_t index = first; index < first + take; ++index) {
                    if (index >= stretches_)
                        return true;
                    const std::int64_t begin = index * StretchSize;
                    const std::int64_t end = view_ != nullptr
                                                 ? decideViewed(begin, slot.found)
                                                 : decideStretches(index, buffer.get());
                    if (!control_.finish(end - begin))
                        return true;
                }
            }
        } catch (...) {
            control_.fail(std::current_exception());
        }
        return true;
    }

    // Whether stretches are left that no worker took, though the scan has not stopped.
    bool hasWorkLeft() const noexcept {
        return !control_.stopped() && next_.load(std::memory_order_relaxed) < stretches_;
    }

    // After every worker has been joined: the banks read in their tails, in no order.
    std::vector<BankMap::TailRead> takeTailReads() { return std::move(tailReads_); }

    // After every worker has been joined: rethrows the first failure; false when progress stopped.
    bool completed() const { return control_.completed(); }

private:
    // A piece's buffer or, short of memory, one bank's; empty when not even that is to be had.
    std::unique_ptr<AlignedBuffer> getBuffer() {
        for (const std::size_t size : {bufferSize_, static_cast<std::size_t>(BankSize + lead_)}) {
            try {
                return seams_.getBuffer(size);
            } catch (const std::bad_alloc&) {
            }
        }
        return nullptr;
    }

    // Decides stretch index, and the stretches after it that lie wholly in the same hole when no
    // worker has taken them yet; returns the end of what it decided.
    std::int64_t decideStretches(std::int64_t index, const AlignedBuffer* buffer) {
        const std::int64_t begin = index * StretchSize;
        const std::int64_t end = std::min(begin + StretchSize, length_);
        if (!sparse_) {
            decideRange(begin, end, buffer);
            return end;
        }
        for (std::int64_t at = begin; at < end;) {
            const LogFile::DataRun run = findData(at);
            // A bank partly in a hole is read whole: the hole reads as zero.
            const std::int64_t from = BankFloor(std::max(run.begin, at));
            if (from >= end)
                return at == begin ? skipHole(index, run.begin) : end;
            const std::int64_t to = std::min(std::max(BankCeil(run.end), from + BankSize), end);
            decideRange(from, to, buffer);
            at = to;
        }
        return end;
    }

    // Stretch index lies wholly in a hole that goes on to dataBegin: the stretches up to the one
    // that holds dataBegin are taken along, unless another worker took the next one first.
    std::int64_t skipHole(std::int64_t index, std::int64_t dataBegin) {
        const std::int64_t dataStretch = std::min(dataBegin / StretchSize, stretches_);
        std::int64_t expected = index + 1;
        if (dataStretch > expected &&
            next_.compare_exchange_strong(expected, dataStretch, std::memory_order_relaxed))
            return std::min(dataStretch * StretchSize, length_);
        return std::min((index + 1) * StretchSize, length_);
    }

    // Reads and decides the banks from from to to, a buffer at a time. Each read starts on a page
    // of the file, the header's bytes before a bank read along: a copy out of the system's cache
    // from the middle of a page costs twice as much.
    void decideRange(std::int64_t from, std::int64_t to, const AlignedBuffer* buffer) {
        const auto piece = static_cast<std::int64_t>(buffer->size()) - lead_;
        for (std::int64_t at = from; at < to; at += piece) {
            const auto bytes =
                buffer->first(static_cast<std::size_t>(lead_ + std::min(piece, to - at)));
            seams_.read(file_, start_ + at - lead_, bytes);
            std::vector<BankMap::TailRead> found;
            DecideBanks(bytes.subspan(static_cast<std::size_t>(lead_)), at / BankSize, banks_,
                        found);
            keep(found);
        }
    }

    // Decides the stretch from from on the view's bytes, its tail-read banks gathered in found
    // (room made for all), and returns where it ends; a file that shrank under the view fails as
    // a short read does.
    std::int64_t decideViewed(std::int64_t from, std::vector<BankMap::TailRead>& found) {
        const std::int64_t to = std::min(from + StretchSize, length_);
        found.clear();
        const auto bytes = view_->bytes().subspan(static_cast<std::size_t>(start_ + from),
                                                  static_cast<std::size_t>(to - from));
        auto decide = [&] { DecideBanks(bytes, from / BankSize, banks_, found); };
        if (!ReadViewed(decide))
            throw ScanError::Shrunk(file_.path());
        keep(found);
        return to;
    }

    // Adds a piece's tail-read banks to the scan's.
    void keep(const std::vector<BankMap::TailRead>& found) {
        if (found.empty())
            return;
        const std::lock_guard lock(mutex_);
        tailReads_.insert(tailReads_.end(), found.begin(), found.end());
    }

    // The run of data at or after the flag offset from, in flag offsets.
    LogFile::DataRun findData(std::int64_t from) const {
        const LogFile::DataRun run = seams_.findData(file_, start_ + from);
        return {run.begin - start_, run.end - start_};
    }

    const LogFile& file_;
    const FileView* view_; // none: the file is read into each worker's buffer
    const std::int64_t start_;
    const std::int64_t length_;
    const ScanSeams& seams_;
    BankMap& banks_;
    PassControl control_;
    const bool sparse_;
    const std::int64_t stretches_;
    const std::int64_t lead_; // bytes of the file's page before each bank
    const std::size_t bufferSize_;
    std::atomic<std::int64_t> next_{0};

    std::mutex mutex_; // guards what follows
    std::vector<BankMap::TailRead> tailReads_;
};

// The helpers of a scan and what each keeps between its stretches; joined when their owner goes,
// on every way out.
class WorkerThreads {
public:
    explicit WorkerThreads(const ScanSeams& seams) : threads_(seams.startWorker) {}
    ~WorkerThreads() { joinAll(); }

    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Starts up to count threads running scan.work(); fewer when the system refuses more, since
    // the calling thread finishes the scan alone if need be.
    void start(int count, SharedScan& scan) noexcept {
        try {
            slots_.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc&) {
            return;
        }
        threads_.start(count,
                       [this, &scan](int i) { scan.work(slots_[static_cast<std::size_t>(i)]); });
    }

    // Joins every thread, then frees the buffers they left.
    void joinAll() noexcept {
        threads_.join();
        slots_.clear();
    }

private:
    std::vector<WorkerSlot> slots_; // one a thread, each its own
    HelperThreads threads_;
};

// Whether the log's first bytes of data and, when it has no holes, its last bytes are in the
// system's cache (a hole that was never read is not).
bool IsCached(const LogFile& file, std::int64_t dataBegin, bool sparse) {
    const AlignedBuffer probe(static_cast<std::size_t>(CacheProbeSize));
    const auto scratch = probe.first(probe.size());
    const std::int64_t last = std::max<std::int64_t>(file.length() - CacheProbeSize, 0);
    if (!file.isCached(std::min(BankFloor(dataBegin), last), scratch))
        return false;
    return sparse || file.isCached(last, scratch);
}

struct ScanPlan {
    int workers = 1;
    std::int64_t pieceSize = static_cast<std::int64_t>(PieceSize);
};

// Several workers when the log is long and can be read from the cache; from the disk, the calling
// thread alone reads a stretch at a time, as a plain copy does.
ScanPlan PlanFor(const LogFile& file, std::int64_t dataBegin, bool sparse, bool viewed) {
    const int workers =
        ScanWorkerCount(file.length(), viewed ? BytesPerViewedWorker : BytesPerScanWorker);
    if (workers == 1)
        return {};
    if (IsCached(file, dataBegin, sparse))
        return {workers};
    return {1, StretchSize};
}

} // namespace

int ScanWorkerCount(std::int64_t length, std::int64_t bytesPerWorker) noexcept {
    if (length <= ParallelScanAbove)
        return 1;
    return static_cast<int>(
        std::min<std::int64_t>({UsableCores(), MaxScanWorkers, length / bytesPerWorker}));
}

std::optional<BankMap> ScanLog(const LogFile& file, const LogLayout& layout,
                               const ScanProgress& progress, const ScanSeams& givenSeams) {
    const std::int64_t start = layout.flagsOffset;
    BankMap banks = BankMap::ForLog(file.length() - start);
    banks.setLayout(layout);
    if (banks.length() == 0)
        return banks;
    const ScanSeams seams = WithDefaults(givenSeams);
    const LogFile::DataRun firstRun = seams.findData(file, start);
    const bool sparse = firstRun.begin > start || firstRun.end < file.length();
    // Where asked, workers that share a cached log decide it on a view of it, unless a test
    // reads the log or hands out the buffers; a log with holes is read, its holes skipped.
    std::optional<FileView> view;
    if (seams.viewLeftToExit && !sparse && !givenSeams.read && !givenSeams.getBuffer &&
        (seams.workers > 1 || file.length() > ParallelScanAbove))
        view.emplace(file);
    const bool viewable = view && !view->empty();
    const ScanPlan plan = seams.workers > 0 ? ScanPlan{seams.workers}
                                            : PlanFor(file, firstRun.begin, sparse, viewable);
    FileView* const viewed = viewable && plan.workers > 1 ? &*view : nullptr;
    if (viewed != nullptr)
        viewed->leaveToExit();
    SharedScan scan(file, start, seams, banks, progress, sparse, plan.pieceSize, viewed);
    WorkerSlot own;
    {
        WorkerThreads helpers(seams);
        helpers.start(plan.workers - 1, scan);
        // Without a buffer of its own, the calling thread leaves the stretches to the others.
        scan.work(own);
    }
    // Every other worker is gone: what they left is the calling thread's alone.
    if (scan.hasWorkLeft() && !scan.work(own))
        throw std::bad_alloc();
    if (!scan.completed())
        return std::nullopt;
    // A view reads zeros where the file shrank within its last page.
    if (viewed != nullptr && file.stamp().length < file.length())
        throw ScanError::Shrunk(file.path());
    banks.setTailReads(scan.takeTailReads());
    return banks;
}

std::optional<BankMap> ScanLog(const LogFile& file, const ScanProgress& progress,
                               const ScanSeams& seams) {
    return ScanLog(file, ReadLayout(file), progress, seams);
}

std::optional<BankMap> ScanBanks(std::string_view directory, std::string_view name,
                                 const ScanProgress& progress) {
    const LogFile file(JoinPath(directory, name));
    return ScanLog(file, progress, ScanSeams{});
}

} // namespace banksift
