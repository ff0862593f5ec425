#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace banksift {

// Appends the label of bank index without building a string of its own.
void AppendBankLabel(std::string& text, std::int64_t index);

// Characters in the label of bank index: two below 0x100, then one more per power of 16.
std::size_t BankLabelDigits(std::int64_t index) noexcept;

// Writes the label of bank index, BankLabelDigits(index) characters, at `at`; returns its end.
char* WriteBankLabel(char* at, std::int64_t index) noexcept;

} // namespace banksift
