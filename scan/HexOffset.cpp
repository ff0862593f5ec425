/*
 * Chooses one width for a log's offsets and writes them padded to it.
 */
#include "scan/HexOffset.h"

#include "scan/Hex.h"

#include <algorithm>

namespace banksift {

int OffsetDigits(std::int64_t length) noexcept {
    // For an empty log the clamp keeps -1 from becoming a 16-digit value.
    const auto last = static_cast<std::uint64_t>(std::max<std::int64_t>(length - 1, 0));
    return static_cast<int>(HexDigitCount(last, 6));
}

void AppendOffset(std::string& text, std::int64_t offset, int digits) {
    text += "0x";
    AppendHex(text, static_cast<std::uint64_t>(offset), static_cast<std::size_t>(digits));
}

} // namespace banksift
