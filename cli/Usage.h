#pragma once

#include "cli/Output.h"

#include <string_view>

namespace banksift::cli {

// What --help prints.
std::string_view UsageText() noexcept;

// What --version prints: "banksift-cli 1.00" and a line end.
std::string_view VersionText() noexcept;

// A usage error's message and the hint to --help, on a line each.
void WriteUsageError(Output& errors, std::string_view message);

} // namespace banksift::cli
