#include "scan/ByteSize.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace banksift {

void AppendByteSize(std::string& text, std::int64_t bytes) {
    static constexpr std::array<std::string_view, 3> Units = {"KiB", "MiB", "GiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Rounded first, so that 1023.96 MiB reads "1 GiB" rather than "1024 MiB".
    while (unit + 1 < Units.size() && std::round(value * 10.0) >= 1024.0 * 10.0) {
        value /= 1024.0;
        ++unit;
    }
    const double tenths = std::round(value * 10.0);
    const int decimals = std::fmod(tenths, 10.0) == 0.0 ? 0 : 1;
    std::array<char, 32> figure{};
    const auto written = std::to_chars(figure.data(), figure.data() + figure.size(), tenths / 10.0,
                                       std::chars_format::fixed, decimals);
    text.append(figure.data(), written.ptr);
    text += ' ';
    text += Units.at(unit);
}

std::string FormatByteSize(std::int64_t bytes) {
    std::string text;
    AppendByteSize(text, bytes);
    return text;
}

} // namespace banksift
