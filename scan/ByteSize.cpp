/*
 * Formats a byte count for people to read, using integers alone so that cutting is exact.
 * AppendByteSize does the work on the caller's string, and FormatByteSize wraps it with a string
 * of its own.
 */
#include "scan/ByteSize.h"

#include <array>
#include <charconv>
#include <string_view>

namespace banksift {
namespace {

void AppendNumber(std::string& text, std::int64_t number) {
    // A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    std::array<char, 24> figure{};
    const auto written = std::to_chars(figure.data(), figure.data() + figure.size(), number);
    text.append(figure.data(), written.ptr);
}

} // namespace

void AppendByteSize(std::string& text, std::int64_t bytes) {
    static constexpr std::int64_t KiB = 1024;
    if (bytes < KiB) {
        AppendNumber(text, bytes);
        text += bytes == 1 ? " byte" : " bytes";
        return;
    }
    static constexpr std::array<std::string_view, 3> Units = {"KiB", "MiB", "GiB"};
    std::size_t unit = 0;
    std::int64_t divisor = KiB;
    // Stops at the last unit, so 2,048 GiB stays in GiB.
    while (unit + 1 < Units.size() && bytes / divisor >= KiB) {
        divisor *= KiB;
        ++unit;
    }
    // Cut, never rounded: a size must not read larger than the room it stands for.
    const std::int64_t whole = bytes / divisor;
    // For 1,536 bytes the remainder 512 gives 5,120 / 1,024 = 5, hence "1.5 KiB".
    const std::int64_t tenth = bytes % divisor * 10 / divisor;
    AppendNumber(text, whole);
    if (tenth != 0) {
        text += '.';
        text += static_cast<char>('0' + tenth);
    }
    text += ' ';
    text += Units.at(unit);
}

std::string FormatByteSize(std::int64_t bytes) {
    std::string text;
    AppendByteSize(text, bytes);
    return text;
}

} // namespace banksift
