#include "window/navigation/MountedVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace banksift {

std::vector<Mount> ListMountedVolumes() {
    std::vector<Mount> mounts;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        const QFileInfo root(storage.rootPath());
        // Bind-mounted single files and volumes the user may not enter are no place to browse.
        if (root.isDir() && root.isExecutable())
            mounts.push_back({storage.rootPath(), storage.name()});
    }
    return mounts;
}

Mount FindVolumeOf(const QString& path) {
    const QStorageInfo storage(path);
    return {storage.isValid() ? storage.rootPath() : QDir::rootPath(), storage.name()};
}

} // namespace banksift
