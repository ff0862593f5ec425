#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace banksift {

// True for a character that would hide or fake part of a name when shown: controls (C0, DEL,
// C1: a newline, a tab), format characters (bidirectional marks, embeddings, overrides and
// isolates, zero-width characters, the byte order mark, tags), line and paragraph separators,
// every space but U+0020 (U+00A0, U+2000 to U+200A, U+3000) and every default ignorable
// character (fillers, joiners, variation selectors), as the Unicode data lists them.
bool IsMisleadingCharacter(char32_t character) noexcept;

// Writes the UTF-8 text a name is shown as; the one owner of its escapes, for the console and the
// window alike. A misleading character becomes \uHHHH, or \UHHHHHHHH beyond the first plane. A
// backslash stands as it is, unless what follows it would read as an escape or as more
// backslashes before one: then each backslash of its run is doubled, so that every shown text
// reads back one way (a name spelling \u202E shows as \\u202E).
class ShownNameWriter {
public:
    explicit ShownNameWriter(std::size_t capacity = 0);

    void character(char32_t character);
    void strayByte(unsigned char byte);         // \xHH: a byte of no character (Linux)
    void unpairedSurrogate(char16_t surrogate); // \uHHHH: a unit of no character (Windows)

    std::string take();

private:
    void escape(char kind, char32_t value, std::size_t digits);
    void flushBackslashes(bool doubled);

    std::string shown_;
    std::size_t backslashes_ = 0; // a run held back until what follows it is known
    std::string probe_;           // what follows the run so far, while it may read as an escape
    std::size_t probeDigits_ = 0; // hex digits that make the probe an escape's look-alike
};

// The text a native name is shown as, one for each native name: each byte that is not part of
// valid UTF-8 as \xHH (Linux), an unpaired surrogate of a Windows name as \uD800, and the escapes
// of ShownNameWriter.
std::string ShownName(std::string_view native);

} // namespace banksift
