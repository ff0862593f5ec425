#pragma once

#include <functional>
#include <memory>
#include <string>

namespace banksift {

// The system's news that the entries of one folder changed, for as long as this object lives.
// The news comes through the event loop of the thread that made it, which must exist first.
class FolderChanges {
public:
    FolderChanges() = default;
    virtual ~FolderChanges() = default;
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;
};

// Watches the native folder: changed runs for each change the system reports, and lost once the
// watch has ended by itself (the folder went, say), after which a folder made again at that path
// is not followed. Nothing when the folder cannot be watched (missing, say). On Windows the
// system's watch is held on the folder's parent, so that the folder itself is never held open:
// one deleted while watched goes at once, as whoever deletes it expects, and a folder of that path
// can be made again at once.
std::unique_ptr<FolderChanges> WatchFolderChanges(const std::string& folder,
                                                  std::function<void()> changed,
                                                  std::function<void()> lost);

} // namespace banksift
