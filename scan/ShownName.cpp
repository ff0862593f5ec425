/*
 * Turns a native file name into text fit to show: misleading characters, stray bytes and unpaired
 * surrogates become backslash escapes, and other characters pass through. ShownName decodes the
 * name one sequence at a time and feeds a ShownNameWriter, which holds back backslashes until what
 * follows decides whether they are doubled. An odd run before a complete escape thus marks a real
 * one, an even run text from the name itself. take must come last, since it writes what is still
 * held.
 */
#include "scan/ShownName.h"

#include "scan/Hex.h"
#include "scan/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace banksift {

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Sorted and apart, made at build time from the Unicode data files.
constexpr CodeRange MisleadingRanges[] = {
#include "MisleadingCharacters.inc"
};

#ifdef _WIN32
constexpr bool SurrogatesAllowed = true;  // a Windows name may hold an unpaired one
constexpr bool StrayBytesEscaped = false; // and no stray byte: it is UTF-16
#else
constexpr bool SurrogatesAllowed = false;
constexpr bool StrayBytesEscaped = true;
#endif

// How many hex digits after the letter make an escape: \xHH, \uHHHH, \UHHHHHHHH; 0 for a letter
// that starts none.
std::size_t EscapeDigits(char32_t letter) {
    switch (letter) {
    case U'x':
        // Where stray bytes are not escaped, \x41 in a name cannot be taken for an escape, so its
        // backslash stays single.
        return StrayBytesEscaped ? 2 : 0;
    case U'u':
        return 4;
    case U'U':
        return 8;
    default:
        return 0;
    }
}

bool IsHexDigit(char32_t character) {
    return (character >= U'0' && character <= U'9') || (character >= U'A' && character <= U'F') ||
           (character >= U'a' && character <= U'f');
}

struct Decoded {
    char32_t character = 0;
    std::size_t length = 0; // 0 when no well-formed sequence starts the text
};

// The UTF-8 sequence that starts text; surrogates are taken where surrogatesAllowed.
Decoded Decode(std::string_view text, bool surrogatesAllowed) {
    // The text must not be empty, as its first byte is read unchecked. E2 82 AC gives 0x2, then
    // 0x82, then 0x20AC.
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
        // A continuation byte, the overlong leads C0 and C1, or a lead above F4.
        return {};
    }
    // The size is tested first, so that byte(1) is read only inside the text.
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
    if (character < 0x7F)
        return character < 0x20;
    // Finds the first range that starts past the character; as ranges are sorted and apart, only
    // the one before it can hold the character.
    const auto* after = std::upper_bound(
        std::begin(MisleadingRanges), std::end(MisleadingRanges), character,
        [](char32_t value, const CodeRange& range) { return value < range.first; });
    return after != std::begin(MisleadingRanges) && character <= std::prev(after)->last;
}

ShownNameWriter::ShownNameWriter(std::size_t capacity) {
    shown_.reserve(capacity);
}

void ShownNameWriter::character(char32_t character) {
    if (character == U'\\') {
        if (!probe_.empty())
            flushBackslashes(false);
        ++backslashes_;
        return;
    }
    if (IsMisleadingCharacter(character)) {
        const bool wide = character > 0xFFFF;
        escape(wide ? 'U' : 'u', character, wide ? 8 : 4);
        return;
    }
    if (backslashes_ > 0) {
        if (probe_.empty()) {
            probeDigits_ = EscapeDigits(character);
            if (probeDigits_ > 0) {
                // The letter may start a look-alike, so it waits in probe_ with its backslashes
                // until enough hex digits follow or something else comes.
                AppendUtf8(probe_, character);
                return;
            }
        } else if (IsHexDigit(character)) {
            AppendUtf8(probe_, character);
            if (probe_.size() == probeDigits_ + 1)
                flushBackslashes(true);
            return;
        }
        flushBackslashes(false);
    }
    AppendUtf8(shown_, character);
}

void ShownNameWriter::strayByte(unsigned char byte) {
    escape('x', byte, 2);
}

void ShownNameWriter::unpairedSurrogate(char16_t surrogate) {
    escape('u', surrogate, 4);
}

std::string ShownNameWriter::take() {
    // A run or partial look-alike at the end of the name is written undoubled, as no escape
    // follows it.
    flushBackslashes(false);
    return std::move(shown_);
}

// A run right before an escape is doubled; one before a look-alike that an escape cut short is
// not, as that look-alike reads as text.
void ShownNameWriter::escape(char kind, char32_t value, std::size_t digits) {
    if (backslashes_ > 0)
        flushBackslashes(probe_.empty());
    shown_ += '\\';
    shown_ += kind;
    AppendHex(shown_, value, digits);
}

void ShownNameWriter::flushBackslashes(bool doubled) {
    shown_.append(doubled ? 2 * backslashes_ : backslashes_, '\\');
    shown_ += probe_;
    backslashes_ = 0;
    probe_.clear();
}

std::string ShownName(std::string_view native) {
    ShownNameWriter shown(native.size());
    for (std::size_t at = 0; at < native.size();) {
        const Decoded next = Decode(native.substr(at), SurrogatesAllowed);
        if (next.length == 0) {
            // Steps over one byte only, so decoding resumes at the next: E2 82 before a letter
            // gives two escapes, then the letter.
            shown.strayByte(static_cast<unsigned char>(native[at++]));
            continue;
        }
        // Reached only where Decode lets surrogates through; ED A0 80, for one, gives 0xD800.
        if (next.character >= 0xD800 && next.character <= 0xDFFF)
            shown.unpairedSurrogate(static_cast<char16_t>(next.character));
        else
            shown.character(next.character);
        at += next.length;
    }
    return shown.take();
}

} // namespace banksift
