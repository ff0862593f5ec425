#include "scan/SystemPath.h"
#include "window/navigation/FolderPath.h"

#include <windows.h>

namespace banksift {

namespace {

// A native path that is not well formed came from no listing; it is taken as it is.
std::wstring Wide(std::string_view native) {
    std::optional<std::wstring> wide = WidenNative(native);
    return wide ? std::move(*wide) : std::wstring(native.begin(), native.end());
}

std::wstring CurrentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
        if (length == 0)
            return {};
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        folder.resize(length);
    }
}

// A path such as C:logs or \logs depends on a drive's or the process's current folder.
bool IsAbsolute(std::wstring_view path) {
    const std::size_t root = RootLength(path);
    return root >= 3 || (root > 0 && path.starts_with(L"\\\\"));
}

} // namespace

// Resolved as text, never by GetFullPathNameW: that would drop a final dot or space of a name.
std::string NormalizeFolderPath(std::string_view native) {
    std::wstring path = Wide(native);
    if (!IsAbsolute(path)) {
        const std::wstring current = CurrentFolder();
        if (path.size() >= 2 && path[1] == L':') // on another drive: its root
            path = path.substr(0, 2) + L"\\" + path.substr(2);
        else if (path.starts_with(L"\\") || path.starts_with(L"/"))
            path = current.substr(0, RootLength(current)) + path;
        else if (!current.empty())
            path = current + L"\\" + path;
    }
    return NarrowWide(PlainPath(path));
}

std::vector<std::string> ListFolderChain(std::string_view normalized) {
    const std::wstring path = Wide(normalized);
    const std::size_t root = RootLength(path);
    std::vector<std::string> chain;
    if (root > 0)
        chain.push_back(NarrowWide(path.substr(0, root)));
    for (std::size_t at = root; at < path.size();) {
        std::size_t end = path.find(L'\\', at);
        if (end == std::wstring::npos)
            end = path.size();
        chain.push_back(NarrowWide(path.substr(0, end)));
        at = end + 1;
    }
    if (chain.empty())
        chain.push_back(std::string(normalized));
    return chain;
}

std::string NameFolder(std::string_view normalized) {
    const std::wstring path = Wide(normalized);
    const std::size_t root = RootLength(path);
    if (root == path.size())
        return NarrowWide(path);
    const std::size_t separator = path.rfind(L'\\');
    return NarrowWide(separator == std::wstring::npos || separator < root
                          ? path.substr(root)
                          : path.substr(separator + 1));
}

std::string JoinFolderPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + std::string(name);
}

bool IsAbsolutePath(std::string_view native) {
    return IsAbsolute(Wide(native));
}

} // namespace banksift
