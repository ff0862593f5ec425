#include "scan/JsonText.h"

#include "scan/Hex.h"

namespace banksift {

namespace {

// Length of the well-formed UTF-8 sequence that starts text; 0 when none does. Windows names may
// hold the three bytes of an unpaired surrogate, which JSON can escape too.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
#ifndef _WIN32
        high = lead == 0xED ? 0x9F : 0xBF;
#endif
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

} // namespace

void AppendJsonString(std::string& text, std::string_view native) {
    text += '"';
    for (std::size_t at = 0; at < native.size();) {
        const auto byte = static_cast<unsigned char>(native[at]);
        const std::size_t length = SequenceLength(native.substr(at));
        if (length == 0) {
            text += "\\uDC";
            AppendHex(text, byte, 2);
            ++at;
            continue;
        }
        if (length == 3 && byte == 0xED && static_cast<unsigned char>(native[at + 1]) >= 0xA0) {
            // An unpaired surrogate of a Windows name, as the escape of its code unit.
            const std::uint32_t unit = ((byte & 0x0Fu) << 12) |
                                       ((static_cast<unsigned char>(native[at + 1]) & 0x3Fu) << 6) |
                                       (static_cast<unsigned char>(native[at + 2]) & 0x3Fu);
            text += "\\u";
            AppendHex(text, unit, 4);
        } else if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte < 0x20) {
            text += "\\u00";
            AppendHex(text, byte, 2);
        } else {
            text.append(native.substr(at, length));
        }
        at += length;
    }
    text += '"';
}

} // namespace banksift
