#include "scan/SystemPath.h"
#include "window/navigation/FolderContents.h"
#include "window/navigation/NativeName.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <memory>
#include <windows.h>

namespace banksift {

namespace {

struct FindCloser {
    void operator()(void* find) const noexcept { ::FindClose(find); }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

FolderContents Failure(std::string_view path, unsigned long code) {
    FolderContents failed;
    failed.error = QStringLiteral("Cannot open the folder %1: %2")
                       .arg(ShownText(path), QString::fromStdString(SystemMessage(code)));
    return failed;
}

// As Explorer shows a folder: hidden folders too (logs often live under AppData), but no file
// marked hidden or system.
void Add(FolderContents& listing, const WIN32_FIND_DATAW& entry) {
    const std::wstring_view name(entry.cFileName);
    if (name == L"." || name == L"..")
        return;
    const DWORD attributes = entry.dwFileAttributes;
    std::string native = NarrowWide(name);
    QString text = ShownText(native);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        listing.directories.push_back({std::move(native), std::move(text)});
    else if ((attributes &
              (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) == 0)
        listing.files.push_back({std::move(native), std::move(text)});
}

} // namespace

// One wide listing on the \\?\ form of the path: any length and any name the file system holds,
// and the attributes come with the names.
FolderContents ReadFolder(std::string_view path) {
    const SystemPath folder = ToSystemPath(path);
    if (folder.error != 0)
        return Failure(path, folder.error);
    std::wstring pattern = folder.path;
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW entry{};
    const HANDLE first =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    FolderContents listing;
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // An empty root has not even "." and "..".
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES)
            return listing;
        return Failure(path, code);
    }
    const UniqueFind find(first);
    do {
        Add(listing, entry);
    } while (::FindNextFileW(find.get(), &entry));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES)
        return Failure(path, code);
    SortNames(listing.directories);
    SortNames(listing.files);
    return listing;
}

} // namespace banksift
