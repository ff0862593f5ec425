/*
 * Reads a folder in one pass, parts its visible entries into subfolders and regular files, and
 * sorts each group once the pass has succeeded. A failure is returned as a message in the listing.
 */
#include "window/navigation/FolderContents.h"
#include "window/navigation/NativeName.h"

#include <filesystem>
#include <system_error>

namespace banksift {

namespace {

namespace fs = std::filesystem;

QString FailureMessage(std::string_view path, const std::error_code& error) {
    return QStringLiteral("Cannot open the folder %1: %2")
        .arg(ShownText(path), QString::fromLocal8Bit(error.message()));
}

// A name starting with a dot is hidden.
bool IsLeftOut(const fs::path& entry) {
    return entry.filename().native().starts_with('.');
}

} // namespace

FolderContents ReadFolder(std::string_view path) {
    FolderContents listing;
    std::error_code error;
    fs::directory_iterator entries(FileSystemPath(path), error);
    // A failed open skips the loop and a failed increment ends it; both leave their reason in
    // error.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        if (IsLeftOut(entry.path()))
            continue;
        std::string native = NativeString(entry.path().filename());
        QString text = ShownText(native);
        std::error_code ignored; // an entry that vanished or cannot be examined is left out
        // Both tests follow symbolic links, so a link to a folder is listed as a folder.
        if (entry.is_directory(ignored))
            listing.directories.push_back({std::move(native), std::move(text)});
        else if (entry.is_regular_file(ignored))
            listing.files.push_back({std::move(native), std::move(text)});
    }
    // Names read before a failure are dropped, so a partial listing never passes for a whole one.
    if (error) {
        listing = {};
        listing.error = FailureMessage(path, error);
        return listing;
    }
    SortNames(listing.directories);
    SortNames(listing.files);
    return listing;
}

} // namespace banksift
