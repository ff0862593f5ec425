#pragma once

#include "window/scanning/ScanFeedback.h"
#include "window/scanning/ScanThread.h"

#include <QObject>
#include <chrono>

class QWidget;

namespace banksift {

// A scan with the window's feedback: the ScanThread does the work off the window's thread, the
// ScanFeedback shows it, and a Cancel there drops the scan and gives the window back at once.
class ScanRunner : public QObject {
    Q_OBJECT

public:
    using Finished = ScanThread::Finished;

    ScanRunner(QWidget* window, ScanFunction scan = ScanBanks,
               std::chrono::milliseconds dialogDelay = ProgressDialogDelay);

    bool busy() const noexcept { return thread_.busy(); }

    // Starts a scan unless one runs. finished is called on this thread with its outcome, after
    // the feedback is gone, unless the scan is cancelled first.
    bool start(ScanRequest request, Finished finished);

    // Drops the running scan, if any, and gives the window back.
    void cancel();

    // Threads started and not joined yet, cancelled ones among them.
    int threads() const noexcept { return thread_.threads(); }

Q_SIGNALS:
    void cancelled();

private:
    ScanThread thread_;
    ScanFeedback feedback_; // goes first, then the thread
};

} // namespace banksift
