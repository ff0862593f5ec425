#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace banksift {

// A native name as a JSON string, quotes included. Valid UTF-8 is kept; each byte that is not
// part of it becomes \uDC80 to \uDCFF, the escape that decoders which keep such bytes read back
// (Python's surrogateescape), so that every name maps back to its bytes.
void AppendJsonString(std::string& text, std::string_view native);

} // namespace banksift
