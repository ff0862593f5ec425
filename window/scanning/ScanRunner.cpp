#include "window/scanning/ScanRunner.h"

#include "scan/ScanError.h"
#include "window/messages/PlainLabel.h"
#include "window/scanning/ScanErrorMessage.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <algorithm>
#include <atomic>
#include <system_error>

namespace banksift {

struct ScanRunner::Job {
    explicit Job(ScanRequest scanned) : request(std::move(scanned)) {}

    const ScanRequest request;
    std::atomic<bool> cancelled{false};
    std::atomic<int> percent{0};
    std::atomic<bool> ended{false};
    // Written by the worker before it ends, read by the runner once it has joined it.
    std::optional<BankMap> banks;
    std::exception_ptr failure;
    std::thread thread; // the runner's own
};

namespace {

ScanOutcome FailureOutcome(const std::exception_ptr& failure, const QString& path) {
    try {
        std::rethrow_exception(failure);
    } catch (const ScanError& error) {
        return {std::nullopt, DescribeScanError(error)};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, QStringLiteral("Not enough memory to scan %1").arg(path)};
    } catch (const std::exception& error) {
        return {
            std::nullopt,
            QStringLiteral("Cannot scan %1: %2").arg(path, QString::fromLocal8Bit(error.what()))};
    } catch (...) {
        return {std::nullopt, QStringLiteral("Cannot scan %1").arg(path)};
    }
}

} // namespace

ScanRunner::ScanRunner(QWidget* window, ScanFunction scan, std::chrono::milliseconds dialogDelay)
    : window_(window), scan_(std::move(scan)) {
    dialogTimer_.setSingleShot(true);
    dialogTimer_.setInterval(dialogDelay);
    connect(&dialogTimer_, &QTimer::timeout, this, &ScanRunner::openDialog);
}

ScanRunner::~ScanRunner() {
    for (const std::shared_ptr<Job>& job : jobs_)
        job->cancelled = true;
    for (const std::shared_ptr<Job>& job : jobs_)
        job->thread.join();
    current_.reset();
    delete dialog_;
    endFeedback();
}

bool ScanRunner::start(ScanRequest request, Finished finished) {
    if (busy())
        return false;
    auto job = std::make_shared<Job>(std::move(request));
    jobs_.push_back(job);
    current_ = job;
    finished_ = std::move(finished);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    try {
        job->thread = std::thread([this, &worked = *job] { work(worked); });
    } catch (const std::system_error& error) {
        jobs_.pop_back();
        current_.reset();
        endFeedback();
        std::exchange(finished_, {})(
            {std::nullopt,
             QStringLiteral("Cannot scan %1: %2")
                 .arg(job->request.displayPath, QString::fromLocal8Bit(error.what()))});
        return true;
    }
    dialogTimer_.start();
    return true;
}

void ScanRunner::cancel() {
    if (!current_)
        return;
    current_->cancelled = true;
    current_.reset();
    finished_ = {};
    endFeedback();
    Q_EMIT cancelled();
}

// On the worker's thread: it reads only the request and writes only its results; the runner, which
// joins it before the job goes, hears of its progress and end through the event queue.
void ScanRunner::work(Job& job) {
    int lastPercent = 0;
    const ScanProgress progress = [this, &job, &lastPercent](std::int64_t done,
                                                             std::int64_t total) {
        if (job.cancelled)
            return false;
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        // At most a hundred calls reach the window, however long the log.
        if (percent != lastPercent) {
            lastPercent = percent;
            job.percent = percent;
            QMetaObject::invokeMethod(this, "showProgress", Qt::QueuedConnection);
        }
        return true;
    };
    try {
        job.banks = scan_(job.request.directory, job.request.name, progress);
    } catch (...) {
        job.failure = std::current_exception();
    }
    job.ended = true;
    QMetaObject::invokeMethod(this, "reapEnded", Qt::QueuedConnection);
}

// The bar itself: the dialog's own setValue would run the event loop while the dialog is modal.
void ScanRunner::showProgress() {
    if (current_ && bar_)
        bar_->setValue(current_->percent);
}

void ScanRunner::reapEnded() {
    std::shared_ptr<Job> delivered;
    std::erase_if(jobs_, [&](const std::shared_ptr<Job>& job) {
        if (!job->ended)
            return false;
        job->thread.join(); // it has only to return
        if (job == current_)
            delivered = job;
        return true; // a cancelled job's result is dropped with it
    });
    if (!delivered)
        return;
    ScanOutcome outcome = delivered->failure
                              ? FailureOutcome(delivered->failure, delivered->request.displayPath)
                              : ScanOutcome{std::move(delivered->banks), {}};
    current_.reset();
    endFeedback();
    std::exchange(finished_, {})(std::move(outcome));
}

void ScanRunner::openDialog() {
    if (!current_)
        return;
    auto* dialog = new QProgressDialog(window_);
    dialog->setObjectName(QStringLiteral("scanProgress"));
    dialog->setWindowTitle(QStringLiteral("BankSift"));
    dialog->setLabel(
        MakePlainLabel(QStringLiteral("Scanning %1…").arg(current_->request.displayName)));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    bar_ = new QProgressBar(dialog);
    dialog->setBar(bar_);
    dialog->setRange(0, 100);
    bar_->setValue(current_->percent);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QProgressDialog::canceled, this, &ScanRunner::cancel);
    connect(dialog, &QDialog::rejected, this, &ScanRunner::cancel);
    dialog_ = dialog;
    dialog->show();
}

void ScanRunner::endFeedback() {
    dialogTimer_.stop();
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->hide();
        dialog_->deleteLater(); // it may be the sender of the cancel that brought us here
    }
    dialog_ = nullptr;
    bar_ = nullptr;
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

} // namespace banksift
