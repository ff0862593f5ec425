#include "scan/SystemPath.h"
#include "window/navigation/FolderEntries.h"
#include "window/navigation/NativeName.h"
#include "window/threads/BlockingCall.h"

#include <memory>
#include <windows.h>

namespace banksift {

namespace {

constexpr int EntriesBetweenNotes = 64;

struct FindCloser {
    void operator()(void* find) const noexcept { ::FindClose(find); }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

std::error_code SystemCode(unsigned long code) {
    return {static_cast<int>(code), std::system_category()};
}

// As Explorer shows a folder: hidden folders too (logs often live under AppData), but no file
// marked hidden or system.
void Add(FolderEntries& listing, const WIN32_FIND_DATAW& entry) {
    const std::wstring_view name(entry.cFileName);
    if (name == L"." || name == L"..")
        return;
    const DWORD attributes = entry.dwFileAttributes;
    const bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!isDirectory &&
        (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0)
        return;
    std::string native = NarrowWide(name);
    QString text = ShownText(native);
    ListedName listed{std::move(native), std::move(text)};
    if (!isDirectory) {
        // The listing carries them: no file is opened or examined for the log list's details.
        constexpr std::int64_t FileTimeAt1970 = 116444736000000000; // 100 ns units since 1601
        listed.size = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
        const std::int64_t written = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32) |
            entry.ftLastWriteTime.dwLowDateTime);
        listed.writtenMs = (written - FileTimeAt1970) / 10000;
    }
    (isDirectory ? listing.directories : listing.files).push_back(std::move(listed));
}

} // namespace

// One wide listing of the \\?\ form of the path: any length and any name the file system holds,
// and the attributes come with the names.
FolderEntries ListFolderEntries(std::string_view path) {
    FolderEntries listing;
    const SystemPath folder = ToSystemPath(path);
    if (folder.error != 0) {
        listing.error = SystemCode(folder.error);
        return listing;
    }
    std::wstring pattern = folder.path;
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';

    WIN32_FIND_DATAW entry{};
    const HANDLE first =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // An empty root has not even "." and "..".
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_NO_MORE_FILES)
            listing.error = SystemCode(code);
        return listing;
    }
    const UniqueFind find(first);
    int sinceNote = 0;
    do {
        if (++sinceNote == EntriesBetweenNotes) {
            sinceNote = 0;
            NoteBlockingCallProgress();
        }
        Add(listing, entry);
    } while (::FindNextFileW(find.get(), &entry));
    const DWORD code = ::GetLastError();
    if (code != ERROR_NO_MORE_FILES) {
        listing = {};
        listing.error = SystemCode(code);
    }
    return listing;
}

bool IsFolder(std::string_view path) {
    const SystemPath folder = ToSystemPath(path);
    if (folder.error != 0)
        return false;
    const DWORD attributes = ::GetFileAttributesW(folder.path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

QString DescribeFolderError(const std::error_code& error) {
    return QString::fromStdString(SystemMessage(static_cast<unsigned long>(error.value())));
}

} // namespace banksift
