#include "window/navigation/FolderChanges.h"
#include "window/navigation/NativeName.h"

#include <QFileSystemWatcher>
#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace banksift {

namespace {

class QtFolderChanges final : public FolderChanges {
public:
    ~QtFolderChanges() override {
        watcher.removePaths(watcher.directories());
#ifdef __linux__
        if (descriptor >= 0)
            ::close(descriptor);
#endif
    }

    QFileSystemWatcher watcher;
    int descriptor = -1; // the folder's own, when its name does not survive the way to text
};

} // namespace

std::unique_ptr<FolderChanges> WatchFolderChanges(const std::string& folder,
                                                  std::function<void()> changed,
                                                  std::function<void()> lost) {
    auto changes = std::make_unique<QtFolderChanges>();
    QFileSystemWatcher& watcher = changes->watcher;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged,
                     [&watcher, changed = std::move(changed), lost = std::move(lost)] {
                         changed();
                         // Qt drops the watch of a folder that went: one made again at its path is
                         // another folder, which nothing watches yet.
                         if (watcher.directories().isEmpty())
                             lost();
                     });
    // The watcher takes text. A folder whose name does not survive the way there is watched, on
    // Linux, through a descriptor of its own, whose path is plain text.
    std::optional<QString> path = QtPathOf(folder);
    if (!path) {
#ifdef __linux__
        changes->descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (changes->descriptor < 0)
            return nullptr;
        path = QStringLiteral("/proc/self/fd/%1").arg(changes->descriptor);
#else
        return nullptr;
#endif
    }
    if (!watcher.addPath(*path))
        return nullptr;
    return changes;
}

} // namespace banksift
