#pragma once

#include "cli/Output.h"

#include <span>
#include <string>
#include <string_view>

namespace banksift::cli {

inline constexpr std::string_view ProgramName = "banksift-cli";

// The exit statuses, as scripts test them.
enum ExitStatus : int {
    Done = 0,
    AccessedFound = 1, // check: a byte in the ranges was accessed
    UsageFailed = 2,   // the command line; the message and a hint to --help on errors
    Unreadable = 3,    // a log, ROM or file could not be read, or the output not written
};

// The whole run of banksift-cli on the arguments after its name, with its text to out and its
// messages to errors. Nothing reaches out until every log is read, so that a failed run writes
// nothing there. Throws ClosedPipe when out's reader went away.
int RunCli(std::span<const std::string> arguments, Output& out, Output& errors);

} // namespace banksift::cli
