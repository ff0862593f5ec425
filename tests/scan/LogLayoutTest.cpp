#include "scan/LogLayout.h"

#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/ScanWorkers.h"

#include <gtest/gtest.h>
#include <vector>

namespace banksift {
namespace {

using test::RandomLog;
using test::TempFolder;

std::vector<unsigned char> WithHeader(const std::vector<unsigned char>& flags) {
    static constexpr unsigned char Header[] = {'C', 'D', 'L', 'v', '2', 0x78, 0x56, 0x34, 0x12};
    std::vector<unsigned char> log(std::size(Header) + flags.size());
    std::copy(std::begin(Header), std::end(Header), log.begin());
    std::copy(flags.begin(), flags.end(), log.begin() + std::size(Header));
    return log;
}

// A header read as flags shifts every bank by 9 bytes: each case has flags whose verdicts change
// under that shift (a flag near a bank's end moves into the next bank, the tail marker out of the
// tail).
TEST(LogLayoutTest, AHeaderedLogReportsAsItsFlagsAlone) {
    struct Case {
        const char* what;
        std::vector<unsigned char> flags;
    };
    std::vector<unsigned char> tailMarker(2 * BankSize, 0);
    tailMarker[4090] = TailStopValue; // unused; shifted, offset 4090 + 9 lies past the tail's start
    std::vector<unsigned char> lastByte(BankSize * 3 - 1, 0);
    lastByte[BankSize - 1] = 1; // bank 0's last byte; shifted, bank 1's ninth
    const Case cases[] = {
        {"a tail marker", tailMarker},
        {"a flag at a bank's last byte, a short last bank", lastByte},
        {"one byte short of a bank", std::vector<unsigned char>(BankSize - 1, 0)},
        {"exactly a bank", std::vector<unsigned char>(BankSize, 0)},
        {"one byte over a bank", std::vector<unsigned char>(BankSize + 1, 0)},
        {"random banks", RandomLog(40 * BankSize + 100, 7)},
        {"no flags at all", {}},
    };
    const TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("raw.cdl", c.flags);
        folder.write("headered.cdl", WithHeader(c.flags));
        const auto raw = ScanBanks(folder.str(), "raw.cdl");
        const auto headered = ScanBanks(folder.str(), "headered.cdl");
        ASSERT_TRUE(raw && headered);
        EXPECT_FALSE(raw->layout().hasHeader());
        EXPECT_EQ(headered->layout(), (LogLayout{HeaderedLogSize, 0x12345678u}));
        EXPECT_EQ(headered->words(), raw->words());
        EXPECT_EQ(headered->length(), raw->length());
        EXPECT_EQ(ReportOf(*headered), ReportOf(*raw));
        EXPECT_EQ(GetUnusedBanks(folder.str(), "headered.cdl"),
                  GetUnusedBanks(folder.str(), "raw.cdl"));
        // The workers' path: each reads its stretches past the header too.
        const LogFile file(folder.str() + "/headered.cdl");
        ScanSeams seams;
        seams.workers = 3;
        const auto shared = ScanLog(file, {}, seams);
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->words(), raw->words());
        seams.viewLeftToExit = true;
        const auto viewed = ScanLog(file, {}, seams);
        ASSERT_TRUE(viewed);
        EXPECT_EQ(viewed->words(), raw->words());
    }
    EXPECT_EQ(LayoutLine({HeaderedLogSize, 1u}),
              "This log starts with a 9-byte header; its banks are counted after it");
    EXPECT_EQ(ChecksumLine({HeaderedLogSize, 0x1A2Bu}),
              "Header checksum: 0x00001A2B (not checked)");
    EXPECT_EQ(LayoutLine({}), "");
}

// Only a log that starts with the mark and holds the whole header has one; else it is walked
// from its first byte, the mark's letters being flags.
TEST(LogLayoutTest, WithoutAWholeHeaderALogIsRaw) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::int64_t flagsOffset;
    };
    const Case cases[] = {
        {"the mark and three bytes", {'C', 'D', 'L', 'v', '2', 1, 2, 3}, 0},
        {"the mark alone", {'C', 'D', 'L', 'v', '2'}, 0},
        {"another mark", {'C', 'D', 'L', 'v', '3', 1, 2, 3, 4, 5}, 0},
        {"the mark and the checksum", {'C', 'D', 'L', 'v', '2', 1, 2, 3, 4}, 9},
    };
    const TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("log.cdl", c.bytes);
        const auto banks = ScanBanks(folder.str(), "log.cdl");
        ASSERT_TRUE(banks);
        EXPECT_EQ(banks->layout().flagsOffset, c.flagsOffset);
        EXPECT_EQ(banks->length(), static_cast<std::int64_t>(c.bytes.size()) - c.flagsOffset);
        EXPECT_EQ(banks->countUsed(), c.flagsOffset == 0 ? 1 : 0);
    }
}

} // namespace
} // namespace banksift
