/*
 * Pins the rule that decides from a bank's flags whether it is used. Rows of sparse flags are
 * expanded by MakeBank and given to IsBankUsed, once for full banks and once for short last ones.
 * A non-zero byte before offset 4090 makes the bank used; from there on, 0x0E at 4090 to 4093
 * makes the other tail flags count for nothing.
 */
#include "scan/BankScan.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace banksift {
namespace {

struct BankCase {
    // Also becomes the test's name, so it must be unique within its table and hold only letters,
    // digits or underscores, as GoogleTest demands.
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::size_t, unsigned char>> flags; // offset, value
    bool used;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BankCase.
void PrintTo(const BankCase& bankCase, std::ostream* out) {
    *out << bankCase.name;
}

std::vector<unsigned char> MakeBank(const BankCase& bankCase) {
    std::vector<unsigned char> bank(bankCase.size, 0);
    // The checked at() makes a row whose offset lies outside its size throw instead of writing
    // past the buffer.
    for (const auto& [offset, value] : bankCase.flags)
        bank.at(offset) = value;
    return bank;
}

class BankRuleTest : public testing::TestWithParam<BankCase> {};

TEST_P(BankRuleTest, DecidesBank) {
    const BankCase& bankCase = GetParam();
    EXPECT_EQ(IsBankUsed(MakeBank(bankCase)), bankCase.used);
}

// Offsets 4089 and 4090, then 4093 and 4094, are the edges to keep: 0x0E gives used, unused,
// unused, used at them.
const BankCase FullBanks[] = {
    {"AllZero", 4096, {}, false},
    {"FirstByte", 4096, {{0, 1}}, true},
    {"LastGroupByte", 4096, {{4087, 1}}, true},
    {"ByteBeforeTailIsStopValue", 4096, {{4087, 0x0E}}, true},
    {"Tail4088", 4096, {{4088, 0x01}}, true},
    {"Tail4089", 4096, {{4089, 0xFF}}, true},
    {"StopValueAt4088", 4096, {{4088, 0x0E}}, true},
    {"StopValueAt4089", 4096, {{4089, 0x0E}}, true},
    {"StopValueAt4090", 4096, {{4090, 0x0E}}, false},
    {"StopValueAt4093", 4096, {{4093, 0x0E}}, false},
    {"SixTailStopValues",
     4096,
     {{4090, 0x0E}, {4091, 0x0E}, {4092, 0x0E}, {4093, 0x0E}, {4094, 0x0E}, {4095, 0x0E}},
     false},
    {"OtherFlagBeforeStopValue", 4096, {{4090, 0x05}, {4091, 0x0E}}, false},
    {"StopValueWithFlagsAfter", 4096, {{4092, 0x0E}, {4093, 0x07}, {4095, 0xFF}}, false},
    {"StopValueAt4094", 4096, {{4094, 0x0E}}, true},
    {"StopValueAt4095", 4096, {{4095, 0x0E}}, true},
    {"NearStopValueAt4093", 4096, {{4093, 0x0D}}, true},
    {"OtherTailFlag", 4096, {{4091, 0x80}}, true},
    {"EarlyFlagBeatsStopValue", 4096, {{100, 0x01}, {4092, 0x0E}}, true},
    {"StopValueCannotHideTailHead", 4096, {{4088, 0x02}, {4090, 0x0E}}, true},
    {"MidBlockByte", 4096, {{2049, 0x40}}, true},
};
INSTANTIATE_TEST_SUITE_P(Full, BankRuleTest, testing::ValuesIn(FullBanks),
                         [](const auto& info) { return std::string(info.param.name); });

// The sizes cut the tail at different places: 4089 bytes end before the marker's first place,
// while 4091 bytes hold just that one, offset 4090.
const BankCase ShortLastBanks[] = {
    {"OneZeroByte", 1, {}, false},
    {"OneFlag", 1, {{0, 1}}, true},
    {"GroupsOnlyZero", 4088, {}, false},
    {"GroupsOnlyLastByte", 4088, {{4087, 1}}, true},
    {"ReachesTailZero", 4089, {}, false},
    {"ReachesTail4088", 4089, {{4088, 0x0E}}, true},
    {"StopValueInShortTail", 4091, {{4090, 0x0E}}, false},
    {"OtherFlagInShortTail", 4093, {{4092, 0x05}}, true},
    {"StopValueAfterFlag", 4092, {{4090, 0x05}, {4091, 0x0E}}, false},
    {"StopValueAt4094Short", 4095, {{4094, 0x0E}}, true},
};
INSTANTIATE_TEST_SUITE_P(Short, BankRuleTest, testing::ValuesIn(ShortLastBanks),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes past a short bank's end read as zero, so every length decides like the padded bank.
TEST(ShortBankTest, EveryLengthDecidesByItsOwnBytes) {
    for (std::size_t size = 1; size < 4096; ++size) {
        std::vector<unsigned char> bank(size, 0);
        EXPECT_FALSE(IsBankUsed(bank)) << "zero bank of " << size << " bytes";
        // The flag is 0x01, not the marker, so sizes 4091 to 4094, which end on one of the
        // marker's places, must still come out used.
        bank.back() = 0x01;
        EXPECT_TRUE(IsBankUsed(bank)) << "flag in the last of " << size << " bytes";
    }
}

} // namespace
} // namespace banksift
