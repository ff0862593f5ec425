/*
 * Checks a map that keeps one bit per bank in 64-bit words, with marks where word handling can
 * slip. MarkedMap builds the 200-bank map that the marking and range tests share; the last test
 * fills its own maps and looks at the raw words.
 */
#include "scan/BankMap.h"

#include "scan/BankScan.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace banksift {
namespace {

// Both sides of the word edges at 64 and 128, plus the first and last bank.
const std::set<std::int64_t> Marked = {0, 63, 64, 127, 128, 199};

BankMap MarkedMap() {
    BankMap map(200);
    for (const std::int64_t bank : Marked)
        map.markUsed(bank);
    return map;
}

TEST(BankMapTest, MarksOnlyTheBanksNamed) {
    BankMap map = MarkedMap();
    map.markUsed(64); // marking twice changes nothing
    for (std::int64_t bank = 0; bank < map.size(); ++bank)
        EXPECT_EQ(map.isUsed(bank), Marked.contains(bank)) << "bank " << bank;
    EXPECT_EQ(map.countUsed(), 6);
    EXPECT_EQ(map.countUnused(), 194);
}

TEST(BankMapTest, CountsRangesAcrossWordBoundaries) {
    const BankMap map = MarkedMap();
    const struct {
        std::int64_t first;
        std::int64_t count;
        std::int64_t used;
    } cases[] = {
        {0, 0, 0},   {0, 1, 1},    {1, 62, 0},   {1, 63, 1},  {0, 64, 2},   {63, 1, 1},
        {63, 2, 2},  {62, 4, 2},   {64, 64, 2},  {65, 62, 0}, {65, 63, 1},  {127, 2, 2},
        {1, 127, 3}, {128, 72, 2}, {129, 70, 0}, {199, 1, 1}, {60, 140, 5}, {0, 200, 6},
    };
    // The second figure is a length, not an end: {60, 140} covers banks 60 to 199 and so finds 63,
    // 64, 127, 128 and 199.
    for (const auto& [first, count, used] : cases)
        EXPECT_EQ(map.countUsed(first, count), used)
            << "from " << first << ", " << count << " banks";
}

TEST(BankMapTest, BitsPastTheLastBankStayClear) {
    for (const std::int64_t banks : {1, 63, 64, 65, 130}) {
        BankMap map(banks);
        for (std::int64_t bank = 0; bank < banks; ++bank)
            map.markUsed(bank);
        const auto words = static_cast<std::size_t>((banks + 63) / 64);
        ASSERT_EQ(map.words().size(), words) << banks << " banks";
        // Whole multiples of 64 are handled apart because shifting a 64-bit value by 64 is
        // undefined; 130 banks leave 2 bits, so the last word is 3.
        const std::uint64_t lastWord =
            banks % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (banks % 64)) - 1;
        EXPECT_EQ(map.words().back(), lastWord) << banks << " banks";
        EXPECT_EQ(map.countUsed(), banks);
        EXPECT_EQ(map.countUnused(), 0);
    }
}

} // namespace
} // namespace banksift
