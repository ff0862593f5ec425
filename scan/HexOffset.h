#pragma once

#include <cstdint>
#include <string>

namespace banksift {

// Hexadecimal digits of every offset into a log of length bytes: as many as its last byte needs,
// at least six.
int OffsetDigits(std::int64_t length) noexcept;

// Appends "0x" and offset in upper-case hexadecimal, digits long.
void AppendOffset(std::string& text, std::int64_t offset, int digits);

} // namespace banksift
