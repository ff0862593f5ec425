#include "scan/FreeRanges.h"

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
         {"00\u201301, 0x000000\u20130x001FFF, 8 KiB", "03, 0x003000\u20130x003FFF, 4 KiB"}},
        {"to a short last bank",
         "#..",
         Banks(2) + 100,
         {"01\u201302, 0x001000\u20130x002063, 4 KiB"}},
        {"one byte of a last bank", "#.", Banks(1) + 1, {"01, 0x001000\u20130x001000, 1 byte"}},
        {"single banks",
         "#.#.#",
         Banks(5),
         {"01, 0x001000\u20130x001FFF, 4 KiB", "03, 0x003000\u20130x003FFF, 4 KiB"}},
        {"all unused", "", Banks(0x140), {"00\u201313F, 0x000000\u20130x13FFFF, 1.2 MiB"}},
        {"none unused", "###", Banks(3), {}},
        {"empty log", "", 0, {}},
        {"exactly 16 MiB",
         "." + sixteenMiB.substr(1),
         Banks(4096),
         {"00, 0x000000\u20130x000FFF, 4 KiB"}},
        {"past 16 MiB",
         "." + sixteenMiB,
         Banks(4097) + 8,
         {"00, 0x0000000\u20130x0000FFF, 4 KiB", "1001, 0x1001000\u20130x1001007, 8 bytes"}},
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

} // namespace
} // namespace banksift
