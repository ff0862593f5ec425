#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Windows alone: how a native path becomes what the system's wide calls take, and back.
namespace banksift {

// A native name on Windows is its UTF-16 in UTF-8, an unpaired surrogate in the three bytes UTF-8
// would give it, so that every name the file system holds comes back to the same file.

// The UTF-16 of native text; nothing when it is not well formed.
std::optional<std::wstring> WidenNative(std::string_view native);

// The native text of any UTF-16.
std::string NarrowWide(std::wstring_view wide);

// The length of the root that path starts with: "C:\", "C:", "\", "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\", "\\.\device\"; 0 for a relative path.
std::size_t RootLength(std::wstring_view path);

// The path with \ separators and without empty, "." or ".." parts, "\\?\C:\" and
// "\\?\UNC\server\share" in their plain forms, and no separator at the end but the root's.
std::wstring PlainPath(std::wstring_view path);

// What a file or folder is opened by: an absolute path in the \\?\ form, so that the name reaches
// the file system as it is, at any length, ending in a dot or a space, or called COM1 or NUL;
// device paths (\\.\) as given. error is the system's code when the path names nothing that can
// be opened: text that is not well formed, or a colon past the drive (an alternate data stream).
struct SystemPath {
    std::wstring path;
    unsigned long error = 0;
};
SystemPath ToSystemPath(std::string_view native);

// Closes a system handle (a HANDLE) when it goes; a failed open's INVALID_HANDLE_VALUE is never
// held, but nothing in its place.
struct HandleCloser {
    void operator()(void* handle) const noexcept;
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The system's own text for an error code, in the user's language, in UTF-8, without the period
// and line break that end it.
std::string SystemMessage(unsigned long code);

} // namespace banksift
