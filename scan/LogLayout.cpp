/*
 * Tells a log with a header from a plain one by its length and first bytes, and words two lines
 * about it. A log that fails the test gets the default layout: flags at offset 0, no checksum, and
 * both lines empty.
 */
#include "scan/LogLayout.h"

#include "scan/Hex.h"
#include "scan/LogFile.h"

#include <algorithm>
#include <array>

namespace banksift {

LogLayout LayoutOf(std::span<const unsigned char> head, std::int64_t length) noexcept {
    if (length < HeaderedLogSize || head.size() < static_cast<std::size_t>(HeaderedLogSize) ||
        !std::equal(LogHeaderMagic.begin(), LogHeaderMagic.end(), head.begin(),
                    [](char expected, unsigned char got) {
                        return static_cast<unsigned char>(expected) == got;
                    }))
        return {};
    const std::size_t at = LogHeaderMagic.size();
    // Widening before the shift keeps a high last byte out of an int's sign; 4D 3C 2B 1A give
    // 0x1A2B3C4D.
    const std::uint32_t checksum = std::uint32_t{head[at]} | std::uint32_t{head[at + 1]} << 8 |
                                   std::uint32_t{head[at + 2]} << 16 |
                                   std::uint32_t{head[at + 3]} << 24;
    return {HeaderedLogSize, checksum};
}

LogLayout ReadLayout(const LogFile& file) {
    // Too short for a header, so nothing is read.
    if (file.length() < HeaderedLogSize)
        return {};
    std::array<unsigned char, HeaderedLogSize> head{};
    file.read(0, head);
    return LayoutOf(head, file.length());
}

std::string LayoutLine(const LogLayout& layout) {
    if (!layout.hasHeader())
        return {};
    return "This log starts with a " + std::to_string(layout.flagsOffset) +
           "-byte header; its banks are counted after it";
}

std::string ChecksumLine(const LogLayout& layout) {
    if (!layout.checksum)
        return {};
    return "Header checksum: 0x" + Hex(*layout.checksum, 8) + " (not checked)";
}

} // namespace banksift
