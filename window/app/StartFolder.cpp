#include "window/app/StartFolder.h"

#include "window/navigation/FolderEntries.h"
#include "window/navigation/FolderPath.h"
#include "window/navigation/NativeName.h"
#include "window/threads/BlockingCall.h"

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

bool IsUsableFolder(const Check& check, const std::string& path) {
    return IsAbsolutePath(path) && (check ? check(path) : IsFolder(path));
}

std::string StartFolderWith(const Check& check, const std::string& current, const std::string& home,
                            const std::string& root) {
    if (IsUsableFolder(check, current))
        return current;
    if (IsUsableFolder(check, home))
        return home;
    return root;
}

} // namespace

std::string StartFolder(const std::string& current, const std::string& home,
                        const std::string& root) {
    return StartFolderWith({}, current, home, root);
}

void SetStartFolderCheck(std::function<bool(std::string_view)> check) {
    FolderCheck() = std::move(check);
}

std::string StartFolder(std::chrono::milliseconds quiet) {
    std::error_code error; // a removed current folder has no path
    const fs::path currentPath = fs::current_path(error);
    const std::string current = error ? std::string() : NativeString(currentPath);
    const std::string root = NativeFromText(QDir::rootPath());
    try {
        auto call = std::make_unique<BlockingCall<std::string>>(
            [check = FolderCheck(), current, home = NativeFromText(QDir::homePath()), root] {
                return StartFolderWith(check, current, home, root);
            });
        if (call->wait(quiet))
            return call->take();
    } catch (const std::exception&) {
        // no thread to spare, or no memory: the folder is listed as it is
    }
    return IsAbsolutePath(current) ? current : root;
}

} // namespace banksift
