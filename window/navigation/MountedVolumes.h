#pragma once

#include <QString>
#include <vector>

namespace banksift {

// A volume a user can browse: where it starts, and its name when the system gives one.
struct Mount {
    QString root;
    QString label;
};

// The volumes as the system lists them now. On Linux the mounted file systems a user may enter;
// on Windows every drive letter GetLogicalDrives reports, ready or not (an empty card reader, a
// lost network drive), read without waiting on any of them.
std::vector<Mount> ListMountedVolumes();

// The volume that holds the absolute path, for a start folder on none of the listed ones.
Mount FindVolumeOf(const QString& path);

} // namespace banksift
