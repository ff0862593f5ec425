/*
 * Watches files by comparing stamps, so that a file is read in full only after a change. A timer
 * calls tick, which starts one call on another thread; that call takes the stamp of every path and
 * scans those whose change has settled. take brings the results back to seen_, where a log moves
 * from known through candidate to a new known, and sends the signals. The worker uses only its own
 * copies and the shared counter, so members are touched on the object's thread alone.
 */
#include "window/report/LogFollower.h"

#include "scan/ScanError.h"
#include "window/navigation/NativeName.h"
#include "window/scanning/ScanErrorMessage.h"

#include <algorithm>
#include <filesystem>

namespace banksift {

namespace {

// Scans run to their end: the worker has no one to show progress to and no way to be told to stop.
bool KeepScanning(std::int64_t /*done*/, std::int64_t /*total*/) {
    return true;
}

} // namespace

LogFollower::LogFollower(QObject* parent) : QObject(parent), scan_(&ScanBanks) {
    timer_.setInterval(LookInterval);
    connect(&timer_, &QTimer::timeout, this, &LogFollower::tick);
}

LogFollower::~LogFollower() = default; // a call still under way is left to end alone

void LogFollower::setScan(Scan scan) {
    scan_ = std::move(scan);
}

// What was seen of a path that is dropped goes with it, so a log followed again later starts with
// a first look. An empty list stops the timer but leaves a call under way, whose results take then
// discards.
void LogFollower::follow(const std::vector<std::string>& paths) {
    paths_ = paths;
    std::erase_if(seen_, [&](const auto& entry) {
        return std::find(paths_.begin(), paths_.end(), entry.first) == paths_.end();
    });
    // try_emplace leaves an entry that is there already untouched, which keeps its known stamp and
    // its waiting change.
    for (const std::string& path : paths_)
        seen_.try_emplace(path);
    if (paths_.empty())
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

void LogFollower::stop() {
    follow({});
}

// Tells of a trouble only when its text changes. A stuck call comes by here at every tick and
// would otherwise send the same signal four times a second.
void LogFollower::setTrouble(const std::string& path, Seen& seen, const QString& problem) {
    if (seen.trouble == problem)
        return;
    seen.trouble = problem;
    Q_EMIT logTrouble(path, problem);
}

void LogFollower::tick() {
    if (call_) {
        if (call_->returned()) {
            take();
        } else if (callSince_.hasExpired(QuietLimit.count())) {
            // The counter stands one past the last path once the worker has finished them, hence
            // the bound. callPaths_ is used because follow may have changed paths_ since the call
            // began.
            const auto at = static_cast<std::size_t>(std::max(0, callAt_->load()));
            if (at < callPaths_.size())
                if (auto found = seen_.find(callPaths_[at]); found != seen_.end())
                    setTrouble(found->first, found->second,
                               QStringLiteral("%1 is not answering; the report keeps its last "
                                              "figures")
                                   .arg(ShownText(found->first)));
        }
        return;
    }
    if (paths_.empty())
        return;
    // Each look reads again the logs whose change has held still long enough.
    std::vector<std::pair<std::string, std::optional<LogFile::Stamp>>> asked;
    for (const std::string& path : paths_) {
        const Seen& seen = seen_[path];
        // With looks 250 ms apart and a settle time of 300 ms, a change noted just after one look
        // is too young at the next (about 250 ms) and is read at the one after (about 500 ms). A
        // log not read again yet has no gap to wait for.
        const bool settled =
            seen.candidate && seen.candidateSince.hasExpired(SettleTime.count()) &&
            (!seen.sinceRead.isValid() || seen.sinceRead.hasExpired(ReadGap.count()));
        asked.emplace_back(path, settled ? seen.candidate : std::nullopt);
    }
    auto at = std::make_shared<std::atomic<int>>(0);
    try {
        call_ = std::make_unique<Call>(
            [asked, scan = scan_, at] {
                std::vector<Look> looks;
                for (const auto& [path, readIf] : asked) {
                    Look look{path, {}, {}, {}};
                    try {
                        const LogFile::Stamp before = LogFile(path).stamp();
                        look.stamp = before;
                        // A log that changed once more since the candidate was noted is not read
                        // now; its new stamp alone goes back, and take starts the wait afresh.
                        if (readIf && before == *readIf) {
                            const std::filesystem::path whole = FileSystemPath(path);
                            std::optional<BankMap> banks =
                                scan(NativeString(whole.parent_path()),
                                     NativeString(whole.filename()), KeepScanning);
                            // A log written during its read is read again once it holds still.
                            const LogFile::Stamp after = LogFile(path).stamp();
                            look.stamp = after;
                            if (after == before)
                                look.banks = std::move(banks);
                        }
                    } catch (const ScanError& error) {
                        look.problem = DescribeScanError(error);
                    } catch (const std::bad_alloc&) {
                        look.problem = QStringLiteral("Cannot read %1 again: not enough memory")
                                           .arg(ShownText(path));
                    }
                    looks.push_back(std::move(look));
                    // Counted after a log that failed too, so that the counter keeps in step with
                    // callPaths_.
                    ++*at;
                }
                return looks;
            },
            this, [this] { take(); }); // what it saw counts at once, not at the next look
    } catch (...) {
        StartRefusal();
        return; // no thread to spare now: the next tick tries again
    }
    callPaths_ = paths_;
    callAt_ = std::move(at);
    callSince_.start();
}

void LogFollower::take() {
    if (!call_ || !call_->returned())
        return; // taken at a look already
    std::vector<Look> looks;
    try {
        looks = call_->take();
    } catch (const std::exception&) {
        // nothing seen: the next tick looks again
    }
    // Let go before the signals below go out, so that a slot that leads back here finds no call
    // and returns.
    call_.reset();
    for (Look& look : looks) {
        const auto found = seen_.find(look.path);
        if (found == seen_.end())
            continue; // no longer followed
        Seen& seen = found->second;
        if (!look.problem.isEmpty()) {
            setTrouble(look.path, seen,
                       QStringLiteral("%1; the report keeps its last figures").arg(look.problem));
            // known stays as it was: a log that comes back with the same stamp is simply fine
            // again, and one with another stamp is a change that has to settle.
            seen.candidate.reset();
            continue;
        }
        const LogFile::Stamp stamp = *look.stamp;
        if (!seen.known) {
            seen.known = stamp; // the log as it was read into the report
            setTrouble(look.path, seen, {});
            continue;
        }
        // Measured against the last good read. With 4096 bytes known, a log of 1024 bytes is in
        // trouble and never becomes a candidate; once it has grown to 5000 the trouble is cleared
        // and the change starts to settle.
        if (stamp.length < seen.known->length) {
            setTrouble(look.path, seen,
                       QStringLiteral("%1 has shrunk from %2 to %3 bytes; the report keeps its "
                                      "last figures")
                           .arg(ShownText(look.path))
                           .arg(seen.known->length)
                           .arg(stamp.length));
            seen.candidate.reset();
            continue;
        }
        setTrouble(look.path, seen, {});
        // Banks come only with a stamp that was the same before and after the read, so that stamp
        // can become the known one.
        if (look.banks) {
            seen.known = stamp;
            seen.candidate.reset();
            seen.sinceRead.start();
            Q_EMIT logChanged(look.path, *look.banks);
        } else if (stamp == *seen.known) {
            seen.candidate.reset();
        } else if (!seen.candidate || *seen.candidate != stamp) {
            seen.candidate = stamp; // settles from now on
            seen.candidateSince.start();
        }
    }
}

} // namespace banksift
