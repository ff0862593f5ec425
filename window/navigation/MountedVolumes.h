#pragma once

#include <QString>
#include <vector>

namespace banksift {

// A volume a user can browse: where it starts, and its name when the system gives one.
struct Mount {
    QString root;
    QString label;
};

// The volumes as the system lists them now, read without asking any of them anything, so that a
// volume that does not answer cannot hold the list up. On Linux the mount table, system places
// (/proc, /sys, /dev) left out; on Windows every drive letter GetLogicalDrives reports, ready or
// not (an empty card reader, a lost network drive).
std::vector<Mount> ListMountedVolumes();

// The volume that holds the absolute path, for a start folder on none of the listed ones; from
// the path and the table alone, without asking the volume.
Mount FindVolumeOf(const QString& path);

// Asks the volume at root whether it is a folder a user may enter, with a file system of some
// size. It blocks for as long as the volume does not answer: call it off the window's thread.
bool IsBrowsableVolume(const QString& root);

// The name the volume at root gives itself, or nothing. On Windows it asks the drive, and blocks
// as IsBrowsableVolume does; on Linux the mount table has given it already.
QString ReadVolumeLabel(const QString& root);

} // namespace banksift
