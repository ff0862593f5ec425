#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace banksift::cli {

// A count or offset in decimal or with 0x in hexadecimal: "4096", "0x1000"; nothing for anything
// else (a sign, a space, a value past the largest offset).
std::optional<std::int64_t> ParseNumber(std::string_view text) noexcept;

// A number of bytes as ParseNumber takes it, or followed by K or KiB (1024 bytes), M or MiB:
// "256", "0x100", "4K", "16KiB".
std::optional<std::int64_t> ParseSize(std::string_view text) noexcept;

} // namespace banksift::cli
