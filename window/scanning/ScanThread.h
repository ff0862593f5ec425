#pragma once

#include "scan/BankScan.h"
#include "window/scanning/ScanOutcome.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// What a scan thread calls to scan a log: ScanBanks, or a stand-in in tests.
using ScanFunction = std::function<std::optional<BankMap>(
    std::string_view directory, std::string_view name, const ScanProgress& progress)>;

struct ScanRequest {
    std::string directory; // as the file system names them
    std::string name;
    QString displayPath; // the log as the user reads it, for messages
    QString displayName;
    // Logs read together with it, by their native paths, into one report with their free space
    // counted from this run size; the ROM is looked for beside the first log alone.
    std::vector<std::string> more;
    int freeFrom = 0;
};

// How long a new scan of a log waits for a cancelled read of the same log to return.
inline constexpr std::chrono::milliseconds EarlierReadWait{1000};

// How long the end of a ScanThread waits for its cancelled workers before it leaves them.
inline constexpr std::chrono::milliseconds WorkerEndWait{200};

// Runs one scan at a time on a thread of its own and hands its outcome back on the owner's
// thread; it touches no widget. A cancelled scan is dropped at once: its worker finishes its
// current read and is joined once it ends. At most one worker reads a log: a new scan of a log
// whose earlier read has not returned waits up to earlierReadWait for it, then fails saying so.
// When the object goes, a worker that does not end within WorkerEndWait (stuck in the kernel) is
// left to end alone, keeping all it uses, so that no exit waits on the disk.
class ScanThread : public QObject {
    Q_OBJECT

public:
    using Finished = std::function<void(ScanOutcome)>;

    explicit ScanThread(ScanFunction scan = ScanBanks,
                        std::chrono::milliseconds earlierReadWait = EarlierReadWait);
    ~ScanThread() override;
    ScanThread(const ScanThread&) = delete;
    ScanThread& operator=(const ScanThread&) = delete;

    // From start until the outcome is handed back or the scan cancelled.
    bool busy() const noexcept { return current_ != nullptr || waiting_.has_value(); }

    // Starts a scan unless one runs. finished is called on this thread with its outcome, unless the
    // scan is cancelled first; when the scan cannot start at all, before start returns.
    bool start(ScanRequest request, Finished finished);

    // Drops the running scan, if any.
    void cancel();

    // Workers started and not joined yet, cancelled ones among them.
    int threads() const noexcept { return static_cast<int>(jobs_.size()); }

Q_SIGNALS:
    // The running scan's share done, at most once for each percent.
    void progressed(int percent);

private:
    struct Work;
    struct Job;

    static ScanOutcome work(Work& work);
    bool isBeingRead(const ScanRequest& request) const;
    void launch();
    void reportProgress();
    void reapEnded();
    void giveUpWaiting();
    void deliver(ScanOutcome outcome);

    ScanFunction scan_;
    QTimer waitTimer_;
    std::vector<std::unique_ptr<Job>> jobs_;
    Job* current_ = nullptr;             // among jobs_
    std::optional<ScanRequest> waiting_; // started, waiting for an earlier read of its log
    Finished finished_;
};

} // namespace banksift
