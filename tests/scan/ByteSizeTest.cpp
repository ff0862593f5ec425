/*
 * Pins how byte counts are worded for people, from single bytes up to GiB, the largest unit. The
 * same rows go through FormatByteSize and AppendByteSize, so both must give identical text.
 */
#include "scan/ByteSize.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace banksift {
namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = KiB * KiB;
constexpr std::int64_t GiB = MiB * KiB;

// Each unit's edge from both sides, and the tenths cut rather than rounded: a size never reads
// larger than the bytes it stands for.
TEST(ByteSizeTest, BytesUnderAKibibyteAndFiguresCutNeverRoundedUp) {
    // A zero tenth is dropped: 1125 bytes are 1.09 KiB and read "1 KiB", while 1127 are just over
    // 1.1 and read "1.1 KiB". The largest 64-bit count is one byte short of 8589934592 GiB, and
    // multiplying it by ten to get the tenths would overflow.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {7, "7 bytes"},
        {KiB - 1, "1023 bytes"},
        {KiB, "1 KiB"},
        {KiB + 1, "1 KiB"},
        {KiB + KiB / 10 - 1, "1 KiB"},
        {KiB + (KiB + 9) / 10, "1.1 KiB"},
        {4093, "3.9 KiB"},
        {4 * KiB - 1, "3.9 KiB"},
        {4 * KiB, "4 KiB"},
        {4 * KiB + 100, "4 KiB"},
        {4 * KiB + 1023, "4.9 KiB"},
        {MiB - 1, "1023.9 KiB"},
        {MiB, "1 MiB"},
        {MiB + MiB / 2, "1.5 MiB"},
        {320 * 4 * KiB, "1.2 MiB"},
        {GiB - 40 * KiB, "1023.9 MiB"},
        {GiB - 1, "1023.9 MiB"},
        {GiB, "1 GiB"},
        {256 * GiB, "256 GiB"},
        {2048 * GiB, "2048 GiB"},
        {2048 * GiB - 1, "2047.9 GiB"},
        {std::numeric_limits<std::int64_t>::max(), "8589934591.9 GiB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(FormatByteSize(bytes), text) << bytes << " bytes";
        std::string appended = "size ";
        AppendByteSize(appended, bytes);
        EXPECT_EQ(appended, std::string("size ") + text) << bytes << " bytes";
    }
}

} // namespace
} // namespace banksift
