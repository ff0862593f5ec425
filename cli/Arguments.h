#pragma once

#include "scan/CombinedLogs.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace banksift::cli {

enum class Command { Banks, Ranges, Free, Check, Help, Version };
enum class Format { Text, Csv, Json };

// What the command line asks for; every path native, as the system gave it.
struct Options {
    Command command = Command::Help;
    std::vector<std::string> logs;
    std::optional<std::string> rom;
    Format format = Format::Text;
    bool title = false;                    // banks: the report's title on a line of its own first
    std::int64_t minimum = 256;            // free: the shortest run listed, in bytes
    std::int64_t bankSize = 4096;          // free: the bank size that runs never cross
    std::vector<ByteRun> ranges;           // check: from --range, in the order given
    std::optional<std::string> rangesFrom; // check: a file of ranges, read when the command runs
};

// What was wrong with the command line, for the user.
struct UsageError {
    std::string message;
};

// The arguments after the program's name.
std::variant<Options, UsageError> ParseArguments(std::span<const std::string> arguments);

// The ranges of a file written as `ranges` and `free` print them, or one FIRST-LAST a line;
// blank lines and lines that start with # are skipped. A UsageError names the line.
std::variant<std::vector<ByteRun>, UsageError> ParseRangesFile(std::string_view text);

// "FIRST-LAST", each in decimal or 0x hex; nothing when text is not one.
std::optional<ByteRun> ParseRange(std::string_view text) noexcept;

// Ranges in ascending order that do not overlap, each within a log of length bytes; else what is
// wrong, for the user.
std::optional<UsageError> CheckRanges(std::vector<ByteRun>& ranges, std::int64_t length);

} // namespace banksift::cli
