/*
 * Joins chosen rows into one text and puts it on the clipboard. Few rows that need no log are done
 * at once; others go to a worker thread, after a question when they are many. The worker and the
 * window share a Job, and reapWorker takes the text once the worker has returned. cancel drops
 * job_ without waiting for the worker, so reapWorker compares it with running_ to tell whether the
 * result is still wanted. A copy taken on ends with one ended signal, whether it worked, failed or
 * was cancelled.
 */
#include "window/report/ReportCopy.h"

#include "scan/ScanError.h"
#include "window/messages/MessagePresenter.h"
#include "window/scanning/ScanErrorMessage.h"
#include "window/threads/BlockingCall.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressDialog>
#include <new>
#include <optional>

namespace banksift {

namespace {

// Both ends of a range count: rows 3 to 5 are three.
qint64 CountRows(const std::vector<RowRange>& rows) {
    qint64 count = 0;
    for (const RowRange& range : rows)
        count += range.last - range.first + 1;
    return count;
}

// Puts text on the clipboard; false when memory ran out on the way.
bool PutOnClipboard(const QString& text) {
    try {
        QGuiApplication::clipboard()->setText(text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// Asks for the rows in parts, so that goOn can stop the work between them; a stop gives a null
// string. Were RowsPerPart 100, rows 0 to 249 would be fetched as 0-99, 100-199 and 200-249, with
// goOn told 0, 100 and 200.
QString JoinRows(const std::vector<RowRange>& rows, const RowsText& text, const QString& head,
                 const std::function<bool(qint64 rowsDone)>& goOn) {
    QString joined = head;
    if (!head.isEmpty())
        joined += QLatin1Char('\n');
    qint64 done = 0;
    // A flag, not a test for empty text, since the first rows may be empty lines and the head has
    // brought its own line feed.
    bool first = true;
    for (const RowRange& range : rows) {
        for (qint64 from = range.first; from <= range.last; from += ReportCopy::RowsPerPart) {
            if (goOn && !goOn(done))
                return {};
            const qint64 to = std::min(range.last, from + ReportCopy::RowsPerPart - 1);
            if (!first)
                joined += QLatin1Char('\n');
            joined += text(from, to);
            first = false;
            done += to - from + 1;
        }
    }
    return joined;
}

// What the worker and the window's thread share: the worker reads the rows and counts those
// done; the window's thread sets cancelled.
struct ReportCopy::Job {
    // Filled before the worker starts and left alone after that; only the two atomics change while
    // both threads hold the job.
    std::vector<RowRange> rows;
    RowsText text;
    QString head;
    qint64 lines = 0;
    std::atomic<qint64> rowsDone{0};
    std::atomic<bool> cancelled{false};
};

// The thread that joins the rows; it hands back their text, or throws std::bad_alloc.
class ReportCopy::Worker : public BlockingCall<QString> {
public:
    using BlockingCall::BlockingCall;
};

ReportCopy::ReportCopy(QWidget* dialog, MessagePresenter& presenter)
    : dialog_(dialog), presenter_(&presenter) {
    progressTimer_.setInterval(50);
    progressDelay_.setSingleShot(true);
    progressDelay_.setInterval(ShortCopyProgressDelay);
    connect(&progressDelay_, &QTimer::timeout, this, [this] {
        if (job_)
            showProgress(job_->lines);
    });
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        // In thousandths: 2500 of 10000 rows give 250. goOn is told the count before each part, so
        // the bar stays short of its end until the dialog goes.
        if (job_ && progress_)
            progress_->setValue(
                static_cast<int>(job_->rowsDone * 1000 / std::max<qint64>(1, job_->lines)));
    });
}

ReportCopy::~ReportCopy() {
    // Set before the wait, so that the worker gives up at its next part instead of joining all the
    // rows. After a cancel job_ is empty, but the flag was set then.
    if (job_)
        job_->cancelled = true;
    if (worker_)
        worker_->waitForReturn(); // within one part of the rows, which the text refers to
}

void ReportCopy::copy(std::vector<RowRange> rows, RowsText text, const QString& head,
                      bool readsLog) {
    // The copy under way goes on; the new request is dropped without an ended signal.
    if (busy())
        return;
    const qint64 lines = CountRows(rows);
    // Rows that read the log may have to wait for the file, so even a few of them are kept off the
    // window's thread.
    if (lines <= AskAboveLines && !readsLog) {
        try {
            if (PutOnClipboard(JoinRows(rows, text, head, {}))) {
                Q_EMIT ended();
                return;
            }
        } catch (const std::bad_alloc&) {
        }
        showFailure(lines);
        Q_EMIT ended();
        return;
    }
    const QString question =
        QStringLiteral("Copy %1 lines? A copy this long takes a while and much memory.")
            .arg(QLocale().toString(lines));
    if (lines > AskAboveLines && !presenter_->askQuestion(dialog_, question)) {
        Q_EMIT ended();
        return;
    }
    auto job = std::make_shared<Job>();
    job->rows = std::move(rows);
    job->text = std::move(text);
    job->head = head;
    job->lines = lines;
    try {
        // The worker holds the job through its own shared pointer, so the rows and the flag
        // outlive a cancel that lets go of job_.
        worker_ = std::make_unique<Worker>(
            [job] {
                return JoinRows(job->rows, job->text, job->head, [&job](qint64 done) {
                    job->rowsDone = done;
                    return !job->cancelled;
                });
            },
            this, [this] { reapWorker(); });
    } catch (...) {
        StartRefusal();
        showFailure(lines);
        Q_EMIT ended();
        return;
    }
    // running_ stays until the worker is reaped, while job_ goes as soon as the copy is cancelled;
    // reapWorker relies on the difference.
    running_ = job;
    job_ = job;
    // A short copy that reads the log is mostly done before a progress dialog would be seen.
    if (lines <= AskAboveLines) {
        progressDelay_.start();
        return;
    }
    showProgress(lines);
}

void ReportCopy::showProgress(qint64 lines) {
    progress_ =
        new QProgressDialog(QStringLiteral("Copying %1 lines\u2026").arg(QLocale().toString(lines)),
                            QStringLiteral("Cancel"), 0, 1000, dialog_);
    progress_->setObjectName(QStringLiteral("copyProgress"));
    progress_->setWindowTitle(QStringLiteral("BankSift"));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    // Only endJob takes the dialog down, whatever value the bar reaches.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, &ReportCopy::cancel);
    progress_->show();
    progressTimer_.start();
}

void ReportCopy::cancel() {
    if (!job_)
        return;
    // The flag comes first, as endJob lets go of job_. The worker may still be in the middle of a
    // part; ended is sent now, and reapWorker stays silent later.
    job_->cancelled = true;
    endJob();
    Q_EMIT ended();
}

// Once the worker has returned.
void ReportCopy::reapWorker() {
    QString text;
    bool failed = false;
    QString unread; // why the lines could not be read again from their log
    try {
        text = worker_->take();
    } catch (const ScanError& error) {
        unread = DescribeScanError(error);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    worker_.reset(); // joins it
    const std::shared_ptr<Job> job = std::move(running_);
    // After a cancel job_ no longer matches, so the text or failure is dropped, with neither a
    // message nor a second ended.
    if (job != job_)
        return; // cancelled before
    // Takes the progress dialog away before a message may open over the same window. The local job
    // keeps the line count for showFailure.
    endJob();
    if (!unread.isEmpty()) {
        presenter_->showError(dialog_, QStringLiteral("The report was not copied: %1").arg(unread));
        Q_EMIT ended();
        return;
    }
    if (!failed && PutOnClipboard(text)) {
        Q_EMIT ended();
        return;
    }
    text.clear(); // the message needs the memory more
    showFailure(job->lines);
    Q_EMIT ended();
}

void ReportCopy::endJob() {
    job_.reset();
    progressTimer_.stop();
    progressDelay_.stop();
    if (progress_) {
        progress_->hide();
        // Not deleted on the spot, because cancel can be running from this dialog's own canceled
        // signal.
        progress_->deleteLater();
    }
}

void ReportCopy::showFailure(qint64 lines) {
    presenter_->showError(dialog_,
                          QStringLiteral("Not enough memory to copy %1 lines of the report")
                              .arg(QLocale().toString(lines)));
}

} // namespace banksift
