#pragma once

#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "window/threads/BlockingCall.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// Follows the logs of a report shown: it looks at their lengths and write times off the window's
// thread a few times a second, and reads a log again once a change has held still for the settle
// time, at most once a second. One call runs at a time, so a log is never read twice at once;
// a call that stops answering holds no one, and is said so.
class LogFollower : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds LookInterval{250};
    static constexpr std::chrono::milliseconds SettleTime{300};
    static constexpr std::chrono::milliseconds ReadGap{1000};
    static constexpr std::chrono::milliseconds QuietLimit{2000}; // a call this quiet is stuck

    using Scan = std::function<std::optional<BankMap>(
        std::string_view directory, std::string_view name, const ScanProgress& progress)>;

    explicit LogFollower(QObject* parent = nullptr);
    ~LogFollower() override;
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    void setScan(Scan scan);

    // Follows the logs at these native paths from now on; what was seen of a log followed before
    // is kept.
    void follow(const std::vector<std::string>& paths);
    void stop();

    // True once the log has been looked at, so that a later change of it is seen as one.
    bool knows(const std::string& path) const {
        const auto found = seen_.find(path);
        return found != seen_.end() && found->second.known.has_value();
    }

Q_SIGNALS:
    // The log was written again and read whole since.
    void logChanged(const std::string& path, const BankMap& banks);
    // What is wrong with the log now (gone, shrunk, unreadable, not answering); empty once it is
    // fine again.
    void logTrouble(const std::string& path, const QString& problem);

private:
    struct Seen {
        std::optional<LogFile::Stamp> known;     // as last read, or first seen
        std::optional<LogFile::Stamp> candidate; // a change, waiting to settle
        QElapsedTimer candidateSince;
        QElapsedTimer sinceRead;
        QString trouble;
    };
    struct Look {
        std::string path;
        std::optional<LogFile::Stamp> stamp;
        QString problem;
        std::optional<BankMap> banks; // when it was read
    };
    using Call = BlockingCall<std::vector<Look>>;

    void tick();
    void take();
    void setTrouble(const std::string& path, Seen& seen, const QString& problem);

    Scan scan_;
    QTimer timer_;
    std::vector<std::string> paths_;
    std::map<std::string, Seen> seen_;
    std::unique_ptr<Call> call_;
    std::vector<std::string> callPaths_;
    std::shared_ptr<std::atomic<int>> callAt_; // the path the call is at
    QElapsedTimer callSince_;
};

} // namespace banksift
