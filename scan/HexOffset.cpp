#include "scan/HexOffset.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace banksift {

int OffsetDigits(std::int64_t length) noexcept {
    const auto last = static_cast<std::uint64_t>(std::max<std::int64_t>(length - 1, 0));
    return std::max(6, static_cast<int>((std::bit_width(last) + 3) / 4));
}

void AppendOffset(std::string& text, std::int64_t offset, int digits) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::array<char, 18> buffer{};
    auto value = static_cast<std::uint64_t>(offset);
    for (int i = digits; i-- > 0; value /= 16)
        buffer.at(static_cast<std::size_t>(i)) = Digits[value % 16];
    text += "0x";
    text.append(buffer.data(), static_cast<std::size_t>(digits));
}

} // namespace banksift
