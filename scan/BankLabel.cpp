/*
 * Labels banks by handing their index, cast to unsigned, to the hexadecimal helpers with a minimum
 * of two digits. WriteBankLabel takes its width from BankLabelDigits, so a caller can reserve
 * exactly that many characters.
 */
#include "scan/BankLabel.h"

#include "scan/BankScan.h"
#include "scan/Hex.h"

namespace banksift {

std::size_t BankLabelDigits(std::int64_t index) noexcept {
    return HexDigitCount(static_cast<std::uint64_t>(index), 2);
}

char* WriteBankLabel(char* at, std::int64_t index) noexcept {
    return WriteHex(at, static_cast<std::uint64_t>(index), BankLabelDigits(index));
}

void AppendBankLabel(std::string& text, std::int64_t index) {
    AppendHex(text, static_cast<std::uint64_t>(index), 2);
}

std::string BankLabel(std::int64_t index) {
    return Hex(static_cast<std::uint64_t>(index), 2);
}

} // namespace banksift
