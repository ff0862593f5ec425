#include "scan/ShownName.h"

#include "scan/Hex.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace banksift {

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Unicode's general categories Cc, Cf, Zl and Zp, as UnicodeData.txt 15.0 gives them.
constexpr std::array<CodeRange, 23> ControlsAndFormats{{
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

// Invisible characters of other categories: fillers, joiners and selectors.
constexpr std::array<CodeRange, 8> Invisibles{{
    {0x034F, 0x034F},   // combining grapheme joiner
    {0x115F, 0x1160},   // Hangul fillers
    {0x17B4, 0x17B5},   // Khmer inherent vowels
    {0x180B, 0x180F},   // Mongolian selectors and separator
    {0x3164, 0x3164},   // Hangul filler
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFFA0, 0xFFA0},   // half-width Hangul filler
    {0xE0000, 0xE0FFF}, // tags and more variation selectors
}};

template <std::size_t Count>
bool Within(const std::array<CodeRange, Count>& ranges, char32_t character) {
    return std::any_of(ranges.begin(), ranges.end(), [character](const CodeRange& range) {
        return character >= range.first && character <= range.last;
    });
}

struct Decoded {
    char32_t character = 0;
    std::size_t length = 0; // 0 when no well-formed sequence starts the text
};

// The UTF-8 sequence that starts text; surrogates are taken where surrogatesAllowed.
Decoded Decode(std::string_view text, bool surrogatesAllowed) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED && !surrogatesAllowed)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return {};
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return {};
        character = (character << 6) | (byte(i) & 0x3F);
    }
    return {character, length};
}

} // namespace

bool IsMisleadingCharacter(char32_t character) noexcept {
    return Within(ControlsAndFormats, character) || Within(Invisibles, character);
}

std::string ShownName(std::string_view native) {
#ifdef _WIN32
    constexpr bool SurrogatesAllowed = true; // a Windows name may hold an unpaired one
#else
    constexpr bool SurrogatesAllowed = false;
#endif
    std::string shown;
    shown.reserve(native.size());
    for (std::size_t at = 0; at < native.size();) {
        const Decoded next = Decode(native.substr(at), SurrogatesAllowed);
        if (next.length == 0) {
            shown += "\\x";
            AppendHex(shown, static_cast<unsigned char>(native[at]), 2);
            ++at;
            continue;
        }
        const bool surrogate = next.character >= 0xD800 && next.character <= 0xDFFF;
        if (surrogate || IsMisleadingCharacter(next.character)) {
            const bool wide = next.character > 0xFFFF;
            shown += wide ? "\\U" : "\\u";
            AppendHex(shown, next.character, wide ? 8 : 4);
        } else {
            shown.append(native.substr(at, next.length));
        }
        at += next.length;
    }
    return shown;
}

} // namespace banksift
