#include "scan/BankLabel.h"

#include "scan/BankScan.h"

#include <array>

namespace banksift {

void AppendBankLabel(std::string& text, std::int64_t index) {
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::array<char, 16> buffer{};
    auto value = static_cast<std::uint64_t>(index);
    std::size_t first = buffer.size();
    do {
        buffer[--first] = Digits[value % 16];
        value /= 16;
    } while (value != 0);
    if (first == buffer.size() - 1)
        buffer[--first] = '0';
    text.append(buffer.data() + first, buffer.size() - first);
}

std::string BankLabel(std::int64_t index) {
    std::string label;
    AppendBankLabel(label, index);
    return label;
}

} // namespace banksift
