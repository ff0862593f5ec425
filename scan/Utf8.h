#pragma once

#include <string>

namespace banksift {

// Appends the UTF-8 of a code point; a surrogate, which only a Windows name holds unpaired, in the
// three bytes UTF-8 would give it. The one encoder of native names and shown texts.
void AppendUtf8(std::string& text, char32_t point);

} // namespace banksift
