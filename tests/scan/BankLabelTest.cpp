/*
 * Pins the hexadecimal text used for bank names and padded numbers. One table drives BankLabel;
 * the other drives Hex, HexDigitCount and AppendHex with the same rows, so the string, its
 * predicted length and the appended form cannot drift apart.
 */
#include "scan/BankScan.h"
#include "scan/Hex.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace banksift {
namespace {

TEST(BankLabelTest, HexadecimalWithAtLeastTwoDigits) {
    // Two digits are a minimum, not a width: 15 is padded to 0F, while 524288, which is 0x80000,
    // keeps all five digits.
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

// The widths the escapes and offsets ask for: zeros in front, never a digit cut off.
TEST(HexTest, UpperCaseWithAtLeastTheDigitsAsked) {
    const struct {
        std::uint64_t value;
        std::size_t minDigits;
        const char* text;
    } cases[] = {
        {0, 1, "0"},
        {0, 2, "00"},
        {0xE9, 2, "E9"},
        {0xABC, 2, "ABC"},
        {0xD800, 4, "D800"},
        {0x202E, 8, "0000202E"},
        {0xE0100, 4, "E0100"},
        {0x12C000, 6, "12C000"},
        {std::numeric_limits<std::uint64_t>::max(), 1, "FFFFFFFFFFFFFFFF"},
        {0x1F, 20, "0000000000000000001F"},
    };
    for (const auto& [value, minDigits, text] : cases) {
        EXPECT_EQ(Hex(value, minDigits), text) << text;
        EXPECT_EQ(HexDigitCount(value, minDigits), std::string(text).size()) << text;
        // Starts with text already in it, so an AppendHex that overwrote instead of adding would
        // fail.
        std::string appended = "0x";
        AppendHex(appended, value, minDigits);
        EXPECT_EQ(appended, std::string("0x") + text);
    }
}

} // namespace
} // namespace banksift
