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

bool IsUsableFolder(const std::string& path) {
    return IsAbsolutePath(path) && IsFolder(path);
}

} // namespace

std::string StartFolder(const std::string& current, const std::string& home,
                        const std::string& root) {
    if (IsUsableFolder(current))
        return current;
    if (IsUsableFolder(home))
        return home;
    return root;
}

std::string StartFolder() {
    std::error_code error; // a removed current folder has no path
    const fs::path current = fs::current_path(error);
    return StartFolder(error ? std::string() : NativeString(current),
                       NativeFromText(QDir::homePath()), NativeFromText(QDir::rootPath()));
}

} // namespace banksift
