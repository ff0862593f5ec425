#include "scan/FreeRanges.h"

#include "LogFixtures.h"
#include "scan/BankScan.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace banksift {
namespace {

// A map of a log of length bytes in which the banks that pattern marks '#' are used.
std::shared_ptr<const BankMap> MapOf(const std::string& pattern, std::int64_t length) {
    BankMap map = BankMap::ForLog(length);
    for (std::size_t bank = 0; bank < pattern.size(); ++bank)
        if (pattern[bank] == '#')
            map.markUsed(static_cast<std::int64_t>(bank));
    return std::make_shared<const BankMap>(std::move(map));
}

std::vector<std::string> LinesOf(const FreeRanges& ranges) {
    std::vector<std::string> lines;
    for (std::int64_t r = 0; r < ranges.count(); ++r)
        lines.push_back(ranges.line(r));
    return lines;
}

std::int64_t Banks(std::int64_t count) {
    return count * BankSize;
}

TEST(FreeRangesTest, LinesNameBanksOffsetsAndSize) {
    const std::string sixteenMiB(4096, '#');
    const struct {
        const char* name;
        std::string pattern;
        std::int64_t length;
        std::vector<std::string> lines;
    } cases[] = {
        {"from bank 0",
         "..#.",
         Banks(4),
         {"00-01, 0x000000-0x001FFF, 8 KiB", "03, 0x003000-0x003FFF, 4 KiB"}},
        {"to a short last bank", "#..", Banks(2) + 100, {"01-02, 0x001000-0x002063, 4 KiB"}},
        {"one byte of a last bank", "#.", Banks(1) + 1, {"01, 0x001000-0x001000, 1 byte"}},
        {"single banks",
         "#.#.#",
         Banks(5),
         {"01, 0x001000-0x001FFF, 4 KiB", "03, 0x003000-0x003FFF, 4 KiB"}},
        {"all unused", "", Banks(0x140), {"00-13F, 0x000000-0x13FFFF, 1.2 MiB"}},
        {"none unused", "###", Banks(3), {}},
        {"empty log", "", 0, {}},
        {"exactly 16 MiB",
         "." + sixteenMiB.substr(1),
         Banks(4096),
         {"00, 0x000000-0x000FFF, 4 KiB"}},
        {"past 16 MiB",
         "." + sixteenMiB,
         Banks(4097) + 8,
         {"00, 0x0000000-0x0000FFF, 4 KiB", "1001, 0x1001000-0x1001007, 8 bytes"}},
    };
    for (const auto& [name, pattern, length, lines] : cases) {
        const FreeRanges ranges(MapOf(pattern, length));
        EXPECT_EQ(LinesOf(ranges), lines) << name;
    }
}

// Runs found from the index agree with a walk over the banks, across words and blocks of words.
TEST(FreeRangesTest, RunsAgreeWithBankByBankWalk) {
    std::mt19937_64 random(16);
    for (const std::int64_t banks : {1, 63, 64, 65, 511, 512, 513, 1537, 20000}) {
        for (const double usedShare : {0.0, 0.02, 0.5, 0.98, 1.0}) {
            std::string pattern;
            std::bernoulli_distribution used(usedShare);
            for (std::int64_t bank = 0; bank < banks; ++bank)
                pattern += used(random) ? '#' : '.';
            const FreeRanges ranges(MapOf(pattern, Banks(banks)));
            std::vector<FreeRanges::Run> walked;
            for (std::int64_t bank = 0; bank < banks; ++bank) {
                if (pattern[static_cast<std::size_t>(bank)] == '#')
                    continue;
                if (bank > 0 && pattern[static_cast<std::size_t>(bank - 1)] == '.')
                    walked.back().last = bank;
                else
                    walked.push_back({bank, bank});
                EXPECT_EQ(ranges.runAtOrAfter(bank), static_cast<std::int64_t>(walked.size()) - 1)
                    << "bank " << bank << " of " << banks;
            }
            ASSERT_EQ(ranges.count(), static_cast<std::int64_t>(walked.size()))
                << banks << " banks, " << usedShare << " used";
            for (std::size_t r = 0; r < walked.size(); ++r) {
                const FreeRanges::Run run = ranges.run(static_cast<std::int64_t>(r));
                EXPECT_EQ(run.first, walked[r].first) << "run " << r << " of " << banks;
                EXPECT_EQ(run.last, walked[r].last) << "run " << r << " of " << banks;
            }
            // The walk from run to run agrees with each run found on its own.
            std::string joined;
            const std::int64_t from = ranges.count() / 3;
            for (std::int64_t r = from; r < ranges.count(); ++r)
                joined += (r > from ? "\n" : "") + ranges.line(r);
            EXPECT_EQ(ranges.text(from, ranges.count() - 1, "\n"), joined)
                << banks << " banks, " << usedShare << " used";
            // A used bank points to the next run.
            for (std::int64_t bank = 0; bank < banks; bank += 7) {
                if (pattern[static_cast<std::size_t>(bank)] != '#')
                    continue;
                const std::int64_t next = ranges.runAtOrAfter(bank);
                if (next < ranges.count()) {
                    EXPECT_GT(ranges.run(next).first, bank);
                }
                if (next > 0) {
                    EXPECT_LT(ranges.run(next - 1).last, bank);
                }
            }
        }
    }
}

// Seven empty banks of which one holds the tail marker in all six of its last bytes.
std::vector<unsigned char> SevenBanksWithTailMarkerIn(std::int64_t tailBank) {
    std::vector<unsigned char> log(static_cast<std::size_t>(Banks(7)), 0);
    for (std::int64_t at = 4090; at < BankSize; ++at)
        log.at(static_cast<std::size_t>(tailBank * BankSize + at)) = TailStopValue;
    return log;
}

// A bank counted unused through its tail marker still ends its run before its first read byte,
// and the line says where the read bytes are; the Banks list counts it unused all the same.
TEST(FreeRangesTest, TailReadBanksEndTheirRuns) {
    const struct {
        const char* name;
        std::int64_t tailBank;
        std::vector<std::string> lines;
    } cases[] = {
        {"at the start",
         0,
         {"00, 0x000000-0x000FF9, 3.9 KiB; tail read at 0x000FFA-0x000FFF",
          "01-06, 0x001000-0x006FFF, 24 KiB"}},
        {"in the middle",
         3,
         {"00-03, 0x000000-0x003FF9, 15.9 KiB; tail read at 0x003FFA-0x003FFF",
          "04-06, 0x004000-0x006FFF, 12 KiB"}},
        {"at the end", 6, {"00-06, 0x000000-0x006FF9, 27.9 KiB; tail read at 0x006FFA-0x006FFF"}},
    };
    for (const auto& [name, tailBank, lines] : cases) {
        const auto banks =
            std::make_shared<const BankMap>(test::BankByBank(SevenBanksWithTailMarkerIn(tailBank)));
        const FreeRanges ranges(banks);
        EXPECT_EQ(LinesOf(ranges), lines) << name;
        EXPECT_EQ(ranges.text(0, ranges.count() - 1, "\n"),
                  lines.size() == 1 ? lines[0] : lines[0] + "\n" + lines[1])
            << name;
        EXPECT_EQ(ranges.bytes(), Banks(7) - 6) << name;
        for (std::int64_t bank = 0; bank < 7; ++bank)
            EXPECT_EQ(ranges.runAtOrAfter(bank), bank <= tailBank ? 0 : 1) << name;
        EXPECT_EQ(ReportOf(*banks).text, "Unused banks detected:\r\n00\r\n01\r\n02\r\n03\r\n04\r\n"
                                         "05\r\n06\r\nUsed banks:\r\n")
            << name;
    }
}

// Whether any range of the map of log holds a byte whose flag is not zero; the sizes of the
// ranges add up to bytes().
std::string ReadBytesInRanges(const std::vector<unsigned char>& log, const BankMap& map) {
    const FreeRanges ranges(std::make_shared<const BankMap>(map));
    std::int64_t total = 0;
    std::string lines;
    for (std::int64_t r = 0; r < ranges.count(); ++r) {
        const FreeRanges::Run run = ranges.run(r);
        lines += (r > 0 ? "\n" : "") + ranges.line(r);
        total += ranges.lastByte(run) - ranges.firstByte(run) + 1;
        for (std::int64_t at = ranges.firstByte(run); at <= ranges.lastByte(run); ++at)
            if (log[static_cast<std::size_t>(at)] != 0)
                return "range " + ranges.line(r) + " holds a read byte at " + std::to_string(at);
    }
    if (ranges.count() > 0 && ranges.text(0, ranges.count() - 1, "\n") != lines)
        return "the ranges walked to differ from those found one by one";
    return total == ranges.bytes() ? "" : "the ranges' sizes differ from their total";
}

// Nothing a range calls free was ever read, in logs whose flags crowd into the banks' tails; a map
// that forgets the tails that were read is caught.
TEST(FreeRangesTest, NoRangeHoldsAReadByte) {
    bool forgettingCaught = false;
    for (const std::size_t length : {std::size_t{4096}, std::size_t{4095}, std::size_t{70000},
                                     std::size_t{1} << 20, (std::size_t{3} << 20) + 4093}) {
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            const std::vector<unsigned char> log = test::RandomLog(length, seed);
            const BankMap map = test::BankByBank(log);
            EXPECT_EQ(ReadBytesInRanges(log, map), "") << length << " bytes, seed " << seed;
            BankMap forgetful = map;
            forgetful.setTailReads({});
            forgettingCaught = forgettingCaught || !ReadBytesInRanges(log, forgetful).empty();
        }
    }
    EXPECT_TRUE(forgettingCaught);
}

} // namespace
} // namespace banksift
