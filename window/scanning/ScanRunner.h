#pragma once

#include "scan/BankScan.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace banksift {

// What the runner calls to scan a log: ScanBanks, or a stand-in in tests.
using ScanFunction = std::function<std::optional<BankMap>(
    std::string_view directory, std::string_view name, const ScanProgress& progress)>;

inline constexpr std::chrono::milliseconds ProgressDialogDelay{500};

struct ScanRequest {
    std::string directory; // as the file system names them
    std::string name;
    QString displayPath; // the log as the user reads it, for messages
    QString displayName;
};

// What a scan came to: its bank map, or else a failure to show.
struct ScanOutcome {
    std::optional<BankMap> banks;
    QString error;
};

// Runs one scan at a time on a thread of its own, so the window never waits on the disk: a busy
// cursor at once, a modal progress dialog with Cancel from dialogDelay on, and the outcome handed
// back on the window's thread. A cancelled scan is dropped at once; its thread finishes its current
// read, is joined when it ends, and at the latest when the runner goes.
class ScanRunner : public QObject {
    Q_OBJECT

public:
    using Finished = std::function<void(ScanOutcome)>;

    ScanRunner(QWidget* window, ScanFunction scan = ScanBanks,
               std::chrono::milliseconds dialogDelay = ProgressDialogDelay);
    ~ScanRunner() override;
    ScanRunner(const ScanRunner&) = delete;
    ScanRunner& operator=(const ScanRunner&) = delete;

    bool busy() const noexcept { return current_ != nullptr; }

    // Starts a scan unless one runs. finished is called on this thread with its outcome, unless the
    // scan is cancelled first.
    bool start(ScanRequest request, Finished finished);

    // Drops the running scan, if any, and gives the window back.
    void cancel();

    // Threads started and not joined yet, cancelled ones among them.
    int threads() const noexcept { return static_cast<int>(jobs_.size()); }

Q_SIGNALS:
    void cancelled();

private Q_SLOTS:
    // Called by the workers through the event queue.
    void showProgress();
    void reapEnded();

private:
    struct Job;

    void work(Job& job);
    void openDialog();
    void endFeedback();

    QWidget* window_;
    ScanFunction scan_;
    QTimer dialogTimer_;
    std::vector<std::shared_ptr<Job>> jobs_;
    std::shared_ptr<Job> current_;
    Finished finished_;
    QPointer<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;
    bool cursorSet_ = false;
};

} // namespace banksift
