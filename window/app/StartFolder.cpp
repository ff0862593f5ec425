/*
 * Picks the folder the window starts in: the current one, then home, then the root.
 * StartFolderLook packs that choice into a call that may wait on a disk, while StartFolderFallback
 * judges the current folder by its text alone.
 */
#include "window/app/StartFolder.h"

#include "window/navigation/FolderEntries.h"
#include "window/navigation/FolderPath.h"
#include "window/navigation/NativeName.h"

#include <QDir>
#include <filesystem>
#include <system_error>

namespace banksift {

namespace fs = std::filesystem;

namespace {

std::function<bool(std::string_view)>& FolderCheck() {
    static std::function<bool(std::string_view)> check; // set and read on the window's thread
    return check;
}

using Check = std::function<bool(std::string_view)>;

// The order matters: a path that is not absolute is refused before the check, which may wait on a
// disk, is called.
bool IsUsableFolder(const Check& check, const std::string& path) {
    return IsAbsolutePath(path) && (check ? check(path) : IsFolder(path));
}

// The current folder as the system keeps it, a text it holds: no disk is asked. Empty when the
// folder was removed.
std::string CurrentFolder() {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    return error ? std::string() : NativeString(current);
}

std::string StartFolderWith(const Check& check, const std::string& current, const std::string& home,
                            const std::string& root) {
    if (IsUsableFolder(check, current))
        return current;
    if (IsUsableFolder(check, home))
        return home;
    // Returned unchecked, so the last resort costs no further wait.
    return root;
}

} // namespace

std::string StartFolder(const std::string& current, const std::string& home,
                        const std::string& root) {
    // The empty check makes IsUsableFolder ask IsFolder.
    return StartFolderWith({}, current, home, root);
}

void SetStartFolderCheck(std::function<bool(std::string_view)> check) {
    FolderCheck() = std::move(check);
}

std::function<std::string()> StartFolderLook() {
    // The check is copied here, on the caller's thread, because the shared one has no lock; the
    // folders themselves are read when the call runs.
    return [check = FolderCheck()] {
        return StartFolderWith(check, CurrentFolder(), NativeFromText(QDir::homePath()),
                               NativeFromText(QDir::rootPath()));
    };
}

std::string StartFolderFallback() {
    const std::string current = CurrentFolder();
    return IsAbsolutePath(current) ? current : NativeFromText(QDir::rootPath());
}

} // namespace banksift
