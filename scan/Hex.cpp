/*
 * Writes numbers in hexadecimal: AppendHex grows the text by the count from HexDigitCount, then
 * WriteHex fills that room in place.
 */
#include "scan/Hex.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace banksift {

std::size_t HexDigitCount(std::uint64_t value, std::size_t minDigits) noexcept {
    // 0x1A is 5 bits wide, so (5 + 3) / 4 = 2 digits; 0 has width 0 and gets its digits from
    // minDigits alone.
    return std::max<std::size_t>(minDigits,
                                 (static_cast<std::size_t>(std::bit_width(value)) + 3) / 4);
}

char* WriteHex(char* at, std::uint64_t value, std::size_t digits) noexcept {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    // Goes from the last digit back, so 0x1A2 in 2 digits leaves "A2".
    for (std::size_t i = digits; i-- > 0; value /= 16)
        at[i] = Digits[value % 16];
    return at + digits;
}

void AppendHex(std::string& text, std::uint64_t value, std::size_t minDigits) {
    const std::size_t start = text.size();
    const std::size_t digits = HexDigitCount(value, minDigits);
    text.resize(start + digits);
    WriteHex(text.data() + start, value, digits);
}

std::string Hex(std::uint64_t value, std::size_t minDigits) {
    std::string text;
    AppendHex(text, value, minDigits);
    return text;
}

} // namespace banksift
