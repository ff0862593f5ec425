#include "scan/LogFile.h"
#include "scan/ScanError.h"
#include "scan/SystemPath.h"

#define WIN32_LEAN_AND_MEAN
#include <algorithm>
#include <memory>
#include <string_view>
#include <windows.h>

namespace banksift {

namespace {

ScanError SystemError(ScanError::Operation operation, const std::string& path, DWORD code) {
    return {operation, path, SystemMessage(code)};
}

// ERROR_DIRECTORY_NOT_SUPPORTED, which mingw-w64's headers lack.
constexpr DWORD DirectoryNotSupported = 336;

// The system's words for a folder where a file was wanted: "not supported on a directory" where
// the system has that text (wine has not), else "the directory name is invalid".
std::string FolderReason() {
    wchar_t probe[2];
    const bool known =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         DirectoryNotSupported, 0, probe, 2, nullptr) != 0 ||
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER;
    return SystemMessage(known ? DirectoryNotSupported : ERROR_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

LogFile::LogFile(std::string path) : path_(std::move(path)) {
    const SystemPath systemPath = ToSystemPath(path_);
    if (systemPath.error != 0)
        throw SystemError(ScanError::Operation::Open, path_, systemPath.error);
    const std::wstring& widePath = systemPath.path;
    // Overlapped, so that reads from several threads at once are not queued behind each other.
    HANDLE opened = ::CreateFileW(
        widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder is refused as "access denied"; say what it is, in the system's words.
        if (code == ERROR_ACCESS_DENIED && IsFolder(widePath))
            throw ScanError(ScanError::Operation::Open, path_, FolderReason());
        throw SystemError(ScanError::Operation::Open, path_, code);
    }
    UniqueHandle handle(opened);
    // Pipes, consoles and devices are refused before anything reads from them.
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK)
        throw ScanError(ScanError::Operation::Open, path_, "Not a regular file");
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.get(), &size))
        throw SystemError(ScanError::Operation::Open, path_, ::GetLastError());
    length_ = size.QuadPart;
    handle_ = handle.release();
}

LogFile::~LogFile() {
    ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool LogFile::isCached(std::int64_t /*offset*/,
                       std::span<unsigned char> /*scratch*/) const noexcept {
    return true;
}

LogFile::DataRun LogFile::findData(std::int64_t from) const noexcept {
    return {from, length_};
}

LogFile::Stamp LogFile::stamp() const {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(static_cast<HANDLE>(handle_), &information))
        throw SystemError(ScanError::Operation::Read, path_, ::GetLastError());
    const auto high = [](DWORD upper, DWORD lower) {
        return static_cast<std::int64_t>((std::uint64_t{upper} << 32) | lower);
    };
    return {high(information.nFileSizeHigh, information.nFileSizeLow),
            high(information.ftLastWriteTime.dwHighDateTime,
                 information.ftLastWriteTime.dwLowDateTime)};
}

void LogFile::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    // Each call waits on an event of its own, never on one that another thread's read signals.
    const UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        throw SystemError(ScanError::Operation::Read, path_, ::GetLastError());
    auto* const handle = static_cast<HANDLE>(handle_);
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        position.hEvent = event.get();
        const auto wanted =
            static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        DWORD got = 0;
        BOOL finished = ::ReadFile(handle, buffer.data() + done, wanted, nullptr, &position);
        if (finished || ::GetLastError() == ERROR_IO_PENDING)
            finished = ::GetOverlappedResult(handle, &position, &got, TRUE);
        if (!finished) {
            const DWORD code = ::GetLastError();
            if (code != ERROR_HANDLE_EOF)
                throw SystemError(ScanError::Operation::Read, path_, code);
            got = 0;
        }
        if (got == 0)
            throw ScanError::Shrunk(path_);
        done += got;
    }
}

} // namespace banksift
