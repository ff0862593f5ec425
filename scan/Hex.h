#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace banksift {

// Upper-case hexadecimal, the one form every number the user reads in base 16 takes: bank labels,
// offsets and the escapes in names.

// Digits of value with at least minDigits, zeros in front.
std::size_t HexDigitCount(std::uint64_t value, std::size_t minDigits = 1) noexcept;

// Writes the low digits of value, exactly digits of them, at `at`; returns their end.
char* WriteHex(char* at, std::uint64_t value, std::size_t digits) noexcept;

void AppendHex(std::string& text, std::uint64_t value, std::size_t minDigits = 1);

std::string Hex(std::uint64_t value, std::size_t minDigits = 1);

} // namespace banksift
