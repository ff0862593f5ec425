#include "window/navigation/BlockingCall.h"
#include "window/navigation/FolderEntries.h"
#include "window/navigation/NativeName.h"

#include <filesystem>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace banksift {

namespace {

namespace fs = std::filesystem;

// Hidden and system entries are not listed.
bool IsLeftOut(const fs::path& entry) {
    const DWORD attributes = GetFileAttributesW(entry.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

} // namespace

FolderEntries ListFolderEntries(std::string_view path) {
    FolderEntries listing;
    std::error_code error;
    fs::directory_iterator entries(FileSystemPath(path), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        NoteBlockingCallProgress();
        const fs::directory_entry& entry = *entries;
        if (IsLeftOut(entry.path()))
            continue;
        std::string native = NativeString(entry.path().filename());
        QString text = ShownText(native);
        std::error_code ignored; // an entry that vanished or cannot be examined is left out
        if (entry.is_directory(ignored))
            listing.directories.push_back({std::move(native), std::move(text)});
        else if (entry.is_regular_file(ignored))
            listing.files.push_back({std::move(native), std::move(text)});
    }
    if (error) {
        listing = {};
        listing.error = error;
    }
    return listing;
}

bool IsFolder(std::string_view path) {
    std::error_code error;
    return fs::is_directory(FileSystemPath(path), error);
}

} // namespace banksift
