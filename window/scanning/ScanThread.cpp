#include "window/scanning/ScanThread.h"

#include "scan/ScanError.h"
#include "window/scanning/ScanErrorMessage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace banksift {

struct ScanThread::Job {
    Job(ScanRequest scanned, ScanFunction function)
        : request(std::move(scanned)), scan(std::move(function)) {}

    // Read by the worker, which may outlive the ScanThread.
    const ScanRequest request;
    const ScanFunction scan;
    std::atomic<bool> cancelled{false};
    std::atomic<int> percent{0};
    // Written by the worker before it ends, read by the owner once it has joined it.
    std::optional<BankMap> banks;
    std::exception_ptr failure;
    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false; // under endMutex
    std::thread thread; // the owner's own
};

// The workers' way back to their owner, cut when the owner goes.
struct ScanThread::Link {
    std::mutex mutex;
    ScanThread* owner = nullptr;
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

} // namespace

ScanThread::ScanThread(ScanFunction scan, std::chrono::milliseconds earlierReadWait)
    : scan_(std::move(scan)), link_(std::make_shared<Link>()) {
    link_->owner = this;
    waitTimer_.setSingleShot(true);
    waitTimer_.setInterval(earlierReadWait);
    connect(&waitTimer_, &QTimer::timeout, this, &ScanThread::giveUpWaiting);
    // The workers emit these on their own threads; the queue brings them to this one.
    connect(this, &ScanThread::workerProgressed, this, &ScanThread::reportProgress,
            Qt::QueuedConnection);
    connect(this, &ScanThread::workerEnded, this, &ScanThread::reapEnded, Qt::QueuedConnection);
}

ScanThread::~ScanThread() {
    {
        const std::lock_guard lock(link_->mutex);
        link_->owner = nullptr; // no worker calls back from now on
    }
    for (const std::shared_ptr<Job>& job : jobs_)
        job->cancelled = true;
    const auto deadline = std::chrono::steady_clock::now() + WorkerEndWait;
    for (const std::shared_ptr<Job>& job : jobs_) {
        std::unique_lock lock(job->endMutex);
        const bool ended = job->endSignal.wait_until(lock, deadline, [&] { return job->ended; });
        lock.unlock();
        if (ended)
            job->thread.join(); // it has only to return
        else
            job->thread.detach(); // it holds its job, its scan function and its open log
    }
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
        current_->cancelled = true;
    current_.reset();
    waiting_.reset();
    waitTimer_.stop();
    finished_ = {};
}

bool ScanThread::isBeingRead(const ScanRequest& request) const {
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const std::shared_ptr<Job>& job) {
        return job->request.directory == request.directory && job->request.name == request.name;
    });
}

void ScanThread::launch() {
    auto job = std::make_shared<Job>(std::move(*waiting_), scan_);
    waiting_.reset();
    try {
        job->thread = std::thread([job, link = link_] { work(*job, *link); });
    } catch (const std::system_error& error) {
        deliver(
            ScanFailure{QStringLiteral("Cannot scan %1: %2")
                            .arg(job->request.displayPath, QString::fromLocal8Bit(error.what()))});
        return;
    }
    jobs_.push_back(job);
    current_ = job;
}

void ScanThread::notify(Link& link, void (ScanThread::*signal)(QPrivateSignal)) {
    const std::lock_guard lock(link.mutex);
    if (ScanThread* owner = link.owner)
        Q_EMIT(owner->*signal)(QPrivateSignal());
}

// On the worker's thread: it reads only its job and writes only its results; the owner hears of
// its progress and end through the event queue, as long as the owner is there.
void ScanThread::work(Job& job, Link& link) {
    int lastPercent = 0;
    const ScanProgress progress = [&job, &link, &lastPercent](std::int64_t done,
                                                              std::int64_t total) {
        if (job.cancelled)
            return false;
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        // At most a hundred calls reach the window, however long the log.
        if (percent != lastPercent) {
            lastPercent = percent;
            job.percent = percent;
            notify(link, &ScanThread::workerProgressed);
        }
        return true;
    };
    try {
        job.banks = job.scan(job.request.directory, job.request.name, progress);
    } catch (...) {
        job.failure = std::current_exception();
    }
    {
        const std::lock_guard lock(job.endMutex);
        job.ended = true;
    }
    job.endSignal.notify_all();
    notify(link, &ScanThread::workerEnded);
}

void ScanThread::reportProgress() {
    if (current_)
        Q_EMIT progressed(current_->percent);
}

void ScanThread::reapEnded() {
    std::shared_ptr<Job> delivered;
    std::erase_if(jobs_, [&](const std::shared_ptr<Job>& job) {
        {
            const std::lock_guard lock(job->endMutex);
            if (!job->ended)
                return false;
        }
        job->thread.join(); // it has only to return
        if (job == current_)
            delivered = job;
        return true; // a cancelled job's result is dropped with it
    });
    if (delivered) {
        current_.reset();
        if (delivered->failure)
            deliver(DescribeFailure(delivered->failure, delivered->request.displayPath));
        else if (delivered->banks)
            deliver(std::move(*delivered->banks));
        else
            deliver(ScanStopped{});
    }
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
