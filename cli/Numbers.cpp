/*
 * Reads counts, offsets and sizes from text that must be a number from end to end, and gives
 * nothing rather than a partial or overflowed value.
 */
#include "cli/Numbers.h"

#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>

namespace banksift::cli {

std::optional<std::int64_t> ParseNumber(std::string_view text) noexcept {
    int base = 10;
    // A bare "0x" stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars would take a sign; a count never has one.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so "12a" is caught by the end test
    // and a value too large by the error.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> ParseSize(std::string_view text) noexcept {
    static constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> Units{
        {{"KiB", 1024}, {"K", 1024}, {"MiB", 1024 * 1024}, {"M", 1024 * 1024}}};
    for (const auto& [suffix, unit] : Units) {
        // A suffix alone, such as "K", is no size.
        if (text.size() <= suffix.size() || !text.ends_with(suffix))
            continue;
        const std::optional<std::int64_t> count =
            ParseNumber(text.substr(0, text.size() - suffix.size()));
        // Dividing the limit first keeps the product below from overflowing.
        if (!count || *count > std::numeric_limits<std::int64_t>::max() / unit)
            return std::nullopt;
        return *count * unit;
    }
    return ParseNumber(text);
}

} // namespace banksift::cli
