#include "window/navigation/FolderWatcher.h"

#include "window/navigation/NativeName.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <exception>
#include <system_error>

namespace banksift {

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent), listing_(&ReadFolder) {
    delay_.setSingleShot(true);
    // A coarse timer may fire up to 5% early, which would list more often than the gap allows.
    delay_.setTimerType(Qt::PreciseTimer);
    connect(&delay_, &QTimer::timeout, this, &FolderWatcher::startListing);
    poll_.setInterval(PollInterval);
    connect(&poll_, &QTimer::timeout, this, &FolderWatcher::takeListing);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::noteChange);
}

FolderWatcher::~FolderWatcher() {
    stop();
}

void FolderWatcher::setListingFunction(FolderReader listing) {
    listing_ = std::move(listing);
}

bool FolderWatcher::watch(const std::string& folder) {
    stop();
    if (folder.empty())
        return false;
    // The watcher takes text. A folder whose name does not survive the way there is watched, on
    // Linux, through a descriptor of its own, whose path is plain text.
    std::optional<QString> path = QtPathOf(folder);
    if (!path) {
#ifdef __linux__
        descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor_ < 0)
            return false;
        path = QStringLiteral("/proc/self/fd/%1").arg(descriptor_);
#else
        return false;
#endif
    }
    if (!watcher_.addPath(*path)) {
        stop();
        return false;
    }
    folder_ = folder;
    return true;
}

void FolderWatcher::stop() {
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
#ifdef __linux__
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
#endif
    delay_.stop();
    poll_.stop();
    running_.reset(); // joined when it has returned, else left to end alone
    folder_.clear();
    changedWhileListing_ = false;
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
    sinceListing_.start();
    try {
        running_ = std::make_unique<BlockingCall<FolderContents>>(
            [read = listing_, folder = folder_] { return read(folder); });
    } catch (const std::system_error&) {
        return; // no thread to spare: the next change tries again
    }
    runningFolder_ = folder_;
    poll_.start();
}

void FolderWatcher::takeListing() {
    if (!running_ || !running_->returned())
        return;
    poll_.stop();
    FolderContents contents;
    try {
        contents = running_->take();
    } catch (const std::exception&) {
        contents.error = QStringLiteral("not listed"); // out of memory, say: the next change tries
    }
    running_.reset();
    if (runningFolder_ == folder_ && contents.error.isEmpty())
        Q_EMIT filesChanged(runningFolder_, contents.files);
    if (changedWhileListing_) {
        changedWhileListing_ = false;
        noteChange();
    }
}

} // namespace banksift
