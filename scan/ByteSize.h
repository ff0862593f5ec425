#pragma once

#include <cstdint>
#include <string>

namespace banksift {

// Bytes in the largest of KiB, MiB and GiB that keeps the figure at 1 or more, with at most one
// decimal and none when it is zero: "48 KiB", "1.5 MiB", "16 GiB".
std::string FormatByteSize(std::int64_t bytes);

// Appends FormatByteSize(bytes) to text.
void AppendByteSize(std::string& text, std::int64_t bytes);

} // namespace banksift
