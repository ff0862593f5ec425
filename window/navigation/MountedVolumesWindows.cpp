#include "scan/SystemPath.h"
#include "window/navigation/MountedVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <windows.h>

namespace banksift {

std::vector<Mount> ListMountedVolumes() {
    std::vector<Mount> mounts;
    const DWORD drives = ::GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (DWORD{1} << letter)) == 0)
            continue;
        const std::wstring root{static_cast<wchar_t>(L'A' + letter), L':', L'\\'};
        // No label: asking a drive without a medium, or a lost network drive, can take seconds.
        mounts.push_back({QDir::fromNativeSeparators(QString::fromStdWString(root)), {}});
    }
    return mounts;
}

// By the path's text alone: a drive's root, or a network share's (\\server\share).
Mount FindVolumeOf(const QString& path) {
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    const std::wstring plain = PlainPath(wide);
    const std::wstring root = plain.substr(0, RootLength(plain));
    if (root.empty())
        return {QDir::rootPath(), {}};
    return {QDir::fromNativeSeparators(QString::fromStdWString(root)), {}};
}

QString ReadVolumeLabel(const QString& root) {
    const std::wstring wide = QDir::toNativeSeparators(root).toStdWString();
    wchar_t label[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(wide.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                 nullptr, 0))
        return {};
    return QString::fromWCharArray(label);
}

// A drive without a medium or a lost network drive answers late or not at all.
bool IsBrowsableVolume(const QString& root) {
    const QStorageInfo storage(root);
    const QFileInfo folder(root);
    return storage.isValid() && storage.isReady() && folder.isDir() && folder.isExecutable();
}

} // namespace banksift
