#pragma once

#include "window/navigation/FolderContents.h"
#include "window/threads/BlockingCall.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace banksift {

// Keeps an eye on one folder and lists it again, on a thread of its own, after its entries change:
// a burst of changes is listed once, and listings start at least MinimumGap apart. The system's
// watch is set up on a thread of its own too, since it looks the folder up, and the folder is
// listed once it is up, so that no change before goes unseen; a watch that ends by itself (its
// folder went) is set up again after RetryInterval, for a folder made again at that path. A folder
// that cannot be listed (deleted, say) is said so once, and tried again every RetryInterval until a
// folder of that path can be listed and watched again. A watch or a listing that never returns
// holds no one: the watcher drops it when it stops or goes, and no exit waits on it.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds MinimumGap{1000};
    static constexpr std::chrono::milliseconds SettleDelay{100};
    static constexpr std::chrono::milliseconds RetryInterval{400};

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Follows the native folder from now on, instead of the one followed before; nothing for an
    // empty path.
    void watch(const std::string& folder);
    // Follows nothing; a watch or listing under way is dropped.
    void stop();

    const std::string& folder() const { return folder_; }

    // Where folders are read from; tests count the listings.
    void setListingFunction(FolderReader listing);

    // Where the time between listings is read; tests set the time themselves. The wait before a
    // listing is the single-shot timer child "listingDelay".
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock);

    // Called on the watch's own thread before each folder is watched, by every watcher made from
    // now on; empty for none. Tests make a watch stall.
    static void setWatchGate(std::function<void(const std::string& folder)> gate);

Q_SIGNALS:
    // The files of the followed folder as a listing after a change found them; only for the folder
    // still followed, and only when it could be read.
    void filesChanged(const std::string& folder, const std::vector<ListedName>& files);
    // The followed folder could not be listed: once, until it has been listed again.
    void listingFailed(const std::string& folder, const QString& message);
    // Each change the system reports in the followed folder, before it is listed.
    void changeSeen();

private:
    struct WatchLoop;

    void startWatch();
    void dropWatch();
    void takeWatch(bool added);
    void noteChange();
    void startListing();
    void takeListing();
    void retry();

    FolderReader listing_;
    std::function<void(const std::string&)> gate_;
    Clock clock_;
    QTimer delay_;
    QTimer retry_;
    std::optional<std::chrono::steady_clock::time_point> lastListing_; // when the last one began
    std::string folder_;
    // The system's watch of folder_, on a thread of its own that runs until it is asked to end.
    std::unique_ptr<BlockingCall<bool>> watch_;
    std::shared_ptr<WatchLoop> watchLoop_;
    bool watching_ = false;                                 // watch_ holds a live watch
    bool failed_ = false;                                   // the last listing failed, and said so
    std::unique_ptr<BlockingCall<FolderContents>> running_; // at most one listing at a time
    std::string runningFolder_;
    bool changedWhileListing_ = false;
};

} // namespace banksift
