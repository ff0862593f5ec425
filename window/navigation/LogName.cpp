#include "window/navigation/LogName.h"

#include <algorithm>

namespace banksift {

// Byte by byte on both systems: in UTF-8 an ASCII byte is always that character.
bool IsLogName(std::string_view native) {
    constexpr std::string_view Extension = ".cdl";
    if (native.size() < Extension.size())
        return false;
    const std::string_view tail = native.substr(native.size() - Extension.size());
    return std::equal(tail.begin(), tail.end(), Extension.begin(), [](char c, char wanted) {
        return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == wanted;
    });
}

} // namespace banksift
