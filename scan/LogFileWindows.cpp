#include "scan/LogFile.h"
#include "scan/ScanError.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>
#include <windows.h>

namespace banksift {

namespace {

struct HandleCloser {
    void operator()(void* handle) const noexcept { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
    void operator()(wchar_t* text) const noexcept { ::LocalFree(text); }
};

// Invalid UTF-8 is refused rather than replaced, which would name another file.
std::optional<std::wstring> Widened(const std::string& utf8) {
    if (utf8.empty())
        return std::wstring();
    if (utf8.size() > INT_MAX)
        return std::nullopt;
    const auto length = static_cast<int>(utf8.size());
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), size);
    return wide;
}

std::string Narrowed(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const auto length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// The system's own text for code, in UTF-8 like the path beside it (std::system_category gives
// the ANSI code page here), without the period and line break that end it.
std::string SystemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owner(buffer);
    if (length == 0)
        return "System error " + std::to_string(code);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    if (text.ends_with(L'.'))
        text.remove_suffix(1);
    return Narrowed(text);
}

ScanError SystemError(ScanError::Operation operation, const std::string& path, DWORD code) {
    return {operation, path, SystemText(code)};
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

LogFile::LogFile(std::string path) : path_(std::move(path)) {
    const std::optional<std::wstring> widePath = Widened(path_);
    if (!widePath)
        throw SystemError(ScanError::Operation::Open, path_, ERROR_NO_UNICODE_TRANSLATION);
    // Overlapped, so that reads from several threads at once are not queued behind each other.
    HANDLE opened = ::CreateFileW(
        widePath->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OVERLAPPED, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // A folder is refused as "access denied"; say what it is, as the POSIX build does.
        if (code == ERROR_ACCESS_DENIED && IsFolder(*widePath))
            throw ScanError::FromErrno(ScanError::Operation::Open, path_, EISDIR);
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
