/*
 * Lists a directory through the Win32 find calls, turning the given path into a wide search
 * pattern and each wide name found back into a narrow one.
 */
#include "scan/Rom.h"
#include "scan/SystemPath.h"

#define WIN32_LEAN_AND_MEAN
#include <memory>
#include <windows.h>

namespace banksift {

namespace {

struct FindCloser {
    void operator()(void* find) const noexcept { ::FindClose(find); }
};

} // namespace

std::vector<std::string> ListFileNames(std::string_view directory) {
    std::vector<std::string> names;
    const SystemPath folder = ToSystemPath(directory);
    if (folder.error != 0)
        return names;
    std::wstring pattern = folder.path;
    // A path that already ends in a backslash, as a drive root does, gets no second one.
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE first = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE)
        return names;
    const std::unique_ptr<void, FindCloser> find(first);
    // The call that opened the search has already filled entry, so the first name is taken before
    // FindNextFileW overwrites it.
    do {
        const std::wstring_view name(entry.cFileName);
        if (name != L"." && name != L"..")
            names.push_back(NarrowWide(name));
    } while (::FindNextFileW(find.get(), &entry));
    return names;
}

} // namespace banksift
