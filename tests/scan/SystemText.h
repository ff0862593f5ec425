#pragma once

#define WIN32_LEAN_AND_MEAN
#include <filesystem>
#include <string>
#include <windows.h>

namespace banksift::test {

// The system's text for code as a user reads it: UTF-8, without the closing period and line break.
// Made here apart from the scan's own conversion, so that the tests check that one.
inline std::string SystemText(DWORD code) {
    wchar_t buffer[512];
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, 0, buffer, 512, nullptr);
    while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' ||
                          buffer[length - 1] == L' '))
        --length;
    if (length > 0 && buffer[length - 1] == L'.')
        --length;
    const std::u8string text = std::filesystem::path(std::wstring(buffer, length)).u8string();
    return {text.begin(), text.end()};
}

} // namespace banksift::test
