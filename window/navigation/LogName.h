#pragma once

#include <string_view>

namespace banksift {

// True when the native name's last four characters, lower-cased, are ".cdl": on Linux its last
// four bytes, whatever bytes come before; on Windows its last four UTF-16 units.
bool IsLogName(std::string_view native);

} // namespace banksift
