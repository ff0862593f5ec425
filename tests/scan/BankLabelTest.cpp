#include "scan/BankScan.h"

#include <gtest/gtest.h>

namespace banksift {
namespace {

TEST(BankLabelTest, HexadecimalWithAtLeastTwoDigits) {
    const struct {
        std::int64_t index;
        const char* label;
    } cases[] = {
        {0, "00"},      {1, "01"},        {10, "0A"},        {15, "0F"},   {16, "10"},
        {171, "AB"},    {255, "FF"},      {256, "100"},      {257, "101"}, {0x123, "123"},
        {0xFFF, "FFF"}, {0x1000, "1000"}, {524288, "80000"},
    };
    for (const auto& [index, label] : cases)
        EXPECT_EQ(BankLabel(index), label) << "bank " << index;
}

} // namespace
} // namespace banksift
