/*
 * Joins the scan's thread to its feedback: percentages flow from thread_ to feedback_, cancel
 * requests flow back, and either way of ending takes the feedback down before the caller hears of
 * it.
 */
#include "window/scanning/ScanRunner.h"

namespace banksift {

ScanRunner::ScanRunner(QWidget* window, ScanFunction scan, std::chrono::milliseconds dialogDelay)
    : thread_(std::move(scan)), feedback_(window, dialogDelay) {
    connect(&thread_, &ScanThread::progressed, &feedback_, &ScanFeedback::showPercent);
    connect(&feedback_, &ScanFeedback::cancelRequested, this, &ScanRunner::cancel);
}

bool ScanRunner::start(ScanRequest request, Finished finished) {
    if (busy())
        return false;
    // Begun first, since a scan that cannot start delivers its failure, and so ends the feedback,
    // before thread_.start returns.
    feedback_.begin(request.displayName);
    return thread_.start(std::move(request),
                         [this, finished = std::move(finished)](ScanOutcome outcome) {
                             feedback_.end();
                             finished(std::move(outcome));
                         });
}

void ScanRunner::cancel() {
    if (!busy())
        return;
    thread_.cancel();
    feedback_.end();
    Q_EMIT cancelled();
}

} // namespace banksift
