/*
 * Turns a shown name back into its native bytes in one pass from left to right. Plain characters
 * are copied; a run of backslashes is judged by what follows it. EscapeLength tells whether a
 * whole escape does, and the run's parity then tells a spelled look-alike from a character to
 * decode.
 */
#include "ShownNameReader.h"

#include "scan/Utf8.h"

#include <cstddef>

namespace banksift::test {

namespace {

#ifdef _WIN32
constexpr bool ByteEscapes = false; // a Windows name is UTF-16: no byte stands alone
#else
constexpr bool ByteEscapes = true;
#endif

std::size_t DigitsAfter(char letter) {
    switch (letter) {
    case 'x':
        return ByteEscapes ? 2 : 0;
    case 'u':
        return 4;
    case 'U':
        return 8;
    default:
        return 0;
    }
}

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// The length of the whole escape that starts text (its letter and digits), 0 when none does.
std::size_t EscapeLength(std::string_view text) {
    if (text.empty())
        return 0;
    const std::size_t digits = DigitsAfter(text[0]);
    // An escape cut short counts as none: u00E has three digits where four are due.
    if (digits == 0 || text.size() < 1 + digits)
        return 0;
    for (std::size_t i = 1; i <= digits; ++i) {
        if (HexValue(text[i]) < 0)
            return 0;
    }
    return 1 + digits;
}

} // namespace

std::string NativeOfShown(std::string_view shown) {
    std::string native;
    for (std::size_t at = 0; at < shown.size();) {
        if (shown[at] != '\\') {
            native += shown[at++];
            continue;
        }
        std::size_t run = 0;
        while (at + run < shown.size() && shown[at + run] == '\\')
            ++run;
        at += run;
        const std::size_t escape = EscapeLength(shown.substr(at));
        if (escape == 0) {
            native.append(run, '\\');
            continue;
        }
        native.append(run / 2, '\\');
        if (run % 2 == 0) { // an escape's look-alike, spelled in the name
            native.append(shown.substr(at, escape));
        } else {
            char32_t value = 0;
            for (std::size_t i = 1; i < escape; ++i)
                value = (value << 4) | static_cast<char32_t>(HexValue(shown[at + i]));
            // \x stands for one raw byte, which need not be valid UTF-8 by itself; the other two
            // hold a code point to be encoded.
            if (shown[at] == 'x')
                native += static_cast<char>(value);
            else
                AppendUtf8(native, value);
        }
        at += escape;
    }
    return native;
}

} // namespace banksift::test
