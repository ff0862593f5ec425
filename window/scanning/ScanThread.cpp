#include "window/scanning/ScanThread.h"

#include "scan/PathJoin.h"
#include "scan/Rom.h"
#include "scan/ScanError.h"
#include "window/scanning/ScanErrorMessage.h"
#include "window/threads/BlockingCall.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace banksift {

// What a worker reads and writes; it may outlive the ScanThread.
struct ScanThread::Work {
    Work(ScanThread* thread, ScanRequest scanned, ScanFunction function)
        : owner(thread), request(std::move(scanned)), scan(std::move(function)) {}

    ScanThread* const owner; // only for news, which reach it only while it is there
    const ScanRequest request;
    const ScanFunction scan;
    std::atomic<bool> cancelled{false};
    std::atomic<int> percent{0};
};

// A worker as its owner sees it: the scan's thread, which hands back the bank map.
struct ScanThread::Job {
    std::shared_ptr<Work> work;
    std::unique_ptr<BlockingCall<ScanOutcome>> call;
};

namespace {

ScanFailure DescribeFailure(const std::exception_ptr& failure, const QString& path) {
    try {
        std::rethrow_exception(failure);
    } catch (const ScanError& error) {
        return {DescribeScanError(error)};
    } catch (const std::bad_alloc&) {
        return {QStringLiteral("Not enough memory to scan %1").arg(path)};
    } catch (const std::exception& error) {
        return {
            QStringLiteral("Cannot scan %1: %2").arg(path, QString::fromLocal8Bit(error.what()))};
    } catch (...) {
        return {QStringLiteral("Cannot scan %1").arg(path)};
    }
}

// What a returned worker hands back.
ScanOutcome OutcomeOf(BlockingCall<ScanOutcome>& call, const QString& path) {
    try {
        return call.take();
    } catch (...) {
        return DescribeFailure(std::current_exception(), path);
    }
}

} // namespace

ScanThread::ScanThread(ScanFunction scan, std::chrono::milliseconds earlierReadWait)
    : scan_(std::move(scan)) {
    waitTimer_.setSingleShot(true);
    waitTimer_.setInterval(earlierReadWait);
    connect(&waitTimer_, &QTimer::timeout, this, &ScanThread::giveUpWaiting);
}

ScanThread::~ScanThread() {
    for (const std::unique_ptr<Job>& job : jobs_)
        job->work->cancelled = true;
    const auto deadline = std::chrono::steady_clock::now() + WorkerEndWait;
    for (const std::unique_ptr<Job>& job : jobs_)
        job->call->waitUntil(deadline);
    jobs_.clear(); // joins those that returned; the rest hold their work and their open log
}

bool ScanThread::start(ScanRequest request, Finished finished) {
    if (busy())
        return false;
    finished_ = std::move(finished);
    waiting_ = std::move(request);
    if (isBeingRead(*waiting_))
        waitTimer_.start(); // reapEnded launches it once the earlier read returns
    else
        launch();
    return true;
}

void ScanThread::cancel() {
    if (current_)
        current_->work->cancelled = true;
    current_ = nullptr;
    waiting_.reset();
    waitTimer_.stop();
    finished_ = {};
}

bool ScanThread::isBeingRead(const ScanRequest& request) const {
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const std::unique_ptr<Job>& job) {
        const ScanRequest& read = job->work->request;
        return read.directory == request.directory && read.name == request.name;
    });
}

void ScanThread::launch() {
    const QString path = waiting_->displayPath;
    std::unique_ptr<Job> job;
    try {
        // Room made first: once the thread runs, nothing is left that could throw.
        jobs_.reserve(jobs_.size() + 1);
        job = std::make_unique<Job>();
        job->work = std::make_shared<Work>(this, std::move(*waiting_), scan_);
        job->call = std::make_unique<BlockingCall<ScanOutcome>>(
            [work = job->work] { return ScanThread::work(*work); }, this, [this] { reapEnded(); });
    } catch (...) {
        const QString why = StartRefusal();
        waiting_.reset();
        // Where the address space runs short, no thread's stack fits.
        deliver(
            ScanFailure{QStringLiteral("Not enough memory to scan %1: no thread could start (%2)")
                            .arg(path, why)});
        return;
    }
    waiting_.reset();
    current_ = job.get();
    jobs_.push_back(std::move(job));
}

// On the worker's thread: it reads only its work and writes only its result; the owner hears of
// its progress through the event queue, as long as the owner is there. The scan may call progress
// from threads of its own, one at a time.
ScanOutcome ScanThread::work(Work& work) {
    int lastPercent = 0;
    const OwnerLink owner = CurrentOwnerLink();
    const ScanProgress progress = [&work, &lastPercent, &owner](std::int64_t done,
                                                                std::int64_t total) {
        if (work.cancelled)
            return false;
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        // At most a hundred calls reach the window, however long the log.
        if (percent != lastPercent) {
            lastPercent = percent;
            work.percent = percent;
            owner.post([thread = work.owner] { thread->reportProgress(); });
        }
        return true;
    };
    const ScanRequest& request = work.request;
    if (request.more.empty()) {
        std::optional<BankMap> banks = work.scan(request.directory, request.name, progress);
        if (!banks)
            return ScanStopped{};
        return std::move(*banks);
    }
    // One read of the logs gives their report as one: the first log's banks and their free space;
    // the report reads the others' own banks after.
    std::vector<std::string> paths{JoinPath(request.directory, request.name)};
    paths.insert(paths.end(), request.more.begin(), request.more.end());
    std::optional<LogsRead> read = ReadLogsCombined(paths, progress, request.freeFrom);
    if (!read)
        return ScanStopped{};
    if (std::optional<BankMap>& first = read->logs.front().banks)
        first->setRom(std::make_shared<const RomCheck>(
            CheckRomBeside(*first, request.directory, request.name)));
    return std::move(*read);
}

void ScanThread::reportProgress() {
    if (current_)
        Q_EMIT progressed(current_->work->percent);
}

// When a worker has returned.
void ScanThread::reapEnded() {
    std::unique_ptr<Job> delivered;
    for (auto job = jobs_.begin(); job != jobs_.end();) {
        if (!(*job)->call->returned()) {
            ++job;
            continue;
        }
        if (job->get() == current_)
            delivered = std::move(*job);
        job = jobs_.erase(job); // joins it; a cancelled job's result is dropped with it
    }
    if (delivered) {
        current_ = nullptr;
        deliver(OutcomeOf(*delivered->call, delivered->work->request.displayPath));
    }
    // Only once no worker reads its log any more: another log's end does not count.
    if (waiting_ && !isBeingRead(*waiting_)) {
        waitTimer_.stop();
        launch();
    }
}

void ScanThread::giveUpWaiting() {
    if (!waiting_)
        return;
    const QString path = waiting_->displayPath;
    waiting_.reset();
    deliver(ScanFailure{
        QStringLiteral("Cannot scan %1: its previous read has not returned yet").arg(path)});
}

void ScanThread::deliver(ScanOutcome outcome) {
    std::exchange(finished_, {})(std::move(outcome));
}

} // namespace banksift
