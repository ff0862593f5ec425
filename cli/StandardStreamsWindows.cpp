/*
 * Sends the gathered text of an output to a Windows handle, choosing the route once, at
 * construction. A console gets UTF-16 through WriteConsoleW; a file or pipe gets the bytes
 * unchanged through WriteFile. Both routes loop, since one call may take only part of the text. A
 * failure on standard output becomes an exception, while on standard error the rest of the text is
 * dropped.
 */
#include "cli/StandardStreams.h"
#include "scan/SystemPath.h"

#define WIN32_LEAN_AND_MEAN
#include <cstdlib>
#include <windows.h>

namespace banksift::cli {

namespace {

HANDLE HandleOf(StandardStream::Which which) {
    return ::GetStdHandle(which == StandardStream::Which::Output ? STD_OUTPUT_HANDLE
                                                                 : STD_ERROR_HANDLE);
}

// The UTF-16 of text; a name that is not well formed (it came from no listing) as the system
// reads UTF-8.
std::wstring Wide(std::string_view text) {
    if (std::optional<std::wstring> wide = WidenNative(text))
        return std::move(*wide);
    // The first call only counts the UTF-16 units, so that the second fills a string of exactly
    // that size.
    const int units =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          units);
    return wide;
}

} // namespace

StandardStream::StandardStream(Which which) : which_(which) {
    DWORD mode = 0;
    // GetConsoleMode succeeds for a console handle alone, so its failure marks a file or pipe; the
    // mode itself is not used.
    console_ = ::GetConsoleMode(HandleOf(which), &mode) != 0;
}

void StandardStream::put(std::string_view text) {
    const HANDLE handle = HandleOf(which_);
    if (console_) {
        const std::wstring wide = Wide(text);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            // At most 8192 units go in one call: 20000 units take at least three, of 8192, 8192
            // and 3616.
            const auto units = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!::WriteConsoleW(handle, wide.data() + done, units, &written, nullptr)) {
                if (which_ == Which::Error)
                    return;
                throw WriteError(SystemMessage(::GetLastError()));
            }
            done += written;
        }
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        // The cap keeps the size within a DWORD, which a text of 4 GiB or more would overflow.
        const auto bytes = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!::WriteFile(handle, text.data(), bytes, &written, nullptr)) {
            const DWORD code = ::GetLastError();
            if (which_ == Which::Error)
                return;
            // Each of these codes can mean that the pipe's other end is gone. ClosedPipe is no
            // std::exception, so it passes RunCli's handlers and reaches its caller.
            if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE ||
                code == ERROR_PIPE_NOT_CONNECTED)
                throw ClosedPipe{};
            throw WriteError(SystemMessage(code));
        }
        text.remove_prefix(written);
    }
}

void EndForClosedPipe() {
    // No signal ends a Windows program: the status a POSIX shell gives one that SIGPIPE ended.
    std::_Exit(141);
}

} // namespace banksift::cli
