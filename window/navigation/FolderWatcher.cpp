#include "window/navigation/FolderWatcher.h"

#include "window/navigation/NativeName.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QThread>
#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>

namespace banksift {

namespace {

std::function<void(const std::string&)>& WatchGate() {
    static std::function<void(const std::string&)> gate; // set and read on the window's thread
    return gate;
}

// How long the end of a watch waits for a thread that only has to leave its event loop.
constexpr int WatchEndWaitMs = 200;

} // namespace

// The system's watch of one folder on a thread of its own: adding it looks the folder up, which
// can wait on a stalled mount. The thread answers once, then reports changes until it is asked
// to quit; it deletes itself once it has ended, however long its look took.
class FolderWatcher::Watch : public QThread {
    Q_OBJECT

public:
    Watch(std::string folder, std::function<void(const std::string&)> gate)
        : folder_(std::move(folder)), gate_(std::move(gate)) {
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }

    // Whether the watch was set up; once answered() has come.
    bool added() const {
        const std::lock_guard lock(mutex_);
        return added_;
    }

Q_SIGNALS:
    // The watch was set up or refused; on the watch's thread.
    void answered();
    // The folder's entries changed; on the watch's thread.
    void changed();

protected:
    void run() override {
        QFileSystemWatcher watcher;
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &Watch::changed,
                Qt::DirectConnection);
        int descriptor = -1;
        const bool ok = add(watcher, descriptor);
        {
            const std::lock_guard lock(mutex_);
            added_ = ok;
        }
        Q_EMIT answered();
        if (ok && !isInterruptionRequested())
            exec();
        watcher.removePaths(watcher.directories());
#ifdef __linux__
        if (descriptor >= 0)
            ::close(descriptor);
#endif
    }

private:
    bool add(QFileSystemWatcher& watcher, int& descriptor) {
        if (gate_)
            gate_(folder_);
        if (isInterruptionRequested())
            return false;
        // The watcher takes text. A folder whose name does not survive the way there is watched,
        // on Linux, through a descriptor of its own, whose path is plain text.
        QString path = QFile::decodeName(QByteArray::fromStdString(folder_));
        if (QFile::encodeName(path).toStdString() != folder_) {
#ifdef __linux__
            descriptor = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor < 0)
                return false;
            path = QStringLiteral("/proc/self/fd/%1").arg(descriptor);
#else
            return false;
#endif
        }
        return watcher.addPath(path);
    }

    const std::string folder_;
    const std::function<void(const std::string&)> gate_;
    mutable std::mutex mutex_;
    bool added_ = false; // under mutex_
};

void FolderWatcher::setWatchGate(std::function<void(const std::string& folder)> gate) {
    WatchGate() = std::move(gate);
}

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent), listing_(&ReadFolder), gate_(WatchGate()) {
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

void FolderWatcher::startWatch() {
    dropWatch();
    auto* watch = new Watch(folder_, gate_);
    // News from a watch dropped since may still be queued; it ends before the watch is deleted.
    connect(watch, &Watch::answered, this, [this, watch] {
        if (watch == watch_)
            takeWatch();
    });
    connect(watch, &Watch::changed, this, [this, watch] {
        if (watch != watch_ || folder_.empty())
            return;
        Q_EMIT changeSeen();
        noteChange();
    });
    watch->start();
    if (!watch->isRunning() && !watch->isFinished()) {
        delete watch; // no thread to spare: tried again in a while
        retry_.start();
        return;
    }
    watch_ = watch;
}

// A watch that has answered only has to leave its loop; one still looking is left to end alone.
void FolderWatcher::dropWatch() {
    if (!watch_)
        return;
    Watch* watch = watch_;
    watch_ = nullptr;
    disconnect(watch, nullptr, this, nullptr);
    watch->requestInterruption();
    watch->quit();
    if (watching_)
        watch->wait(QDeadlineTimer(WatchEndWaitMs));
    watching_ = false;
}

void FolderWatcher::takeWatch() {
    watching_ = watch_->added();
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
        sinceListing_.isValid() ? milliseconds(sinceListing_.elapsed()) : MinimumGap;
    delay_.start(std::max(SettleDelay, MinimumGap - sinceLast));
}

void FolderWatcher::startListing() {
    if (folder_.empty() || running_)
        return;
    delay_.stop();
    sinceListing_.start();
    try {
        running_ = std::make_unique<BlockingCall<FolderContents>>(
            [read = listing_, folder = folder_] { return read(folder); }, this,
            [this] { takeListing(); });
    } catch (const std::system_error&) {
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

#include "FolderWatcher.moc"
