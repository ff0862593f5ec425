#include "scan/BankLabel.h"

#include "scan/BankScan.h"

#include <algorithm>
#include <array>
#include <bit>

namespace banksift {

std::size_t BankLabelDigits(std::int64_t index) noexcept {
    const auto bits = static_cast<std::size_t>(std::bit_width(static_cast<std::uint64_t>(index)));
    return std::max<std::size_t>(2, (bits + 3) / 4);
}

char* WriteBankLabel(char* at, std::int64_t index) noexcept {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    const std::size_t digits = BankLabelDigits(index);
    auto value = static_cast<std::uint64_t>(index);
    for (std::size_t i = digits; i-- > 0; value /= 16)
        at[i] = Digits[value % 16];
    return at + digits;
}

void AppendBankLabel(std::string& text, std::int64_t index) {
    std::array<char, 16> buffer{};
    text.append(buffer.data(), WriteBankLabel(buffer.data(), index));
}

std::string BankLabel(std::int64_t index) {
    std::string label;
    AppendBankLabel(label, index);
    return label;
}

} // namespace banksift
