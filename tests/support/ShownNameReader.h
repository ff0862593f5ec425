#pragma once

#include <string>
#include <string_view>

namespace banksift::test {

// The native name a shown text stands for, read as a user would read it, without the writer's
// code: a run of backslashes before a whole escape (\xHH on Linux, \uHHHH, \UHHHHHHHH) is halved,
// and an odd one's last backslash starts the escape; any other run stands as it is. Tests hold
// ShownName to it, so that every shown text leads back to the one name it was made from.
std::string NativeOfShown(std::string_view shown);

} // namespace banksift::test
