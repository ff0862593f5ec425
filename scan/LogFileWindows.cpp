#include "scan/LogFile.h"

#include "scan/ScanError.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <system_error>

namespace banksift {

namespace {

std::wstring Widened(const std::string& utf8) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

ScanError LastError(ScanError::Operation operation, const std::string& path) {
    const auto code = static_cast<int>(::GetLastError());
    return {operation, path, std::system_category().message(code)};
}

} // namespace

LogFile::LogFile(std::string path) : path_(std::move(path)) {
    HANDLE handle = ::CreateFileW(Widened(path_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw LastError(ScanError::Operation::Open, path_);
    handle_ = handle;
    // Pipes, consoles and devices are refused before anything reads from them.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw ScanError(ScanError::Operation::Open, path_, "Not a regular file");
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size)) {
        const ScanError error = LastError(ScanError::Operation::Open, path_);
        ::CloseHandle(handle);
        throw error;
    }
    length_ = size.QuadPart;
}

LogFile::~LogFile() { ::CloseHandle(static_cast<HANDLE>(handle_)); }

void LogFile::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(static_cast<HANDLE>(handle_), buffer.data() + done, wanted, &got, &position) &&
            ::GetLastError() != ERROR_HANDLE_EOF)
            throw LastError(ScanError::Operation::Read, path_);
        if (got == 0)
            throw ScanError::Shrunk(path_);
        done += got;
    }
}

} // namespace banksift
