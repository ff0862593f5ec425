/*
 * Checks IsBankUsed against a second reading of the same rule, over 200000 generated banks.
 * GroupWalk takes four flags at a time and leaves a bank's last eight bytes to a tail rule of its
 * own. RandomBank draws the banks, some of them short, from one seeded generator, and each is
 * walked as a whole file, so the walk starts at position 1.
 */
#include "scan/BankScan.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace banksift {
namespace {

// The group-by-group walk with 1-based positions; reads past the end of the file yield zero.
class GroupWalk {
public:
    explicit GroupWalk(const std::vector<unsigned char>& file) : file_(file) {}

    // Here s is the 1-based position of the bank's first byte, so a full bank at 1 covers 1 to
    // 4096. A bank of 4088 bytes or fewer never reaches the tail group, so any non-zero flag makes
    // it used.
    bool isBankUsed(std::int64_t s) const {
        const std::int64_t length = static_cast<std::int64_t>(file_.size());
        const std::int64_t e = s + 4095 > length ? length : s + 4095;
        for (std::int64_t p = s; p <= e; p += 4) {
            const std::uint32_t group = groupAt(p);
            if (p == s + 4088)
                return tailUsed(s);
            if (group != 0)
                return true;
        }
        return false;
    }

private:
    unsigned char byteAt(std::int64_t position) const {
        return position <= static_cast<std::int64_t>(file_.size()) ? file_[position - 1] : 0;
    }

    std::uint32_t groupAt(std::int64_t p) const {
        // The top byte is widened first because 0x80 or more shifted by 24 does not fit a signed
        // int.
        return byteAt(p) | byteAt(p + 1) << 8 | byteAt(p + 2) << 16 |
               static_cast<std::uint32_t>(byteAt(p + 3)) << 24;
    }

    // A 0x0E at offsets 4090 to 4093 makes the bank unused whatever else lies from 4090 on, but a
    // flag at 4088 or 4089 has already won. At 4094 or 4095 the same value is a plain flag: alone
    // there it gives a sum of 14, so used.
    bool tailUsed(std::int64_t s) const {
        std::int32_t sum = byteAt(s + 4088) + byteAt(s + 4089);
        if (sum != 0)
            return true;
        for (std::int64_t offset = 4090; offset <= 4093; ++offset) {
            if (byteAt(s + offset) == 0x0E)
                return false;
        }
        for (std::int64_t offset = 4090; offset <= 4095; ++offset)
            sum += byteAt(s + offset);
        return sum != 0;
    }

    const std::vector<unsigned char>& file_;
};

// Mostly empty banks whose few flags crowd into the tail, where the rule has its turns.
std::vector<unsigned char> RandomBank(std::mt19937& random) {
    std::uniform_int_distribution<int> percent(0, 99);
    const int sizeRoll = percent(random);
    std::size_t size = 4096;
    if (sizeRoll < 15)
        size = std::uniform_int_distribution<std::size_t>(4080, 4095)(random);
    else if (sizeRoll < 20)
        size = std::uniform_int_distribution<std::size_t>(1, 4095)(random);

    std::vector<unsigned char> bank(size, 0);
    const int flags = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < flags; ++i) {
        const std::size_t offset =
            percent(random) < 80 ? std::uniform_int_distribution<std::size_t>(4084, 4095)(random)
                                 : std::uniform_int_distribution<std::size_t>(0, 4095)(random);
        const int valueRoll = percent(random);
        const unsigned char value =
            valueRoll < 50
                ? 0x0E
                : static_cast<unsigned char>(std::uniform_int_distribution<int>(1, 255)(random));
        // Offsets are drawn for a full bank, so a flag past a short bank's end is dropped.
        if (offset < size)
            bank[offset] = value;
    }
    return bank;
}

TEST(GroupWalkTest, WholeBankDecisionMatchesGroupWalk) {
    std::mt19937 random(20261222);
    int usedCount = 0;
    constexpr int Banks = 200000;
    for (int i = 0; i < Banks; ++i) {
        const std::vector<unsigned char> bank = RandomBank(random);
        const bool expected = GroupWalk(bank).isBankUsed(1);
        usedCount += expected ? 1 : 0;
        ASSERT_EQ(IsBankUsed(bank), expected) << "bank " << i << " of " << bank.size() << " bytes";
    }
    // Both verdicts must be well represented, or the comparison proves little.
    EXPECT_GT(usedCount, Banks / 5);
    EXPECT_LT(usedCount, Banks * 4 / 5);
}

} // namespace
} // namespace banksift
