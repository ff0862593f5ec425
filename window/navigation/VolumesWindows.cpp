/*
 * Gives each drive that QDir reports as a volume with an empty label, and tells through
 * QStorageInfo and QFileInfo whether a root is ready and can be entered.
 */
#include "window/navigation/Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace banksift {

std::vector<MountedVolume> ListVolumes() {
    std::vector<MountedVolume> volumes;
    for (const QFileInfo& drive : QDir::drives())
        volumes.push_back({drive.absoluteFilePath(), {}});
    return volumes;
}

bool IsBrowsableVolume(const QString& root) {
    const QStorageInfo storage(root);
    const QFileInfo folder(root);
    return storage.isValid() && storage.isReady() && folder.isDir() && folder.isExecutable();
}

} // namespace banksift
