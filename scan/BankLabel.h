#pragma once

#include <cstdint>
#include <string>

namespace banksift {

// Appends the label of bank index without building a string of its own.
void AppendBankLabel(std::string& text, std::int64_t index);

} // namespace banksift
