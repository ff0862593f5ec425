/*
 * Handles POSIX folder paths as text through std::filesystem; only making a relative path absolute
 * asks the system, for the current folder.
 */
#include "window/navigation/FolderPath.h"

#include <filesystem>
#include <system_error>

namespace banksift {

namespace fs = std::filesystem;

std::string NormalizeFolderPath(std::string_view native) {
    const fs::path path{std::string(native)};
    std::error_code ignored; // a path that cannot be made absolute stays as it is
    fs::path normalized = path.is_absolute() ? path : fs::absolute(path, ignored);
    if (normalized.empty())
        normalized = path;
    // Works by text, so a link before ".." is not followed; /var/log/ keeps its final slash here,
    // and parent_path then drops it.
    normalized = normalized.lexically_normal();
    if (normalized.has_relative_path() && !normalized.has_filename())
        normalized = normalized.parent_path();
    return normalized.native();
}

// Ends for every path, relative too.
std::vector<std::string> ListFolderChain(std::string_view normalized) {
    fs::path path{std::string(normalized)};
    std::vector<std::string> chain{path.native()};
    // /var/log gives /, /var, /var/log: the root is its own parent, which ends the loop.
    for (fs::path parent = path.parent_path(); !parent.empty() && parent != path;
         parent = path.parent_path()) {
        chain.insert(chain.begin(), parent.native());
        path = parent;
    }
    return chain;
}

std::string NameFolder(std::string_view normalized) {
    const fs::path path{std::string(normalized)};
    const fs::path name = path.filename();
    // Only the root, or a path ending in a slash, has no filename.
    return name.empty() ? path.native() : name.native();
}

std::string JoinFolderPath(std::string_view folder, std::string_view name) {
    // An absolute name would replace folder.
    return (fs::path(std::string(folder)) / fs::path(std::string(name))).native();
}

bool IsAbsolutePath(std::string_view native) {
    return native.starts_with('/');
}

} // namespace banksift
