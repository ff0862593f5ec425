/*
 * Runs the bank scan, the free-space index, the scan of several logs and the ROM check while
 * thread starts are being refused, and compares each result with one that needs no helpers.
 * RefusedStarts stands in for the system's thread start. Its takeRefused both proves that a pass
 * met a refusal and renews the allowance for the next pass.
 */
#include "LogFixtures.h"
#include "RefusedStarts.h"
#include "TempFolder.h"
#include "scan/CombinedLogs.h"
#include "scan/FlagSource.h"
#include "scan/FreeSpace.h"
#include "scan/LogFile.h"
#include "scan/Rom.h"
#include "scan/ScanWorkers.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace banksift {
namespace {

struct Refusal {
    const char* name;
    // Starts that succeed before the refusals begin, counted anew after each takeRefused.
    int allowed;
    // Chooses what a refused start throws: std::bad_alloc if true, std::system_error if false.
    bool outOfMemory;
};

// The logs are made once and shared by every parameter through static members, so tests must only
// read them.
class ThreadRefusalTest : public testing::TestWithParam<Refusal> {
protected:
    static void SetUpTestSuite() {
        folder = new test::TempFolder;
        // The second log ends 99 bytes into a bank, so a partial last bank is covered as well.
        logs = new std::vector<std::vector<unsigned char>>{
            test::RandomLog(std::size_t{3} << 20, 7),
            test::RandomLog((std::size_t{2} << 20) + 99, 8)};
        // Keeps the order of logs, so paths->front() names the file that holds logs->front().
        paths = new std::vector<std::string>;
        for (std::size_t i = 0; i < logs->size(); ++i)
            paths->push_back(
                folder->write("log" + std::to_string(i) + ".cdl", (*logs)[i]).string());
    }
    static void TearDownTestSuite() {
        delete paths;
        delete logs;
        delete folder;
    }

    static test::TempFolder* folder;
    static std::vector<std::vector<unsigned char>>* logs;
    static std::vector<std::string>* paths;
};

test::TempFolder* ThreadRefusalTest::folder = nullptr;
std::vector<std::vector<unsigned char>>* ThreadRefusalTest::logs = nullptr;
std::vector<std::string>* ThreadRefusalTest::paths = nullptr;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Refusal's namespace.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

// Every free-space total of the index, choice by choice.
std::vector<FreeSpaceTotals> TotalsOf(const FreeSpaceIndex& index) {
    // Size varies fastest: the total for a choice sits at bank * FreeRunSizes.size() + size, so
    // comparing two vectors compares like with like.
    std::vector<FreeSpaceTotals> totals;
    for (int bank = 0; bank < static_cast<int>(FreeBankSizes.size()); ++bank)
        for (int size = 0; size < static_cast<int>(FreeRunSizes.size()); ++size)
            totals.push_back(index.totals({size, bank}));
    return totals;
}

// A pass whose helpers the system refuses, a thread or the memory for one, is done by the threads
// that started and the calling one, with the same result.
TEST_P(ThreadRefusalTest, PassesFinishOnTheThreadsThatStarted) {
    const Refusal& refusal = GetParam();
    // Both references are built with a count of 1 and before starts exists, so no refusal can
    // affect them.
    const auto alone =
        FreeSpaceIndex::Build(std::make_shared<const LogFlags>(paths->front()), {}, 1).value();
    const auto plain = ScanLogs(*paths, {}, 0, 1).value();

    test::RefusedStarts starts(refusal.allowed, refusal.outOfMemory);
    {
        SCOPED_TRACE("bank scan");
        const LogFile file(paths->front());
        ScanSeams seams;
        seams.workers = 4;
        const std::optional<BankMap> banks = ScanLog(file, {}, seams);
        ASSERT_TRUE(banks.has_value());
        EXPECT_TRUE(*banks == test::BankByBank(logs->front()));
        // With allowed at 1, this passes only if a second start was tried. It also resets the
        // count, without which the next pass would begin with its allowance spent.
        EXPECT_GT(starts.takeRefused(), 0);
    }
    {
        SCOPED_TRACE("free space");
        const std::optional<FreeSpaceIndex> index =
            FreeSpaceIndex::Build(std::make_shared<const LogFlags>(paths->front()), {}, 4);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(TotalsOf(*index), TotalsOf(alone));
        EXPECT_GT(starts.takeRefused(), 0);
    }
    for (const LogsReading reading : {LogsReading::Buffers, LogsReading::Views}) {
        SCOPED_TRACE(reading == LogsReading::Buffers ? "logs, buffers" : "logs, views");
        const std::optional<LogsReport> report = ScanLogs(*paths, {}, 0, 4, reading);
        ASSERT_TRUE(report.has_value());
        // Stops here on a mismatch, as the loop below indexes both lists by plain's size.
        ASSERT_EQ(report->banks.size(), plain.banks.size());
        for (std::size_t i = 0; i < plain.banks.size(); ++i)
            EXPECT_TRUE(report->banks[i] == plain.banks[i]) << i;
        EXPECT_EQ(TotalsOf(report->freeSpace), TotalsOf(plain.freeSpace));
        EXPECT_GT(starts.takeRefused(), 0);
    }
}

// A ROM long enough to be read by several threads is coded whole by those that started.
TEST_P(ThreadRefusalTest, RomIsReadByTheThreadsThatStarted) {
    const Refusal& refusal = GetParam();
    const test::TempFolder rom;
    constexpr std::int64_t Banks = (std::int64_t{40} << 20) / BankSize;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(Banks * BankSize), 0xFF);
    // Banks repeat in threes: 0 is all 0xFF, 1 all 0x00, and 2 is 0xFF but for one 0x42.
    // Neighbours differ, so a result stored one or two banks off shows.
    for (std::int64_t bank = 1; bank < Banks; bank += 3)
        std::fill_n(bytes.begin() + bank * BankSize, BankSize, 0x00);
    for (std::int64_t bank = 2; bank < Banks; bank += 3)
        bytes[static_cast<std::size_t>(bank * BankSize + 5)] = 0x42;
    const std::string path = rom.write("game.bin", bytes).string();
    bytes = {};
    BankMap banks = BankMap::ForLog(Banks * BankSize);

    test::RefusedStarts starts(refusal.allowed, refusal.outOfMemory);
    const RomCheck check = CheckRomFile(banks, path);
    ASSERT_TRUE(check.hasRom()) << check.problem();
    for (std::int64_t bank = 0; bank < Banks; ++bank) {
        const RomBytes expected = bank % 3 == 0   ? RomBytes{RomBytes::Kind::Padding, 0xFF}
                                  : bank % 3 == 1 ? RomBytes{RomBytes::Kind::Padding, 0x00}
                                                  : RomBytes{RomBytes::Kind::Data};
        // Asserts rather than expects, so one misplaced stretch does not report thousands of
        // banks.
        ASSERT_EQ(check.bytesAt(bank, bank), expected) << "bank " << bank;
    }
    // Where the cores allow no more threads than may start, none is refused.
    if (ScanWorkerCount(Banks * BankSize) > refusal.allowed + 1) {
        // The count includes the calling thread: with allowed at 1, two workers need one helper
        // and nothing is refused, while a third worker meets a refusal.
        EXPECT_GT(starts.takeRefused(), 0);
    }
}

// Zero leaves the calling thread alone; one makes the refusal arrive when a helper has already
// started.
const Refusal Refusals[] = {
    {"NoThreadAtAll", 0, false},
    {"OneThreadThenNoMore", 1, false},
    {"NoMemoryForAThread", 0, true},
    {"OneThreadThenNoMemory", 1, true},
};
// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Refusals, ThreadRefusalTest, testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace banksift
