#pragma once

#include <cstdint>
#include <string>

namespace banksift {

// Hexadecimal digits of offsets up to lastOffset: as many as it needs, at least six.
int OffsetDigits(std::int64_t lastOffset) noexcept;

// Appends "0x" and offset in upper-case hexadecimal, zero-padded to digits.
void AppendHexOffset(std::string& text, std::int64_t offset, int digits);

} // namespace banksift
