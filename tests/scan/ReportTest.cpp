/*
 * Writes small flag logs into a temporary folder, scans them through the public calls and compares
 * the reports with exact texts. LogOfBanks, ZeroLog and WithFlag build the logs, with sizes chosen
 * around the 4096-byte edge of a bank. Further tests ask for single banks out of order, join
 * folder and name into a path, and follow the progress calls up to a stop. The last one scans a
 * sparse file to reach positions that do not fit in 31 bits.
 */
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/PathJoin.h"
#include "scan/ScanError.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace banksift {
namespace {

using test::TempFolder;
using test::ZeroLog;

// A log of the given banks, each either used (a flag at offset 0) or empty.
std::vector<unsigned char> LogOfBanks(std::initializer_list<bool> used,
                                      std::size_t lastSize = 4096) {
    std::vector<unsigned char> log;
    for (const bool isUsed : used) {
        const std::size_t start = log.size();
        log.resize(start + 4096, 0);
        if (isUsed)
            log[start] = 1;
    }
    // Cuts the last bank to lastSize bytes. With {false, true} and 1 the log shrinks from 8192 to
    // 4097 bytes, and the flag of bank 1 at offset 4096 is its last byte. A lastSize below 4096
    // needs at least one bank, or the unsigned size wraps.
    log.resize(log.size() - 4096 + lastSize);
    return log;
}

struct ReportCase {
    const char* name;
    std::vector<unsigned char> log;
    Report report;
};

void PrintTo(const ReportCase& reportCase, std::ostream* out) {
    *out << reportCase.name;
}

class ReportTextTest : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextTest, ComposesExactText) {
    const TempFolder folder;
    folder.write("game.cdl", GetParam().log);
    EXPECT_EQ(GetUnusedBanks(folder.str(), "game.cdl"), GetParam().report);
}

// Shared by the cases without an unused bank, the empty log among them. Unlike the listings, this
// text ends without a line break.
const Report NoneUnused{"No Unused Banks", "No unused banks detected"};

// The log is taken by value, so the caller's stays as it was. An offset past the end throws from
// at() instead of writing outside the log.
std::vector<unsigned char> WithFlag(std::vector<unsigned char> log, std::size_t at) {
    log.at(at) = 0x01;
    return log;
}

// A part-filled bank counts as a bank. 4095 bytes with a flag in the last one make one used bank;
// 4097 bytes make two, and the single zero byte of the second leaves it unused.
INSTANTIATE_TEST_SUITE_P(
    Logs, ReportTextTest,
    testing::Values(
        ReportCase{"Empty", {}, NoneUnused},
        ReportCase{"OneEmptyBank",
                   ZeroLog(4096),
                   {"Unused Banks", "Unused banks detected:\r\n00\r\nUsed banks:\r\n"}},
        ReportCase{"AllUsed", LogOfBanks({true, true, true}), NoneUnused},
        ReportCase{"MiddleUnused",
                   LogOfBanks({true, false, true}),
                   {"Unused Banks", "Unused banks detected:\r\n01\r\nUsed banks:\r\n00\r\n02\r\n"}},
        ReportCase{"OneByteShortOfABank", WithFlag(ZeroLog(4095), 4094), NoneUnused},
        ReportCase{"ExactlyABank", WithFlag(ZeroLog(4096), 4095), NoneUnused},
        ReportCase{"OneByteOverABank",
                   WithFlag(ZeroLog(4097), 0),
                   {"Unused Banks", "Unused banks detected:\r\n01\r\nUsed banks:\r\n00\r\n"}},
        ReportCase{"ShortLastBankUsed",
                   LogOfBanks({false, true}, 1),
                   {"Unused Banks", "Unused banks detected:\r\n00\r\nUsed banks:\r\n01\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportTest, BanksPast255KeepDistinctLabels) {
    const TempFolder folder;
    std::vector<unsigned char> log = ZeroLog(257 * 4096);
    // Leaves only banks 0 and 256 unused. Were labels cut to two digits, both would read 00.
    for (std::size_t bank = 1; bank < 256; ++bank)
        log[bank * 4096] = 1;
    folder.write("big.cdl", log);
    const Report report = GetUnusedBanks(folder.str(), "big.cdl");
    EXPECT_EQ(report.title, "Unused Banks");
    EXPECT_EQ(report.text.substr(0, report.text.find("Used banks:")),
              "Unused banks detected:\r\n00\r\n100\r\n");
    EXPECT_TRUE(report.text.ends_with("\r\nFE\r\nFF\r\n"));
}

TEST(ReportTest, FileApiDecidesEachBankInAnyOrder) {
    const TempFolder folder;
    std::vector<unsigned char> log = LogOfBanks({true, false, false}, 4090);
    // The log has 2 × 4096 + 4090 bytes, so this is its very last byte. A scan that left out the
    // short end would call the bank unused.
    log[2 * 4096 + 4089] = 0x02; // in the tail of the short last bank
    const auto path = folder.write("banks.cdl", log);
    const LogFile file(path.string());
    // The position is the bank's start plus 1: bank 0 is asked for at 1, although its only flag is
    // at offset 0. Going back and forth, and asking for the last bank twice, shows that an answer
    // does not depend on the call before it.
    EXPECT_TRUE(IsBankUsed(file, 2 * 4096 + 1));
    EXPECT_FALSE(IsBankUsed(file, 4096 + 1));
    EXPECT_TRUE(IsBankUsed(file, 1));
    EXPECT_TRUE(IsBankUsed(file, 2 * 4096 + 1));
}

#ifndef _WIN32
TEST(PathTest, JoinsWithOneSeparator) {
    // The root already ends in a separator and must not get a second one.
    EXPECT_EQ(JoinPath("/", "game.cdl"), "/game.cdl");
    EXPECT_EQ(JoinPath("/home/u/logs", "game.cdl"), "/home/u/logs/game.cdl");
    EXPECT_EQ(JoinPath("/home/u/logs/", "game.cdl"), "/home/u/logs/game.cdl");
}
#endif

// The system reads a path up to its first NUL, so a name holding one would open another file:
// here the log that the part before the NUL names.
TEST(PathTest, NameWithNulIsRefused) {
    const TempFolder folder;
    folder.write("game.cdl", ZeroLog(4096));
    using namespace std::string_literals;
    // The s suffix keeps the NUL and what follows it. A plain literal would end at the NUL, name
    // the existing log and open without an error.
    for (const std::string& name : {"game.cdl\0.txt"s, "game.cdl\0"s})
        EXPECT_THROW(LogFile(JoinPath(folder.str(), name)), ScanError) << name.size() << " bytes";
}

TEST(PathTest, FolderEndingInSeparatorIsScanned) {
    const TempFolder folder;
    folder.write("game.cdl", ZeroLog(4096));
    EXPECT_EQ(GetUnusedBanks(folder.str() + "/", "game.cdl").title, "Unused Banks");
}

TEST(ProgressTest, ReportsEachStretchAndCanStop) {
    const TempFolder folder;
    folder.write("long.cdl", ZeroLog(3 * 1024 * 1024 + 5));
    std::vector<std::int64_t> seen;
    const auto all =
        GetUnusedBanks(folder.str(), "long.cdl", [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, 3 * 1024 * 1024 + 5);
            seen.push_back(done);
            return true;
        });
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, GetUnusedBanks(folder.str(), "long.cdl"));
    // Three full stretches of 1 MiB and one of 5 bytes: the last call gives the log's true length,
    // not a rounded one.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1 << 20, 2 << 20, 3 << 20, (3 << 20) + 5}));

    int calls = 0;
    // Returning false from the second call stops the scan: no third call comes, and the result is
    // empty rather than a report on part of the log.
    const auto stopped = GetUnusedBanks(folder.str(), "long.cdl",
                                        [&](std::int64_t, std::int64_t) { return ++calls < 2; });
    EXPECT_FALSE(stopped.has_value());
    EXPECT_EQ(calls, 2);
}

// An empty callback cannot be called, so the scan must test for one before it reports progress.
TEST(ProgressTest, EmptyCallbackScansAsWithout) {
    const TempFolder folder;
    folder.write("one.cdl", ZeroLog(4096));
    EXPECT_EQ(GetUnusedBanks(folder.str(), "one.cdl", ScanProgress{}),
              GetUnusedBanks(folder.str(), "one.cdl"));
}

// Positions past 2^31 must not wrap: a sparse file keeps the test quick and off the disk.
TEST(LargeFileTest, ScansPastTwoGibibytes) {
    const TempFolder folder;
    const auto path = folder.path() / "huge.cdl";
    // 2^31 / 4096 is 0x80000, the number of the first bank that starts at 2^31. Two more than that
    // count makes 0x80001 the last bank.
    const std::int64_t banks = (std::int64_t{1} << 31) / 4096 + 2;
    {
        // Seeking past the end and writing one byte leaves a hole that reads as zeros. The block
        // closes the stream, and so writes the byte out, before the file is resized.
        std::ofstream out(path, std::ios::binary);
        out.seekp((banks - 1) * 4096);
        out.put(1);
    }
    // The file ends one byte into its last bank until this fills that bank up with zeros.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(banks * 4096));
    const Report report = GetUnusedBanks(folder.str(), "huge.cdl");
    EXPECT_TRUE(report.text.ends_with("Used banks:\r\n80001\r\n"))
        << report.text.substr(report.text.size() - 40);
    EXPECT_NE(report.text.find("\r\n80000\r\nUsed banks:"), std::string::npos);
}

} // namespace
} // namespace banksift
