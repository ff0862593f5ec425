#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace banksift::cli {

// A native name as a JSON string, quotes included. Valid UTF-8 is kept; each byte that is not
// part of it becomes \uDC80 to \uDCFF, the escape that decoders which keep such bytes read back
// (Python's surrogateescape), so that every name maps back to its bytes.
void AppendJsonString(std::string& text, std::string_view native);

// A field of a CSV row, quoted when it holds a comma, a quote or a line break.
void AppendCsvField(std::string& text, std::string_view native);

// An offset as the lists write it: 0x and at least digits upper-case hexadecimal digits.
void AppendOffset(std::string& text, std::int64_t offset, int digits);

// The digits of every offset into a log of length bytes: as many as its last byte needs, at least
// six.
int OffsetDigits(std::int64_t length) noexcept;

} // namespace banksift::cli
