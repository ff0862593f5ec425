#include "scan/SystemPath.h"
#include "scan/Utf8.h"

#define WIN32_LEAN_AND_MEAN
#include <cstdint>
#include <memory>
#include <vector>
#include <windows.h>

namespace banksift {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// The end of the part that starts at from, or the end of path.
std::size_t PartEnd(std::wstring_view path, std::size_t from) {
    while (from < path.size() && !IsSeparator(path[from]))
        ++from;
    return from;
}

// One separator more when there is one.
std::size_t PastSeparator(std::wstring_view path, std::size_t at) {
    // At the end of path this stays put, so that a root's length never exceeds path.size().
    return at < path.size() ? at + 1 : at;
}

bool StartsWithPrefix(std::wstring_view path, wchar_t third) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == third &&
           IsSeparator(path[3]);
}

bool IsUncPart(std::wstring_view path, std::size_t at) {
    return path.size() >= at + 4 && (path[at] == L'U' || path[at] == L'u') &&
           (path[at + 1] == L'N' || path[at + 1] == L'n') &&
           (path[at + 2] == L'C' || path[at + 2] == L'c') && IsSeparator(path[at + 3]);
}

bool IsDriveAt(std::wstring_view path, std::size_t at) {
    return path.size() >= at + 2 && IsDriveLetter(path[at]) && path[at + 1] == L':';
}

struct LocalFreer {
    void operator()(wchar_t* text) const noexcept { ::LocalFree(text); }
};

} // namespace

// unique_ptr calls its deleter only for a pointer that is not null, so an empty UniqueHandle
// closes nothing.
void HandleCloser::operator()(void* handle) const noexcept {
    ::CloseHandle(handle);
}

// Takes one sequence a turn: the lead byte gives the length and the top bits, and each later byte
// adds six more. E2 82 AC goes 0x2, 0x82, 0x20AC.
std::optional<std::wstring> WidenNative(std::string_view native) {
    std::wstring wide;
    wide.reserve(native.size());
    // A plain char may be signed, and 0xE2 as a negative number would pass for ASCII in the test
    // below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(native[i]); };
    std::size_t at = 0;
    while (at < native.size()) {
        const unsigned char lead = byte(at);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return std::nullopt;
        }
        // A sequence cut short by the end of the text is refused before its later bytes are read.
        if (native.size() - at < length)
            return std::nullopt;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(at + i) & 0xC0u) != 0x80u)
                return std::nullopt;
            code = (code << 6) | (byte(at + i) & 0x3Fu);
        }
        // Overlong forms and code points past U+10FFFF name nothing; each has one spelling.
        constexpr std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and F4 90 80 80 to
        // 0x110000; both are refused.
        if (code < Least[length] || code > 0x10FFFF)
            return std::nullopt;
        if (code >= 0x10000) {
            code -= 0x10000;
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and whose lower ten give DE00.
            wide += static_cast<wchar_t>(0xD800 + (code >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            // A pair written as two surrogates has its own four-byte spelling.
            const bool trail = code >= 0xDC00 && code <= 0xDFFF;
            // Otherwise ED A0 BD ED B8 80 and F0 9F 98 80 would both widen to D83D DE00, two
            // native names for one file.
            if (trail && !wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
                return std::nullopt;
            wide += static_cast<wchar_t>(code);
        }
        at += length;
    }
    return wide;
}

std::string NarrowWide(std::wstring_view wide) {
    std::string native;
    native.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t code = static_cast<std::uint16_t>(wide[i]);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wide.size()) {
            const std::uint32_t next = static_cast<std::uint16_t>(wide[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
                // partner skips this and is encoded by itself.
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(native, static_cast<char32_t>(code));
    }
    return native;
}

// Tries the prefixed forms first, since they also begin with two separators and would otherwise be
// read as a server called ? or a dot. A root cut short, such as \\server, ends where the path
// does.
std::size_t RootLength(std::wstring_view path) {
    if (StartsWithPrefix(path, L'?') || StartsWithPrefix(path, L'.')) {
        if (StartsWithPrefix(path, L'?') && IsUncPart(path, 4)) {
            const std::size_t server = PartEnd(path, 8);
            return PastSeparator(path, PartEnd(path, PastSeparator(path, server)));
        }
        if (IsDriveAt(path, 4) && (path.size() == 6 || IsSeparator(path[6])))
            return PastSeparator(path, 6);
        return PastSeparator(path, PartEnd(path, 4));
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        const std::size_t server = PartEnd(path, 2);
        return PastSeparator(path, PartEnd(path, PastSeparator(path, server)));
    }
    if (IsDriveAt(path, 0))
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

std::wstring PlainPath(std::wstring_view path) {
    std::wstring root(path.substr(0, RootLength(path)));
    for (wchar_t& c : root) {
        if (c == L'/')
            c = L'\\';
    }
    if (root.starts_with(L"\\\\?\\UNC\\") || root.starts_with(L"\\\\?\\unc\\"))
        root = L"\\" + root.substr(7);
    else if (root.starts_with(L"\\\\?\\") && IsDriveAt(root, 4))
        root = root.substr(4);
    // A share named without its separator, "\\server\share", is the same root as with one.
    if (root.size() > 2 && root.starts_with(L"\\\\") && !root.ends_with(L'\\'))
        root += L'\\';

    std::vector<std::wstring_view> parts;
    for (std::size_t at = RootLength(path); at < path.size();) {
        const std::size_t end = PartEnd(path, at);
        const std::wstring_view part = path.substr(at, end - at);
        // A .. takes back the part before it and is dropped at a root: C:\a\..\..\b becomes C:\b,
        // while the relative a\..\..\b becomes ..\b.
        if (part == L"..") {
            if (!parts.empty() && parts.back() != L"..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part); // a relative path may lead above where it starts
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        at = PastSeparator(path, end);
    }
    std::wstring plain = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            plain += L'\\';
        plain += parts[i];
    }
    return plain;
}

SystemPath ToSystemPath(std::string_view native) {
    const std::optional<std::wstring> wide = WidenNative(native);
    if (!wide)
        return {{}, ERROR_NO_UNICODE_TRANSLATION};
    const std::size_t root = RootLength(*wide);
    // Past the root a colon names a stream, and other characters no file can have.
    for (std::size_t i = root; i < wide->size(); ++i) {
        const wchar_t c = (*wide)[i];
        if (c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
            c == L'|' || c < 32)
            return {{}, ERROR_INVALID_NAME};
    }
    if (StartsWithPrefix(*wide, L'.'))
        return {*wide, 0};
    const std::wstring plain = PlainPath(*wide);
    // Roots that PlainPath leaves in this form, such as a volume's, must be caught before the next
    // test, which would take them for a server.
    if (plain.starts_with(L"\\\\?\\"))
        return {plain, 0};
    if (plain.starts_with(L"\\\\"))
        return {L"\\\\?\\UNC\\" + plain.substr(2), 0};
    if (IsDriveAt(plain, 0) && plain.size() >= 3)
        return {L"\\\\?\\" + plain, 0};
    return {*wide, 0}; // relative: the system resolves it against the current folder
}

std::string SystemMessage(unsigned long code) {
    // With ALLOCATE_BUFFER the system allocates the text and stores its address here, hence the
    // cast of a pointer's address; LocalFree must release it.
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owner(buffer);
    if (length == 0)
        return "System error " + std::to_string(code);
    std::wstring_view text(buffer, length);
    // Line breaks go first because the period stands before them: "Access is denied.\r\n" ends as
    // "Access is denied".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    if (text.ends_with(L'.'))
        text.remove_suffix(1);
    return NarrowWide(text);
}

} // namespace banksift
