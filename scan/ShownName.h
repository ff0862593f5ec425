#pragma once

#include <string>
#include <string_view>

namespace banksift {

// True for a character that would hide or fake part of a name when shown: controls (C0, DEL,
// C1: a newline, a tab), format characters (bidirectional marks, embeddings, overrides and
// isolates, zero-width characters, the byte order mark, tags), line and paragraph separators,
// and the invisible fillers, joiners and variation selectors.
bool IsMisleadingCharacter(char32_t character) noexcept;

// The UTF-8 text a native name is shown as where no toolkit is at hand (a console's error
// messages): each byte that is not part of valid UTF-8 as \xHH, an unpaired surrogate of a
// Windows name as \uD800, and each misleading character as \u202E, or \U000E0041 beyond the first
// plane; as the window shows the same name.
std::string ShownName(std::string_view native);

} // namespace banksift
