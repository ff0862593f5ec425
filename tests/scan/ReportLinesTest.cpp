/*
 * Checks the report's rows, made on demand from a shared bank map, against a plain bank-by-bank
 * listing and against the report the test oracle gives. MakeMap turns a MapCase into a repeatable
 * map, LinesBankByBank lists the rows expected of it, and Join puts a run of those rows into text.
 * The parameterized tests hold one map at a time to these: the whole text, the steps from row to
 * bank and back, and runs of rows. The last tests read one set of lines from four threads and
 * compare ReportOf with the oracle on maps of several patterns and sizes.
 */
#include "scan/ReportLines.h"

#include "ReportOracle.h"
#include "scan/BankScan.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace banksift {
namespace {

// The name also becomes the last part of the test's name, so it must be unique in the list and
// hold only letters, digits and underscores.
struct MapCase {
    const char* name;
    std::int64_t banks;
    // Chance in 1000 that a bank is used; below 0 marks only the last bank used.
    int usedPerMille;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in MapCase's namespace.
// Without it a failing case is printed as raw bytes.
void PrintTo(const MapCase& mapCase, std::ostream* out) {
    *out << mapCase.name;
}

// The bank count is the seed, so a case gives the same map on every run, and two cases of one size
// draw the same numbers and differ only in their threshold.
std::shared_ptr<const BankMap> MakeMap(const MapCase& mapCase) {
    auto map = std::make_shared<BankMap>(mapCase.banks);
    std::mt19937 random(static_cast<std::uint32_t>(mapCase.banks));
    for (std::int64_t bank = 0; bank < mapCase.banks; ++bank) {
        // Draws run from 0 to 999, so 1000 marks every bank and 0 marks none. A negative chance
        // draws nothing and compares the bank's number with the last one.
        const bool used = mapCase.usedPerMille < 0
                              ? bank == mapCase.banks - 1
                              : static_cast<int>(random() % 1000) < mapCase.usedPerMille;
        if (used)
            map->markUsed(bank);
    }
    return map;
}

// The report's lines as its definition reads: the unused banks' labels, then the used ones'.
std::vector<std::string> LinesBankByBank(const BankMap& map) {
    // A map of no banks ends here too, as it has no unused bank: the report is then one statement
    // without headings.
    if (map.countUnused() == 0)
        return {"No unused banks detected"};
    // From here on the list has two rows more than the map has banks. The heading of the used
    // banks comes even when no bank follows it.
    std::vector<std::string> lines = {"Unused banks detected:"};
    for (std::int64_t bank = 0; bank < map.size(); ++bank) {
        if (!map.isUsed(bank))
            lines.push_back(BankLabel(bank));
    }
    lines.emplace_back("Used banks:");
    for (std::int64_t bank = 0; bank < map.size(); ++bank) {
        if (map.isUsed(bank))
            lines.push_back(BankLabel(bank));
    }
    return lines;
}

// Both ends are included, and a break goes between rows but not after the last one. The rows must
// lie inside lines; a last below first gives an empty text.
std::string Join(const std::vector<std::string>& lines, std::int64_t first, std::int64_t last,
                 std::string_view lineBreak) {
    std::string text;
    for (std::int64_t row = first; row <= last; ++row) {
        if (row > first)
            text += lineBreak;
        text += lines[static_cast<std::size_t>(row)];
    }
    return text;
}

class ReportLinesTest : public testing::TestWithParam<MapCase> {};

// The whole report made from rows is the report as defined, character for character.
TEST_P(ReportLinesTest, WholeTextIsTheReportAsDefined) {
    const auto map = MakeMap(GetParam());
    const ReportLines lines(map);
    EXPECT_EQ((Report{std::string(lines.title()), lines.reportText("\r\n")}),
              test::ReportAsDefined(*map));
}

TEST_P(ReportLinesTest, RowsReadAsTheReportDefines) {
    const auto map = MakeMap(GetParam());
    const ReportLines lines(map);
    const std::vector<std::string> expected = LinesBankByBank(*map);
    ASSERT_EQ(lines.count(), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(ReportLines::CountLines(*map), lines.count());
    for (std::int64_t row = 0; row < lines.count(); ++row) {
        ASSERT_EQ(lines.line(row), expected[static_cast<std::size_t>(row)]) << "row " << row;
        const std::int64_t bank = lines.bankOf(row);
        // A colon is enough to tell a heading, because bank labels are made of hexadecimal digits
        // and the statement has no colon.
        const bool heading = expected[static_cast<std::size_t>(row)].ends_with(':');
        EXPECT_EQ(lines.kindOf(row), !lines.listsBanks() ? ReportLines::Kind::Statement
                                     : heading           ? ReportLines::Kind::Heading
                                                         : ReportLines::Kind::Bank)
            << "row " << row;
        // Headings and the statement stand for no bank, so bankOf must be negative for exactly
        // those rows.
        EXPECT_EQ(bank >= 0, lines.kindOf(row) == ReportLines::Kind::Bank) << "row " << row;
        if (bank >= 0) {
            EXPECT_EQ(lines.rowOf(bank), row) << "row " << row;
        }
    }
    // The way back, from bank to row. Together with the loop above it shows that each bank has one
    // row and that the two lookups undo each other.
    for (std::int64_t bank = 0; bank < map->size(); ++bank) {
        const std::int64_t row = lines.rowOf(bank);
        if (!lines.listsBanks()) {
            ASSERT_EQ(row, -1);
            continue;
        }
        ASSERT_GT(row, 0) << "bank " << bank;
        EXPECT_EQ(lines.line(row), BankLabel(bank));
        // With U unused banks, row 0 is the first heading, rows 1 to U are the unused banks, row U
        // + 1 is the second heading and the used banks follow. In OnlyLastUsed U is 1536, so the
        // used bank is at row 1538, past the heading at 1537.
        EXPECT_EQ(row > map->countUnused() + 1, map->isUsed(bank)) << "bank " << bank;
    }
    // One below the first bank and one past the last have no row. On the empty map the second of
    // these asks for bank 0.
    EXPECT_EQ(lines.rowOf(-1), -1);
    EXPECT_EQ(lines.rowOf(map->size()), -1);
}

// Runs of rows: single rows, across a heading, within one list, reaching either end.
TEST_P(ReportLinesTest, TextOfAnyRunOfRows) {
    const auto map = MakeMap(GetParam());
    const ReportLines lines(map);
    const std::vector<std::string> expected = LinesBankByBank(*map);
    const std::int64_t last = lines.count() - 1;
    const std::int64_t usedHeading = lines.listsBanks() ? map->countUnused() + 1 : 0;
    // The bounds are clamped so that the list also suits a report of a single row. There last is
    // 0, and the runs {1, 0} and {1, -1} come out reversed and are skipped in the loop.
    const std::pair<std::int64_t, std::int64_t> runs[] = {
        {0, last},
        {0, 0},
        {last, last},
        {0, std::min<std::int64_t>(2, last)},
        {usedHeading, usedHeading},
        {std::max<std::int64_t>(0, usedHeading - 2), std::min(last, usedHeading + 2)},
        {last / 3, 2 * last / 3},
        {last / 2 + 1, last},
        {1, last - 1},
    };
    // With an empty break, a length that counted a fixed number of characters per break would
    // differ from the text.
    for (const std::string_view lineBreak : {"\r\n", "\n", ""}) {
        for (const auto& [first, to] : runs) {
            if (first > to)
                continue;
            const std::string text = lines.text(first, to, lineBreak);
            EXPECT_EQ(text, Join(expected, first, to, lineBreak))
                << "rows " << first << " to " << to << ", break of " << lineBreak.size();
            EXPECT_EQ(lines.textLength(first, to, lineBreak),
                      static_cast<std::int64_t>(text.size()))
                << "rows " << first << " to " << to;
        }
    }
    // A run that ends just before it starts is empty, even in a report of one row, where row 1
    // does not exist.
    EXPECT_EQ(lines.text(1, 0, "\n"), "");
    EXPECT_EQ(lines.textLength(1, 0, "\n"), 0);
}

// Sizes sit one below and one above 64 and 512 banks. 1537 is 3 × 512 + 1, which leaves the only
// used bank alone after three full groups of 512. The last case has 700 banks from 0x10000 on,
// whose labels take five digits.
INSTANTIATE_TEST_SUITE_P(
    Maps, ReportLinesTest,
    testing::Values(MapCase{"Empty", 0, 0}, MapCase{"OneUnused", 1, 0}, MapCase{"OneUsed", 1, 1000},
                    MapCase{"AllUsed", 700, 1000}, MapCase{"AllUnused", 700, 0},
                    MapCase{"Banks257Mixed", 257, 500}, MapCase{"WordLessOne", 63, 500},
                    MapCase{"WordAndOne", 65, 500}, MapCase{"BlockLessOne", 511, 500},
                    MapCase{"BlockAndOne", 513, 500}, MapCase{"OnlyLastUsed", 1537, -1},
                    MapCase{"RarelyUsed", 5000, 10}, MapCase{"RarelyUnused", 5000, 990},
                    MapCase{"FiveDigitLabels", 0x10000 + 700, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows made on several threads at once from one set of lines read as when made on one.
TEST(ReportLinesThreadsTest, ThreadsShareOneSetOfLines) {
    // 40000 banks and two headings make 40002 rows: three threads take 10000 each and the last one
    // takes 10002.
    const ReportLines lines(MakeMap({"mixed", 40000, 500}));
    const std::int64_t part = lines.count() / 4;
    // Sized before a thread starts, so the vector does not move and each thread writes only its
    // own element, which needs no lock.
    std::vector<std::string> texts(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const auto first = static_cast<std::int64_t>(t) * part;
        const std::int64_t last = t + 1 == texts.size() ? lines.count() - 1 : first + part - 1;
        // t, first and last change with each turn of the loop and are copied. lines and texts are
        // shared by reference and outlive the threads, which are joined below.
        threads.emplace_back([&lines, &texts, t, first, last] {
            for (std::int64_t row = first; row <= last; ++row)
                (void)lines.bankOf(row);
            texts[t] = lines.text(first, last, "\n");
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // A run's text has no break after its last row, so the breaks between the four parts are added
    // here.
    EXPECT_EQ(texts[0] + "\n" + texts[1] + "\n" + texts[2] + "\n" + texts[3],
              lines.text(0, lines.count() - 1, "\n"));
}

// Whole words used and unused side by side, single banks, and the last word part-filled.
TEST(ReportOfTest, MatchesTheReportAsDefined) {
    // One generator serves all sizes and patterns, so adding or moving an entry that draws from it
    // changes the maps of the entries after it.
    std::mt19937 random(7);
    const struct {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the generator comes in
        // as an argument.
        bool (*used)(std::int64_t bank, std::mt19937& random);
    } patterns[] = {
        {"none used", [](std::int64_t, std::mt19937&) { return false; }},
        {"all used", [](std::int64_t, std::mt19937&) { return true; }},
        {"alternate words", [](std::int64_t bank, std::mt19937&) { return bank / 64 % 2 == 0; }},
        {"only the last", [](std::int64_t, std::mt19937&) { return false; }},
        {"random", [](std::int64_t, std::mt19937& r) { return r() % 2 == 0; }},
        {"rarely unused", [](std::int64_t, std::mt19937& r) { return r() % 97 != 0; }},
    };
    for (const std::int64_t banks : {1, 2, 63, 64, 65, 255, 256, 257, 300, 4095, 4097}) {
        for (const auto& [name, used] : patterns) {
            BankMap map(banks);
            for (std::int64_t bank = 0; bank < banks; ++bank) {
                if (used(bank, random))
                    map.markUsed(bank);
            }
            // The pattern's function is not told how many banks there are, so its last bank is
            // marked here, found by name. If the entry is renamed without this line, it repeats
            // "none used".
            if (std::string_view(name) == "only the last")
                map.markUsed(banks - 1);
            EXPECT_EQ(ReportOf(map), test::ReportAsDefined(map))
                << name << ", " << banks << " banks";
        }
    }
}

TEST(ReportOfTest, EmptyMapHasNoUnusedBank) {
    EXPECT_EQ(ReportOf(BankMap{}), (Report{"No Unused Banks", "No unused banks detected"}));
}

} // namespace
} // namespace banksift
