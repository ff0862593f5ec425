#pragma once

#include <cstdint>
#include <string>

namespace banksift {

// Bytes under 1 KiB as they are ("1 byte", "7 bytes"); larger sizes in the largest of KiB, MiB and
// GiB that keeps the figure at 1 or more, cut (never rounded up) to at most one decimal, and none
// when it is zero: "3.9 KiB" for 4,095 bytes, "48 KiB", "1.5 MiB", "16 GiB".
std::string FormatByteSize(std::int64_t bytes);

// Appends FormatByteSize(bytes) to text.
void AppendByteSize(std::string& text, std::int64_t bytes);

} // namespace banksift
