#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// One entry of a folder: the name the file system holds and the text it is shown as. A log's
// size and last write time come with the listing, so that the window never asks for them.
struct ListedName {
    std::string native;
    QString text;
    std::int64_t size = -1;     // bytes; -1 when the listing did not give it
    std::int64_t writtenMs = 0; // last write, milliseconds since 1970 UTC, when size is known
};

// The visible subfolders and regular files of one folder, each in file-manager order.
struct FolderContents {
    std::vector<ListedName> directories;
    std::vector<ListedName> files;
    QString error;        // empty when the folder was read; else says which and why
    bool answered = true; // false when the folder did not answer in time
};

// Reads the folder at the native path once, for both its subfolders and its files.
FolderContents ReadFolder(std::string_view path);

using FolderReader = std::function<FolderContents(std::string_view path)>;

// Case-insensitive by the shown text, with runs of digits compared as numbers; names shown
// alike keep a fixed order by their native names.
void SortNames(std::vector<ListedName>& names);

} // namespace banksift
