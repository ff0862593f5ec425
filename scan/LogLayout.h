#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace banksift {

class LogFile;

// A log that starts with these bytes and is at least HeaderedLogSize long carries a 4-byte
// checksum of its ROM after them, then the flags.
inline constexpr std::string_view LogHeaderMagic = "CDLv2";
inline constexpr std::int64_t HeaderedLogSize = 9;

// Where a log's flags start in its file.
struct LogLayout {
    std::int64_t flagsOffset = 0;          // bytes of header before the first flag
    std::optional<std::uint32_t> checksum; // the header's, read little-endian

    bool hasHeader() const noexcept { return flagsOffset > 0; }
    friend bool operator==(const LogLayout&, const LogLayout&) = default;
};

// The layout of a log of length bytes whose first bytes are head (as many as it has, up to
// HeaderedLogSize).
LogLayout LayoutOf(std::span<const unsigned char> head, std::int64_t length) noexcept;

// Reads the log's first bytes. Throws ScanError when they cannot be read.
LogLayout ReadLayout(const LogFile& file);

// "This log starts with a 9-byte header; its banks are counted after it"; empty without one.
std::string LayoutLine(const LogLayout& layout);

// "Header checksum: 0x1A2B3C4D (not checked)"; empty without one.
std::string ChecksumLine(const LogLayout& layout);

} // namespace banksift
