/*
 * Lists a directory through the POSIX calls, giving every entry name but the two dot entries, in
 * whatever order readdir yields them.
 */
#include "scan/Rom.h"

#include <dirent.h>
#include <memory>

namespace banksift {

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
};

} // namespace

std::vector<std::string> ListFileNames(std::string_view directory) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(std::string(directory).c_str()));
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder.get())) {
        // This view points into the entry, which the next readdir may overwrite, so the name is
        // copied.
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

} // namespace banksift
