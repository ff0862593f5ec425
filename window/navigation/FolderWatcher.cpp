#include "window/navigation/FolderWatcher.h"

#include "window/navigation/FolderChanges.h"
#include "window/navigation/NativeName.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <algorithm>
#include <exception>
#include <mutex>

namespace banksift {

namespace {

std::function<void(const std::string&)>& WatchGate() {
    static std::function<void(const std::string&)> gate; // set and read on the window's thread
    return gate;
}

// How long the end of a watch waits for a thread that only has to leave its event loop.
constexpr std::chrono::milliseconds WatchEndWait{200};

} // namespace

// How a watch's thread is asked to end: the flag, and a wake-up of its event loop.
struct FolderWatcher::WatchLoop {
    void end() {
        const std::lock_guard lock(mutex);
        ended = true;
        if (dispatcher)
            dispatcher->wakeUp(); // safe from any thread
    }

    std::mutex mutex;
    bool ended = false;                             // under mutex
    QAbstractEventDispatcher* dispatcher = nullptr; // under mutex: the thread's, while it waits
};

void FolderWatcher::setWatchGate(std::function<void(const std::string& folder)> gate) {
    WatchGate() = std::move(gate);
}

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent), listing_(&ReadFolder), gate_(WatchGate()),
      clock_([] { return std::chrono::steady_clock::now(); }), delay_(this) {
    delay_.setObjectName(QStringLiteral("listingDelay"));
    delay_.setSingleShot(true);
    // A coarse timer may fire up to 5% early, which would list more often than the gap allows.
    delay_.setTimerType(Qt::PreciseTimer);
    connect(&delay_, &QTimer::timeout, this, &FolderWatcher::startListing);
    retry_.setSingleShot(true);
    retry_.setInterval(RetryInterval);
    connect(&retry_, &QTimer::timeout, this, &FolderWatcher::retry);
}

FolderWatcher::~FolderWatcher() {
    stop();
}

void FolderWatcher::setListingFunction(FolderReader listing) {
    listing_ = std::move(listing);
}

void FolderWatcher::setClock(Clock clock) {
    clock_ = std::move(clock);
}

void FolderWatcher::watch(const std::string& folder) {
    stop();
    folder_ = folder;
    if (!folder_.empty())
        startWatch();
}

void FolderWatcher::stop() {
    dropWatch();
    delay_.stop();
    retry_.stop();
    running_.reset(); // joined when it has returned, else left to end alone
    folder_.clear();
    changedWhileListing_ = false;
    failed_ = false;
}

// The watch's thread adds the watch, which looks the folder up and can wait on a stalled mount,
// says whether it could, then runs an event loop of its own for the system's news until asked
// to end.
void FolderWatcher::startWatch() {
    dropWatch();
    auto loop = std::make_shared<WatchLoop>();
    try {
        watch_ = std::make_unique<BlockingCall<bool>>(
            [this, loop, folder = folder_, gate = gate_] {
                const OwnerLink owner = CurrentOwnerLink();
                if (gate)
                    gate(folder);
                QEventLoop events; // first, so that the watch's notifier finds this thread's loop
                const std::unique_ptr<FolderChanges> changes = WatchFolderChanges(
                    folder,
                    [this, &owner] {
                        owner.post([this] {
                            if (folder_.empty())
                                return;
                            Q_EMIT changeSeen();
                            noteChange();
                        });
                    },
                    // Watched again in a while, which lists it: a watch that ends at once each
                    // time keeps no thread busy.
                    [this, &owner] { owner.post([this] { retry_.start(); }); });
                const bool added = changes != nullptr;
                owner.post([this, added] { takeWatch(added); });
                for (;;) {
                    {
                        const std::lock_guard lock(loop->mutex);
                        loop->dispatcher =
                            added && !loop->ended ? QAbstractEventDispatcher::instance() : nullptr;
                        if (!loop->dispatcher)
                            break;
                    }
                    events.processEvents(QEventLoop::WaitForMoreEvents);
                }
                return added;
            },
            this, [] {});
    } catch (...) {
        StartRefusal();
        retry_.start(); // no thread to spare: tried again in a while
        return;
    }
    watchLoop_ = std::move(loop);
}

// A watch that has answered only has to leave its loop; one still looking is left to end alone.
void FolderWatcher::dropWatch() {
    if (!watch_)
        return;
    watchLoop_->end();
    if (watching_)
        watch_->waitUntil(std::chrono::steady_clock::now() + WatchEndWait);
    watch_.reset(); // joined when it has returned, else left to end alone
    watchLoop_.reset();
    watching_ = false;
}

void FolderWatcher::takeWatch(bool added) {
    watching_ = added;
    if (!watching_)
        retry_.start();
    // Listed at once: for what changed before the watch was up, to find a folder that came back,
    // or to say why it cannot be followed.
    if (running_)
        changedWhileListing_ = true;
    else
        startListing();
}

void FolderWatcher::retry() {
    if (folder_.empty())
        return;
    startWatch();
}

void FolderWatcher::noteChange() {
    if (folder_.empty())
        return;
    if (running_) {
        changedWhileListing_ = true;
        return;
    }
    if (delay_.isActive())
        return;
    using std::chrono::milliseconds;
    const milliseconds sinceLast =
        lastListing_ ? std::chrono::duration_cast<milliseconds>(clock_() - *lastListing_)
                     : MinimumGap;
    delay_.start(std::max(SettleDelay, MinimumGap - sinceLast));
}

void FolderWatcher::startListing() {
    if (folder_.empty() || running_)
        return;
    delay_.stop();
    lastListing_ = clock_();
    try {
        running_ = std::make_unique<BlockingCall<FolderContents>>(
            [read = listing_, folder = folder_] { return read(folder); }, this,
            [this] { takeListing(); });
    } catch (...) {
        StartRefusal();
        retry_.start(); // no thread to spare: tried again in a while
        return;
    }
    runningFolder_ = folder_;
}

void FolderWatcher::takeListing() {
    FolderContents contents;
    try {
        contents = running_->take();
    } catch (const std::exception&) {
        contents.error = QStringLiteral("Cannot list the folder %1: not enough memory")
                             .arg(ShownText(runningFolder_));
    }
    running_.reset();
    if (runningFolder_ == folder_) {
        if (contents.error.isEmpty()) {
            failed_ = false;
            Q_EMIT filesChanged(runningFolder_, contents.files);
        } else {
            if (!failed_) {
                failed_ = true;
                Q_EMIT listingFailed(runningFolder_, contents.error);
            }
            if (!retry_.isActive())
                retry_.start();
        }
    }
    if (changedWhileListing_) {
        changedWhileListing_ = false;
        noteChange();
    }
}

} // namespace banksift
