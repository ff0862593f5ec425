/*
 * Reads a file or standard input through a Windows handle into one string, 64 KiB at a time. A
 * path is first turned into its system form, and a failure there counts as a failure to open.
 * Reading stops at an empty read or at an error code that means the end of input; other errors,
 * and text beyond the limit, throw ScanError.
 */
#include "cli/TextFile.h"
#include "scan/ScanError.h"
#include "scan/SystemPath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace banksift::cli {

namespace {

constexpr std::size_t MaxSize = std::size_t{64} << 20;

ScanError SystemError(ScanError::Operation operation, const std::string& path, DWORD code) {
    return {operation, path, SystemMessage(code)};
}

} // namespace

std::string ReadTextFile(const std::string& path) {
    const bool standardInput = path == "-";
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (standardInput) {
        handle = ::GetStdHandle(STD_INPUT_HANDLE);
    } else {
        const SystemPath systemPath = ToSystemPath(path);
        if (systemPath.error != 0)
            throw SystemError(ScanError::Operation::Open, path, systemPath.error);
        // Full sharing lets the file be read while another program has it open for writing, or
        // renames or deletes it.
        handle = ::CreateFileW(systemPath.path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            throw SystemError(ScanError::Operation::Open, path, ::GetLastError());
    }
    // Made only once the handle has been checked; standard input belongs to the process and stays
    // open.
    struct Closer {
        HANDLE handle;
        bool owned;
        ~Closer() {
            if (owned)
                ::CloseHandle(handle);
        }
    } closer{handle, !standardInput};
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD code = ::GetLastError();
            // A pipe whose writer has closed its end reports a broken pipe, which here is the
            // normal end of the text.
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF)
                return text;
            throw SystemError(ScanError::Operation::Read, path, code);
        }
        if (got == 0)
            return text;
        text.append(buffer, got);
        if (text.size() > MaxSize)
            throw ScanError(ScanError::Operation::Read, path, "Too large for a list of ranges");
    }
}

} // namespace banksift::cli
