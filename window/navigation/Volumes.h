#pragma once

#include <QString>
#include <vector>

namespace banksift {

// A place a user can browse from: a mounted volume's root, or a drive on Windows.
struct MountedVolume {
    QString root;
    QString label;
};

// The platform's side of the drive list (VolumesLinux.cpp, VolumesWindows.cpp).

// The volumes as the system lists them, without asking any of them anything, so that a volume
// that does not answer cannot hold it up; system places (/proc, /sys, /dev) left out.
std::vector<MountedVolume> ListVolumes();

// Asks the volume at root whether it is a folder a user may enter that holds a file system of
// its own size. It blocks for as long as the volume does not answer: call it off the window's
// thread.
bool IsBrowsableVolume(const QString& root);

} // namespace banksift
