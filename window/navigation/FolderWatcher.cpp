#include "window/navigation/FolderWatcher.h"

#include "window/navigation/NativeName.h"

#include <QFile>
#include <algorithm>
#include <system_error>

namespace banksift {

struct FolderWatcher::Listing {
    std::string folder;
    FolderContents contents; // written by the thread, read once it has been joined
    std::thread thread;
};

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent), listing_(&ReadFolder) {
    delay_.setSingleShot(true);
    // A coarse timer may fire up to 5% early, which would list more often than the gap allows.
    delay_.setTimerType(Qt::PreciseTimer);
    connect(&delay_, &QTimer::timeout, this, &FolderWatcher::startListing);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::noteChange);
}

FolderWatcher::~FolderWatcher() {
    joinListing();
}

void FolderWatcher::setListingFunction(FolderReader listing) {
    listing_ = std::move(listing);
}

bool FolderWatcher::watch(const std::string& folder) {
    stop();
    // The watcher takes text; a folder whose name does not survive the way there is not watched.
    const QString path = QFile::decodeName(QByteArray::fromStdString(folder));
    if (folder.empty() || QFile::encodeName(path).toStdString() != folder ||
        !watcher_.addPath(path))
        return false;
    folder_ = folder;
    return true;
}

void FolderWatcher::stop() {
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    delay_.stop();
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
    auto listing = std::make_shared<Listing>();
    listing->folder = folder_;
    sinceListing_.start();
    try {
        listing->thread = std::thread([this, listing, read = listing_] {
            listing->contents = read(listing->folder);
            QMetaObject::invokeMethod(
                this, [this, listing] { finishListing(listing); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return; // no thread to spare: the next change tries again
    }
    running_ = std::move(listing);
}

void FolderWatcher::finishListing(const std::shared_ptr<Listing>& listing) {
    if (listing != running_)
        return;
    joinListing();
    if (listing->folder == folder_ && listing->contents.error.isEmpty())
        Q_EMIT filesChanged(listing->folder, listing->contents.files);
    if (changedWhileListing_) {
        changedWhileListing_ = false;
        noteChange();
    }
}

void FolderWatcher::joinListing() {
    if (!running_)
        return;
    if (running_->thread.joinable())
        running_->thread.join();
    running_.reset();
}

} // namespace banksift
