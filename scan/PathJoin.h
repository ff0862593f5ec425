#pragma once

#include <string>
#include <string_view>

namespace banksift {

// directory, one separator unless it already ends in one, then name.
// Throws ScanError when name is not a plain name of a file in directory.
std::string JoinPath(std::string_view directory, std::string_view name);

} // namespace banksift
