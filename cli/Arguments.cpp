/*
 * Turns the command line into an Options, or into the first UsageError met, and reads and checks
 * the byte ranges that `check` works on. ParseArguments hands its arguments to a fresh Parser,
 * which first sorts them into options and positional arguments and applies the options once the
 * command is known. ParseRange reads one range, and both --range and ParseRangesFile go through
 * it. Neither compares the two ends of a range or one range with another: CheckRanges does that,
 * and sorts the ranges as it goes.
 */
#include "cli/Arguments.h"

#include "cli/Numbers.h"
#include "scan/FreeSpace.h"
#include "scan/Hex.h"
#include "scan/ShownName.h"

#include <algorithm>
#include <array>

namespace banksift::cli {

namespace {

// One row of the table that turns a word into a command, and a command back into its word for
// messages.
struct CommandName {
    std::string_view name;
    Command command;
};

// Help and Version are left out because they are options, found before this table is consulted.
// The count must match the rows: a spare row would have an empty name, which an empty argument
// would match.
constexpr std::array<CommandName, 4> Commands{{{"banks", Command::Banks},
                                               {"ranges", Command::Ranges},
                                               {"free", Command::Free},
                                               {"check", Command::Check}}};

// Ranges from ParseRange have both ends at zero or above, so the casts keep their values.
std::string Shown(const ByteRun& range) {
    return "0x" + Hex(static_cast<std::uint64_t>(range.first)) + "-0x" +
           Hex(static_cast<std::uint64_t>(range.last));
}

std::string Quoted(std::string_view argument) {
    return "'" + ShownName(argument) + "'";
}

// Which options a command takes.
bool Takes(Command command, std::string_view option) {
    if (option == "--format")
        return true;
    // The ROM adds to the banks' and the runs' lines; checks are the log's alone.
    if (option == "--rom")
        return command != Command::Check;
    if (option == "--title")
        return command == Command::Banks;
    if (option == "--min" || option == "--bank-size")
        return command == Command::Free;
    if (option == "--range" || option == "--ranges-from")
        return command == Command::Check;
    return false;
}

// An option is known to the parser only when it stands here or in Flags. A new one also needs a
// case in Takes, which otherwise refuses it for every command, and a branch in take to store its
// value.
constexpr std::array<std::string_view, 6> OptionsWithValue{
    "--format", "--rom", "--min", "--bank-size", "--range", "--ranges-from"};
constexpr std::array<std::string_view, 1> Flags{"--title"};

template <std::size_t Count>
bool IsOneOf(const std::array<std::string_view, Count>& names, std::string_view option) {
    return std::find(names.begin(), names.end(), option) != names.end();
}

// Gives an empty name for a command outside the table. The parser asks only about commands it
// found there, so its messages always have a word to show.
std::string_view NameOf(Command command) {
    for (const CommandName& entry : Commands)
        if (entry.command == command)
            return entry.name;
    return {};
}

// Good for one parse: options_ and seen_ fill up as it goes and are not reset, so a second call
// would find the first one's options already given.
class Parser {
public:
    std::variant<Options, UsageError> parse(std::span<const std::string> arguments) {
        // A help or version option anywhere, before any "--", wins over everything else.
        for (const std::string& argument : arguments) {
            if (argument == "--")
                break;
            if (argument == "--help" || argument == "-h" || argument == "--version") {
                Options only;
                only.command = argument == "--version" ? Command::Version : Command::Help;
                return only;
            }
        }
        // Options are only collected in this pass, since they may come before the command that
        // decides whether they are allowed, as in `--rom GAME ranges LOG`.
        std::vector<std::pair<std::string, std::string>> given; // option, value
        std::vector<std::string> positional;
        bool optionsEnded = false;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            // A lone "-" counts as positional. After "--" everything does, which is how a log
            // whose name starts with a dash can be given.
            if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
                positional.push_back(argument);
                continue;
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            // Splits at the first equals sign, so `--rom=a=b` gives the value `a=b`. Without one,
            // equals is npos and substr keeps the whole argument.
            const std::size_t equals = argument.find('=');
            std::string option = argument.substr(0, equals);
            if (IsOneOf(Flags, option)) {
                if (equals != std::string::npos)
                    return UsageError{option + " takes no value"};
                given.emplace_back(std::move(option), std::string());
            } else if (IsOneOf(OptionsWithValue, option)) {
                if (equals != std::string::npos) {
                    given.emplace_back(std::move(option), argument.substr(equals + 1));
                } else if (i + 1 < arguments.size()) {
                    // The next argument is the value whatever it looks like, even when it starts
                    // with a dash. Stepping i past it keeps it from being read again as an option
                    // or a log.
                    given.emplace_back(std::move(option), arguments[++i]);
                } else {
                    return UsageError{option + " needs a value"};
                }
            } else {
                return UsageError{"unknown option " + Quoted(argument)};
            }
        }
        if (positional.empty())
            return UsageError{"no command given"};
        const auto* const named =
            std::find_if(Commands.begin(), Commands.end(),
                         [&](const CommandName& c) { return c.name == positional[0]; });
        if (named == Commands.end())
            return UsageError{"unknown command " + Quoted(positional[0])};
        // Must be set before the loop over the options, because take checks each one against
        // options_.command.
        options_.command = named->command;
        options_.logs.assign(positional.begin() + 1, positional.end());
        for (const auto& [option, value] : given)
            if (std::optional<UsageError> error = take(option, value))
                return *error;
        if (options_.logs.empty())
            return UsageError{"no log given"};
        // Either source will do, and both may be given together. The file is not opened here, so
        // its ranges are not checked yet.
        if (options_.command == Command::Check && options_.ranges.empty() && !options_.rangesFrom)
            return UsageError{"check needs --range FIRST-LAST or --ranges-from FILE"};
        // The logs' length is not known here, so -1 leaves out the check against their end. The
        // call also sorts options_.ranges, so they are returned in ascending order of their first
        // byte.
        if (options_.command == Command::Check)
            if (std::optional<UsageError> error = CheckRanges(options_.ranges, -1))
                return *error;
        return options_;
    }

private:
    // Checks one option against the command and stores its value in options_; returns nothing when
    // all is well. Relies on parse having set the command and having let through only options from
    // the two tables.
    std::optional<UsageError> take(const std::string& option, const std::string& value) {
        if (!Takes(options_.command, option))
            return UsageError{option + " is not an option of " +
                              std::string(NameOf(options_.command))};
        // Only --range may be repeated, each adding one more range. Any other option given twice
        // is refused, even with the same value both times.
        if (option != "--range") {
            if (std::find(seen_.begin(), seen_.end(), option) != seen_.end())
                return UsageError{option + " is given twice"};
            seen_.push_back(option);
        }
        if (option == "--title") {
            options_.title = true;
        } else if (option == "--format") {
            if (value == "text")
                options_.format = Format::Text;
            else if (value == "csv")
                options_.format = Format::Csv;
            else if (value == "json")
                options_.format = Format::Json;
            else
                return UsageError{"--format takes text, csv or json, not " + Quoted(value)};
        } else if (option == "--rom") {
            options_.rom = value;
        } else if (option == "--min") {
            // A value that is no size and one below the smallest run size get the same message.
            // The empty case is tested first, since *size may only be read when there is one.
            const std::optional<std::int64_t> size = ParseSize(value);
            if (!size || *size < FreeRunSizes.front())
                return UsageError{"--min takes a size of at least 16 bytes, not " + Quoted(value)};
            options_.minimum = *size;
        } else if (option == "--bank-size") {
            // Compared as a number of bytes, so 4K, 4KiB, 4096 and 0x1000 all name the same bank
            // size.
            const std::optional<std::int64_t> size = ParseSize(value);
            if (!size ||
                std::find(FreeBankSizes.begin(), FreeBankSizes.end(), *size) == FreeBankSizes.end())
                return UsageError{"--bank-size takes 4K, 8K, 16K or 32K, not " + Quoted(value)};
            options_.bankSize = *size;
        } else if (option == "--range") {
            const std::optional<ByteRun> range = ParseRange(value);
            if (!range)
                return UsageError{"--range takes FIRST-LAST, not " + Quoted(value)};
            options_.ranges.push_back(*range);
        } else if (option == "--ranges-from") {
            options_.rangesFrom = value;
        }
        return std::nullopt;
    }

    Options options_;
    std::vector<std::string> seen_; // the options that take one value alone
};

// Strips blanks at both ends and keeps those inside. The carriage return is among them so that
// files with CRLF line ends read the same. The result is a view into text and lives no longer than
// it.
std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view Blank = " \t\r";
    const std::size_t first = text.find_first_not_of(Blank);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blank) - first + 1);
}

// Looks at the prefix alone: "0xZZ" passes here and is then turned down by ParseNumber.
bool IsHexOffset(std::string_view field) {
    return field.starts_with("0x") || field.starts_with("0X");
}

// The range of a line as `ranges` and `free` print it: its first field that holds two 0x
// offsets; in their CSV, the first two fields in a row that are 0x offsets; or the whole line as
// FIRST-LAST.
std::optional<ByteRun> RangeOfLine(std::string_view line) {
    // The only way in for decimal ranges such as 256-511, because the fields below must start with
    // 0x.
    if (const std::optional<ByteRun> whole = ParseRange(line))
        return whole;
    // Works as the mark for "none" because ParseNumber never gives a negative number. In
    // `0x100,0x1FF,256` the first field sets it to 256, and the second, 511, completes the range
    // 256 to 511.
    std::int64_t previous = -1; // the field before, when it was a 0x offset
    while (!line.empty()) {
        const std::size_t comma = line.find_first_of(",;");
        const std::string_view field = Trimmed(line.substr(0, comma));
        if (field.starts_with("0x") || field.starts_with("0X"))
            if (const std::optional<ByteRun> range = ParseRange(field))
                return range;
        const std::optional<std::int64_t> offset =
            IsHexOffset(field) ? ParseNumber(field) : std::nullopt;
        if (offset && previous >= 0)
            return ByteRun{previous, *offset};
        // A field that is no offset clears the mark, so two offsets with another field between
        // them are not paired.
        previous = offset ? *offset : -1;
        if (comma == std::string_view::npos)
            break;
        line.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

// The heading of a part in the lines of a log that a ROM splits: "PRG (program), 256 KiB".
bool IsPartHeading(std::string_view line) {
    // In the example the capitals end at index 3, where " (" starts, and "), " follows at 12. The
    // test for open > 0 is needed because all_of is true for an empty stretch, which would let a
    // line starting with " (" count as having a name.
    const std::size_t open = line.find(" (");
    return open != std::string_view::npos && open > 0 &&
           std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(open),
                       [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           line.find("), ", open) != std::string_view::npos;
}

// The header rows of the CSV that `ranges` and `free` write, and the report saves: the columns'
// names, the log's path and the ROM's.
bool IsCsvHead(std::string_view line) {
    return line.starts_with("first,") || line.starts_with("first_bank,") ||
           line.starts_with("log,") || line.starts_with("rom,");
}

} // namespace

std::variant<Options, UsageError> ParseArguments(std::span<const std::string> arguments) {
    return Parser().parse(arguments);
}

// Splits at the first hyphen and needs a whole number on each side, so blanks around the dash or a
// sign make it fail. The ends are not compared: 9-3 comes back as a range, and CheckRanges is what
// refuses it.
std::optional<ByteRun> ParseRange(std::string_view text) noexcept {
    // Lines copied from an older report have an en dash between the two.
    constexpr std::string_view EnDash = "\u2013";
    std::size_t dash = text.find('-');
    std::size_t dashLength = 1;
    if (dash == std::string_view::npos) {
        dash = text.find(EnDash);
        // The en dash takes more than one byte, so its full length must be skipped or the second
        // number would start with the rest of it.
        dashLength = EnDash.size();
    }
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int64_t> first = ParseNumber(text.substr(0, dash));
    const std::optional<std::int64_t> last = ParseNumber(text.substr(dash + dashLength));
    if (!first || !last)
        return std::nullopt;
    return ByteRun{*first, *last};
}

// Reads line by line and stops at the first line it cannot use. The ranges come back in file
// order, neither sorted nor checked against each other.
std::variant<std::vector<ByteRun>, UsageError> ParseRangesFile(std::string_view text) {
    std::vector<ByteRun> ranges;
    std::size_t number = 0;
    while (!text.empty()) {
        // Counts skipped lines too, so that the number in a message is the line's place in the
        // file.
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // The last line may lack its line break; then all that is left is removed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || IsCsvHead(line))
            continue;
        // Its lines count offsets from the part's start, not the log's.
        if (IsPartHeading(line))
            return UsageError{"line " + std::to_string(number) + " is the heading of a part " +
                              Quoted(line) +
                              ", whose lines are the part's own offsets: give the CSV of the "
                              "ranges instead"};
        const std::optional<ByteRun> range = RangeOfLine(line);
        if (!range)
            return UsageError{"line " + std::to_string(number) +
                              " holds no range FIRST-LAST: " + Quoted(line)};
        ranges.push_back(*range);
    }
    // A file of nothing but blank lines, comments and headings is an error.
    if (ranges.empty())
        return UsageError{"the file holds no range"};
    return ranges;
}

// Sorts the caller's ranges in place, and leaves them in that order even when it reports an
// overlap. A negative length means it is not known and skips the last check. An empty list passes.
std::optional<UsageError> CheckRanges(std::vector<ByteRun>& ranges, std::int64_t length) {
    for (const ByteRun& range : ranges)
        if (range.last < range.first)
            return UsageError{"the range " + Shown(range) + " ends before it starts"};
    // Once sorted by first byte, and with no range reversed, comparing neighbours is enough to
    // find an overlap.
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRun& a, const ByteRun& b) { return a.first < b.first; });
    // The last byte belongs to its range, so 0x0-0xF and 0x10-0x1F pass, while 0x0-0x10 and
    // 0x10-0x1F overlap at 0x10.
    for (std::size_t i = 1; i < ranges.size(); ++i)
        if (ranges[i].first <= ranges[i - 1].last)
            return UsageError{"the ranges " + Shown(ranges[i - 1]) + " and " + Shown(ranges[i]) +
                              " overlap"};
    // With no overlaps the final range also has the highest last byte, so it alone needs testing.
    if (length >= 0 && !ranges.empty() && ranges.back().last >= length)
        return UsageError{"the range " + Shown(ranges.back()) +
                          " reaches past the end of the logs, 0x" +
                          Hex(static_cast<std::uint64_t>(length - 1))};
    return std::nullopt;
}

} // namespace banksift::cli
