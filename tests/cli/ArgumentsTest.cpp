/*
 * Checks how the command line and range files are parsed: what each accepted text yields, and the
 * exact message for each refused one. Parsed and Refusal wrap ParseArguments for the two outcomes,
 * so that a test can state either in one line. Most cases sit in tables, where a new one needs
 * only a row. Ranges include their last byte throughout, which decides the cases of overlap and of
 * reaching past the end.
 */
#include "cli/Arguments.h"

#include "cli/Numbers.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace banksift::cli {
namespace {

TEST(ArgumentsTest, NumbersAndSizes) {
    // Every text goes to both parsers, and nullopt means refused. A suffix makes a size but no
    // number, and only a capital K counts: 0x10K is 16 * 1024 = 16384. 9223372036854775807 is the
    // largest 64-bit value, so with a K it overflows, while the row of twenty nines is too large
    // even without a suffix.
    const struct {
        const char* text;
        std::optional<std::int64_t> number;
        std::optional<std::int64_t> size;
    } cases[] = {
        {"0", 0, 0},
        {"4096", 4096, 4096},
        {"0x1F", 0x1F, 0x1F},
        {"0X1f", 0x1F, 0x1F},
        {"16K", std::nullopt, 16384},
        {"16KiB", std::nullopt, 16384},
        {"0x10K", std::nullopt, 16384},
        {"1M", std::nullopt, 1 << 20},
        {"-1", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"0x-1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"K", std::nullopt, std::nullopt},
        {"1 K", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1k", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"9223372036854775807K", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.number) << c.text;
        EXPECT_EQ(ParseSize(c.text), c.size) << c.text;
    }
}

// A refusal is recorded as a failure with its message, and default options come back so that the
// calling test runs on.
Options Parsed(std::vector<std::string> arguments) {
    auto parsed = ParseArguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<Options>(parsed);
}

// Arguments that are wrongly accepted give "accepted", which matches no expected message and so
// shows up in the comparison.
std::string Refusal(std::vector<std::string> arguments) {
    auto parsed = ParseArguments(arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    return error ? error->message : "accepted";
}

// Options before, between and after the logs, with = or a value of their own; -- ends them.
TEST(ArgumentsTest, OptionsAndLogs) {
    // Everything after -- is a log, even the final --range, which would otherwise lack its value.
    // The two earlier --range options add up instead of the later replacing the first.
    const Options check = Parsed({"check", "--range=0x10-0x1F", "a.cdl", "--format", "json",
                                  "--range", "0-3", "--", "-b.cdl", "--range"});
    EXPECT_EQ(check.command, Command::Check);
    EXPECT_EQ(check.logs, (std::vector<std::string>{"a.cdl", "-b.cdl", "--range"}));
    EXPECT_EQ(check.format, Format::Json);
    EXPECT_EQ(check.ranges, (std::vector<ByteRun>{{0, 3}, {0x10, 0x1F}})); // in order
    const Options free = Parsed({"free", "--min", "1K", "--bank-size=16KiB", "x.cdl"});
    EXPECT_EQ(free.minimum, 1024);
    EXPECT_EQ(free.bankSize, 16384);
    EXPECT_TRUE(Parsed({"banks", "--title", "x.cdl"}).title);
    // Version and help win over a command already given, and need neither a command nor a log.
    EXPECT_EQ(Parsed({"banks", "x.cdl", "--version"}).command, Command::Version);
    EXPECT_EQ(Parsed({"--help"}).command, Command::Help);
    EXPECT_EQ(Parsed({"banks", "-", "-h"}).command, Command::Help);
    // After -- even --help is only a log's name.
    EXPECT_EQ(Parsed({"banks", "--", "--help"}).logs, (std::vector<std::string>{"--help"}));
}

TEST(ArgumentsTest, Refusals) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{}, "no command given"},
        {{"bank", "x.cdl"}, "unknown command 'bank'"},
        {{"banks"}, "no log given"},
        {{"banks", "-x", "x.cdl"}, "unknown option '-x'"},
        {{"banks", "--title=yes", "x.cdl"}, "--title takes no value"},
        {{"free", "x.cdl", "--min"}, "--min needs a value"},
        {{"free", "--min", "0", "x.cdl"}, "--min takes a size of at least 16 bytes, not '0'"},
        {{"free", "--min", "-1", "x.cdl"}, "--min takes a size of at least 16 bytes, not '-1'"},
        {{"free", "--min", "15", "x.cdl"}, "--min takes a size of at least 16 bytes, not '15'"},
        {{"free", "--bank-size", "3K", "x.cdl"}, "--bank-size takes 4K, 8K, 16K or 32K, not '3K'"},
        {{"free", "--bank-size", "64K", "x.cdl"},
         "--bank-size takes 4K, 8K, 16K or 32K, not '64K'"},
        {{"ranges", "--title", "x.cdl"}, "--title is not an option of ranges"},
        {{"banks", "--rom", "a", "--rom", "b", "x.cdl"}, "--rom is given twice"},
        {{"check", "--rom", "a.nes", "--range", "0-1", "x.cdl"}, "--rom is not an option of check"},
        {{"check", "x.cdl"}, "check needs --range FIRST-LAST or --ranges-from FILE"},
        {{"check", "--range", "5", "x.cdl"}, "--range takes FIRST-LAST, not '5'"},
        {{"check", "--range", "0x20-0x10", "x.cdl"}, "the range 0x20-0x10 ends before it starts"},
        {{"check", "--range", "0-0x10", "--range", "0x10-0x20", "x.cdl"},
         "the ranges 0x0-0x10 and 0x10-0x20 overlap"},
        {{"banks", "--format", "a\nb", "x.cdl"},
         "--format takes text, csv or json, not 'a\\u000Ab'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.arguments), c.message);
}

TEST(ArgumentsTest, RangesPastTheEnd) {
    // Out of order on purpose. The two touch at 0xF and 0x10 without sharing a byte, so they do
    // not overlap.
    std::vector<ByteRun> ranges{{0x10, 0x1F}, {0, 0xF}};
    // The second argument is a length, so 0x20 makes 0x1F the last valid offset.
    EXPECT_EQ(CheckRanges(ranges, 0x20), std::nullopt);
    // CheckRanges sorts the caller's vector in place.
    EXPECT_EQ(ranges, (std::vector<ByteRun>{{0, 0xF}, {0x10, 0x1F}}));
    // A single byte just past the end is the smallest range that must be refused.
    ranges.push_back({0x20, 0x20});
    const std::optional<UsageError> past = CheckRanges(ranges, 0x20);
    // Ends the test here when there is no error, since the next line reads through the optional.
    ASSERT_TRUE(past);
    EXPECT_EQ(past->message, "the range 0x20-0x20 reaches past the end of the logs, 0x1F");
}

// Lines as ranges and free print them, a range a line, CR LF ends, comments and blank lines.
TEST(ArgumentsTest, RangesFile) {
    // The first row shows that ranges keep the file's order and may overlap at this stage: 0x1A000
    // comes before 0x12000. Refusals count lines from 1, and blank or comment lines yield no
    // range. In the CSV of free, the row that names the log has a quoted comma and must yield no
    // range either.
    const struct {
        const char* name;
        std::string text;
        std::vector<ByteRun> ranges;
        // Null where the text must be accepted; only then is the ranges column compared.
        const char* refusal;
    } cases[] = {
        {"lines of ranges",
         "1A-2E, 0x01A000-0x02EFFF, 84 KiB\n12-34, 0x012000-0x034FFF, 140 KiB\n",
         {{0x1A000, 0x2EFFF}, {0x12000, 0x34FFF}},
         nullptr},
        {"an older copy's en dashes",
         "03, 0x003000\u20130x003FFF, 4 KiB",
         {{0x3000, 0x3FFF}},
         nullptr},
        {"plain ranges, CR LF, a comment and blank lines",
         "# placed by the build\r\n0x100-0x1FF\r\n\r\n  512-767  \n",
         {{0x100, 0x1FF}, {512, 767}},
         nullptr},
        {"the CSV of free",
         "first,last,size,bank,bank_size\nlog,\"a, b.cdl\"\n0x000001,0x001FFF,8191,00,8192\n",
         {{1, 0x1FFF}},
         nullptr},
        {"the CSV of ranges",
         "first_bank,last_bank,first,last,size\n00,01,0x000000,0x001FFF,8192\n",
         {{0, 0x1FFF}},
         nullptr},
        {"empty", "", {}, "the file holds no range"},
        {"blank lines alone", "\n\n  \n", {}, "the file holds no range"},
        {"a bad line",
         "0x0-0x1\n1A-2E, 84 KiB\n",
         {},
         "line 2 holds no range FIRST-LAST: '1A-2E, 84 KiB'"},
        {"the lines of a log in parts",
         "PRG (program), 32 KiB\n01, 0x001000-0x001FFF, 4 KiB, ROM 0x001010-0x00200F\n",
         {},
         "line 1 is the heading of a part 'PRG (program), 32 KiB', whose lines are the part's own "
         "offsets: give the CSV of the ranges instead"},
        {"the statement of no run",
         "No unused banks\n",
         {},
         "line 1 holds no range FIRST-LAST: 'No unused banks'"},
    };
    for (const auto& c : cases) {
        auto parsed = ParseRangesFile(c.text);
        if (c.refusal) {
            // ASSERT leaves the test on the wrong alternative, where std::get would throw; the
            // name tells which row it was.
            ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.name;
            EXPECT_EQ(std::get<UsageError>(parsed).message, c.refusal) << c.name;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::vector<ByteRun>>(parsed)) << c.name;
            EXPECT_EQ(std::get<std::vector<ByteRun>>(parsed), c.ranges) << c.name;
        }
    }
}

} // namespace
} // namespace banksift::cli
