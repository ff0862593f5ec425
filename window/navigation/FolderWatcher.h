#pragma once

#include "window/navigation/FolderContents.h"
#include "window/threads/BlockingCall.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace banksift {

// Keeps an eye on one folder and lists it again, on a thread of its own, after its entries change:
// a burst of changes is listed once, and listings start at least MinimumGap apart. A listing that
// never returns holds no one: the watcher drops it when it stops or goes, and no exit waits on it.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds MinimumGap{1000};
    static constexpr std::chrono::milliseconds SettleDelay{100};
    static constexpr std::chrono::milliseconds PollInterval{20}; // how often a listing is looked at

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches the native folder from now on, instead of the one watched before; false when it
    // cannot be watched, and then nothing is.
    bool watch(const std::string& folder);
    // Watches nothing; a listing under way is dropped.
    void stop();

    const std::string& folder() const { return folder_; }

    // Where folders are read from; tests count the listings.
    void setListingFunction(FolderReader listing);

Q_SIGNALS:
    // The files of the watched folder as a listing after a change found them; only for the folder
    // still watched, and only when it could be read.
    void filesChanged(const std::string& folder, const std::vector<ListedName>& files);

private:
    void noteChange();
    void startListing();
    void takeListing();

    FolderReader listing_;
    QFileSystemWatcher watcher_;
    QTimer delay_;
    QTimer poll_;
    QElapsedTimer sinceListing_;
    std::string folder_;
    std::unique_ptr<BlockingCall<FolderContents>> running_; // at most one listing at a time
    std::string runningFolder_;
    bool changedWhileListing_ = false;
    int descriptor_ = -1; // open while it stands for a folder whose name is not text
};

} // namespace banksift
