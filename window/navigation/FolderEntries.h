#pragma once

#include "window/navigation/FolderContents.h"

#include <string_view>
#include <system_error>
#include <vector>

namespace banksift {

// One folder's visible subfolders and regular files as the system lists them, unsorted.
struct FolderEntries {
    std::vector<ListedName> directories;
    std::vector<ListedName> files;
    std::error_code error; // set when the folder could not be read
};

// The platform's listing of the folder at the native path (FolderEntriesLinux.cpp,
// FolderEntriesWindows.cpp): hidden entries left out, and on Windows system files; a path longer
// than the system takes whole is opened step by step. It may block on a folder that does not
// answer, so it runs off the window's thread and notes its progress (NoteBlockingCallProgress)
// as entries arrive.
FolderEntries ListFolderEntries(std::string_view path);

// True when the native path names a folder that exists, listable or not, however long the path.
bool IsFolder(std::string_view path);

// The system's own reason for a listing's error, in the user's language.
QString DescribeFolderError(const std::error_code& error);

} // namespace banksift
