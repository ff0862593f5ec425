#pragma once

#include "window/navigation/FolderContents.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace banksift {

// Keeps an eye on one folder and lists it again, on a thread of its own, after its entries change:
// a burst of changes is listed once, and listings start at least minimumGap apart.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds MinimumGap{1000};
    static constexpr std::chrono::milliseconds SettleDelay{100};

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
    struct Listing;

    void noteChange();
    void startListing();
    void finishListing(const std::shared_ptr<Listing>& listing);
    void joinListing();

    FolderReader listing_;
    QFileSystemWatcher watcher_;
    QTimer delay_;
    QElapsedTimer sinceListing_;
    std::string folder_;
    std::shared_ptr<Listing> running_; // at most one; its thread is joined by this watcher
    bool changedWhileListing_ = false;
};

} // namespace banksift
