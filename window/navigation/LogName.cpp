#include "window/navigation/LogName.h"

#include <QString>
#include <algorithm>

namespace banksift {

bool IsLogName(std::string_view native) {
#ifdef _WIN32
    const QString name = QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size()));
    return name.right(4).toLower() == QLatin1String(".cdl");
#else
    constexpr std::string_view Extension = ".cdl";
    if (native.size() < Extension.size())
        return false;
    const std::string_view tail = native.substr(native.size() - Extension.size());
    return std::equal(tail.begin(), tail.end(), Extension.begin(), [](char c, char wanted) {
        return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == wanted;
    });
#endif
}

} // namespace banksift
