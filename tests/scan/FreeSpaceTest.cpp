#include "scan/FreeSpace.h"

#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/ByteSize.h"
#include "scan/CombinedLogs.h"
#include "scan/FreeSpaceText.h"
#include "scan/ScanError.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace banksift {
namespace {

using Log = std::vector<unsigned char>;

// A log in memory; where data runs are given, the bytes outside them are holes (and zero).
class MemoryFlags final : public FlagSource {
public:
    explicit MemoryFlags(Log bytes, std::vector<LogFile::DataRun> data = {})
        : bytes_(std::move(bytes)), data_(std::move(data)) {}

    std::int64_t length() const noexcept override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    const std::string& path() const noexcept override { return path_; }
    void read(std::int64_t offset, std::span<unsigned char> buffer) const override {
        reads += 1;
        std::copy_n(bytes_.begin() + offset, buffer.size(), buffer.begin());
    }
    LogFile::DataRun findData(std::int64_t from) const noexcept override {
        if (data_.empty())
            return {from, length()};
        for (const LogFile::DataRun& run : data_)
            if (run.end > from)
                return {std::max(run.begin, from), run.end};
        return {length(), length()};
    }
    void checkUnchanged() const override {}

    mutable std::atomic<int> reads{0};

private:
    Log bytes_;
    std::vector<LogFile::DataRun> data_;
    std::string path_ = "memory.cdl";
};

// The rule read plainly, one byte at a time: a run is a stretch of zero flags that a bank boundary
// ends, as a non-zero flag or the log's end does; it counts when it is long enough.
using Runs = std::function<std::vector<FreeRun>(FreeSpaceChoice)>;
using Pass = std::function<Runs(const Log&)>;

std::vector<FreeRun> PlainRuns(const Log& log, FreeSpaceChoice choice, std::int64_t partEnd = 0) {
    std::vector<FreeRun> runs;
    const auto length = static_cast<std::int64_t>(log.size());
    std::int64_t start = -1;
    for (std::int64_t at = 0; at <= length; ++at) {
        const bool zero = at < length && log[static_cast<std::size_t>(at)] == 0;
        if (start >= 0 && (!zero || at % choice.bankSize() == 0 || at == partEnd)) {
            if (at - start >= choice.minSize())
                runs.push_back({start, at - 1});
            start = -1;
        }
        if (zero && start < 0)
            start = at;
    }
    return runs;
}

FreeSpaceTotals PlainTotals(const Log& log, const std::vector<FreeRun>& runs) {
    const BankMap banks = test::BankByBank(log);
    FreeSpaceTotals totals;
    for (const FreeRun& run : runs) {
        totals.runs += 1;
        totals.bytes += run.size();
        for (std::int64_t at = run.first; at <= run.last; ++at)
            totals.bytesInUsedBanks += banks.isUsed(at / BankSize) ? 1 : 0;
    }
    return totals;
}

std::vector<FreeSpaceChoice> AllChoices() {
    std::vector<FreeSpaceChoice> choices;
    for (int bank = 0; bank < static_cast<int>(FreeBankSizes.size()); ++bank)
        for (int size = 0; size < static_cast<int>(FreeRunSizes.size()); ++size)
            choices.push_back({size, bank});
    return choices;
}

// The run sizes a pass may count from: all of them, or those found from whole zero blocks.
constexpr int FromSizes[] = {0, DefaultFreeRunSize};

std::shared_ptr<const FreeSpaceIndex> IndexOf(std::shared_ptr<const FlagSource> source,
                                              int workers = 1, int fromSize = 0) {
    auto index = FreeSpaceIndex::Build(std::move(source), {}, workers, fromSize);
    return std::make_shared<const FreeSpaceIndex>(std::move(index.value()));
}

// Every run of the pass, read through the list as the view reads it.
std::vector<FreeRun> RunsOf(const FreeSpaceRuns& runs) {
    std::vector<FreeRun> all;
    for (std::int64_t r = 0; r < runs.count(); ++r)
        all.push_back(runs.run(r));
    return all;
}

// Each choice from the pass that counts the fewest sizes and still counts it.
Runs IndexedRuns(const Log& log) {
    const auto source = std::make_shared<MemoryFlags>(log);
    return [all = IndexOf(source, 3),
            fromDefault = IndexOf(source, 3, DefaultFreeRunSize)](FreeSpaceChoice choice) {
        return RunsOf(FreeSpaceRuns(fromDefault->counts(choice) ? fromDefault : all, choice));
    };
}

Log Zeros(std::int64_t length) {
    return Log(static_cast<std::size_t>(length), 0);
}

// Non-zero flags at the offsets given.
Log WithFlags(std::int64_t length, std::initializer_list<std::int64_t> flags,
              unsigned char value = 1) {
    Log log = Zeros(length);
    for (const std::int64_t at : flags)
        log.at(static_cast<std::size_t>(at)) = value;
    return log;
}

// Logs that reach every turn of the rule: runs a byte either side of each size, at the log's ends,
// across each bank size's boundaries, in short last banks, and tail markers.
std::vector<Log> Fixtures() {
    std::vector<Log> logs;
    for (const std::int64_t size : FreeRunSizes)
        for (const std::int64_t run : {size - 1, size, size + 1})
            logs.push_back(WithFlags(2 * run + 3, {run, 2 * run + 2}));
    logs.push_back(Zeros(1));
    logs.push_back(WithFlags(4096, {0}));
    logs.push_back(WithFlags(4096, {4095}));
    for (const std::int64_t bank : FreeBankSizes)
        for (const std::int64_t length : {bank - 1, bank, bank + 1, 3 * bank + 17})
            logs.push_back(WithFlags(length, {bank / 2}));
    // A tail-marker bank at the start, in the middle and at the end of unused banks.
    for (const std::int64_t tailBank : {0, 3, 6}) {
        Log log = Zeros(7 * BankSize);
        for (std::int64_t at = 4090; at < 4096; ++at)
            log.at(static_cast<std::size_t>(tailBank * BankSize + at)) = TailStopValue;
        logs.push_back(log);
    }
    logs.push_back(test::RandomLog(2 * FreeBlockSize + 4099, 7));
    // Runs about 256 bytes long that start at every offset within a 64-byte block.
    Log shifted;
    for (int shift = 0; shift < 64; ++shift)
        for (const std::size_t run : {190, 191, 192, 254, 255, 256, 257, 320}) {
            shifted.insert(shifted.end(), run, 0);
            shifted.insert(shifted.end(), 1 + static_cast<std::size_t>(shift), 1);
        }
    logs.push_back(shifted);
    // Runs of random lengths around the sizes, and long stretches of read bytes.
    std::mt19937 random(11);
    Log mixed;
    while (mixed.size() < static_cast<std::size_t>(FreeBlockSize + 5000)) {
        const std::int64_t size = FreeRunSizes.at(random() % FreeRunSizes.size());
        const auto zeros =
            static_cast<std::size_t>(size - 2 + static_cast<std::int64_t>(random() % 5));
        mixed.insert(mixed.end(), random() % 8 == 0 ? 9000 : zeros, 0);
        mixed.insert(mixed.end(), 1 + random() % (random() % 16 == 0 ? 5000 : 3),
                     static_cast<unsigned char>(1 + random() % 255));
    }
    logs.push_back(mixed);
    return logs;
}

// What the pass is held to, for every fixture and every choice: its runs, each block's count, the
// totals and the text. Empty when all agree with the plain reading.
std::string Disagreements(const Pass& pass) {
    std::string found;
    const std::vector<Log> fixtures = Fixtures();
    for (std::size_t fixture = 0; fixture < fixtures.size(); ++fixture) {
        const Runs runs = pass(fixtures[fixture]);
        for (const FreeSpaceChoice choice : AllChoices()) {
            const std::vector<FreeRun> expected = PlainRuns(fixtures[fixture], choice);
            const std::vector<FreeRun> got = runs(choice);
            if (got != expected)
                found += "fixture " + std::to_string(fixture) + ", at least " +
                         std::to_string(choice.minSize()) + " in " +
                         std::to_string(choice.bankSize()) + ": " + std::to_string(got.size()) +
                         " runs, plainly " + std::to_string(expected.size()) + "\n";
        }
    }
    return found;
}

TEST(FreeSpaceTest, PassAgreesWithAPlainReadingOfTheRule) {
    EXPECT_EQ(Disagreements(IndexedRuns), "");
}

// Each fault, put back into a pass that is otherwise right, is caught by the same comparison.
TEST(FreeSpaceTest, ComparisonCatchesEachKnownFault) {
    const struct {
        const char* fault;
        Pass pass;
    } faults[] = {
        {"a run counted one byte long",
         [](const Log& log) -> Runs {
             return [&log](FreeSpaceChoice choice) {
                 std::vector<FreeRun> runs = PlainRuns(log, choice);
                 for (FreeRun& run : runs)
                     run.last = std::min<std::int64_t>(run.last + 1,
                                                       static_cast<std::int64_t>(log.size()) - 1);
                 return runs;
             };
         }},
        {"a tail byte called free",
         [](const Log& log) -> Runs {
             Log blind = log;
             for (std::size_t at = 0; at < blind.size(); ++at)
                 if (at % BankSize >= 4090 && blind[at] == TailStopValue)
                     blind[at] = 0;
             return [blind](FreeSpaceChoice choice) { return PlainRuns(blind, choice); };
         }},
        {"a run crossing a bank boundary",
         [](const Log& log) -> Runs {
             return [&log](FreeSpaceChoice choice) {
                 FreeSpaceChoice whole = choice;
                 whole.bank = static_cast<int>(FreeBankSizes.size()) - 1;
                 std::vector<FreeRun> runs = PlainRuns(log, choice);
                 // Runs that touch at a boundary of the chosen banks, taken as one.
                 std::vector<FreeRun> joined;
                 for (const FreeRun& run : runs) {
                     if (!joined.empty() && joined.back().last + 1 == run.first)
                         joined.back().last = run.last;
                     else
                         joined.push_back(run);
                 }
                 return choice.bank == whole.bank ? runs : joined;
             };
         }},
    };
    for (const auto& [fault, pass] : faults)
        EXPECT_NE(Disagreements(pass), "") << fault;
}

TEST(FreeSpaceTest, CountsAndTotalsAgreeWithThePlainReading) {
    const std::vector<Log> fixtures = Fixtures();
    for (std::size_t fixture = 0; fixture < fixtures.size(); ++fixture) {
        const Log& log = fixtures[fixture];
        for (const auto& [workers, fromSize] :
             {std::pair{1, 0}, std::pair{4, 0}, std::pair{1, FromSizes[1]}}) {
            const auto index = IndexOf(std::make_shared<MemoryFlags>(log), workers, fromSize);
            for (const FreeSpaceChoice choice : AllChoices()) {
                EXPECT_EQ(index->counts(choice), choice.size >= fromSize);
                if (!index->counts(choice)) {
                    EXPECT_EQ(index->totals(choice), FreeSpaceTotals{});
                    continue;
                }
                const std::vector<FreeRun> plain = PlainRuns(log, choice);
                SCOPED_TRACE("fixture " + std::to_string(fixture) + ", at least " +
                             std::to_string(choice.minSize()) + " in " +
                             std::to_string(choice.bankSize()) + ", counted from " +
                             std::to_string(fromSize));
                EXPECT_EQ(index->totals(choice), PlainTotals(log, plain));
                for (std::int64_t block = 0; block < index->blocks(); ++block) {
                    const auto in =
                        std::count_if(plain.begin(), plain.end(), [&](const FreeRun& run) {
                            return FreeSpaceRuns::BlockAt(run.first) == block;
                        });
                    EXPECT_EQ(index->runsIn(block, choice), in);
                }
            }
        }
    }
}

// Where a program's graphics start, runs end as at a bank's end, in every bank size: also in a
// block wholly in a hole, which is not counted as the other such blocks are.
TEST(FreeSpaceTest, RunsEndWhereTheGraphicsStart) {
    const auto compare = [](const Log& log, std::shared_ptr<const FlagSource> source,
                            std::int64_t partEnd) {
        const auto index = std::make_shared<const FreeSpaceIndex>(
            *FreeSpaceIndex::Build(std::move(source), {}, 3, 0, {}, partEnd));
        for (const FreeSpaceChoice choice : AllChoices()) {
            SCOPED_TRACE(std::to_string(log.size()) + " bytes, graphics at " +
                         std::to_string(partEnd) + ", at least " +
                         std::to_string(choice.minSize()) + " in " +
                         std::to_string(choice.bankSize()));
            const std::vector<FreeRun> plain = PlainRuns(log, choice, partEnd);
            EXPECT_EQ(RunsOf(FreeSpaceRuns(index, choice)), plain);
            EXPECT_EQ(index->totals(choice), PlainTotals(log, plain));
        }
    };
    for (const Log& log : Fixtures()) {
        // 4 KiB past a boundary of 8 KiB banks: inside a bank of every larger size.
        const std::int64_t partEnd = static_cast<std::int64_t>(log.size()) / 2 / 8192 * 8192 + 4096;
        compare(log, std::make_shared<MemoryFlags>(log), partEnd);
    }
    Log log = Zeros(5 * FreeBlockSize + 300);
    for (const std::int64_t at : {std::int64_t{10}, 2 * FreeBlockSize + 5000})
        log.at(static_cast<std::size_t>(at)) = 1;
    const std::vector<LogFile::DataRun> data = {{0, 4096},
                                                {2 * FreeBlockSize, 2 * FreeBlockSize + 8192}};
    compare(log, std::make_shared<MemoryFlags>(log, data), 3 * FreeBlockSize + 3 * 4096);
}

TEST(FreeSpaceTest, LinesAndCsvNameBankOffsetsAndSize) {
    const struct {
        const char* name;
        Log log;
        FreeSpaceChoice choice;
        std::string lines;
        std::string csv;
    } cases[] = {
        {"a run of exactly the size",
         WithFlags(4096, {255, 256 + 256}),
         {2, 0},
         "00, 0x000100-0x0001FF, 256 bytes\n00, 0x000201-0x000FFF, 3583 bytes",
         "0x000100,0x0001FF,256,00,4096\n0x000201,0x000FFF,3583,00,4096\n"},
        {"whole banks split at every 8 KiB",
         Zeros(3 * 8192 + 10),
         {4, 1},
         "00, 0x000000-0x001FFF, 8192 bytes (8 KiB)\n01, 0x002000-0x003FFF, 8192 bytes (8 KiB)\n"
         "02, 0x004000-0x005FFF, 8192 bytes (8 KiB)",
         "0x000000,0x001FFF,8192,00,8192\n0x002000,0x003FFF,8192,01,8192\n"
         "0x004000,0x005FFF,8192,02,8192\n"},
        {"a short last bank",
         WithFlags(32768 + 100, {0}),
         {0, 3},
         "00, 0x000001-0x007FFF, 32767 bytes\n01, 0x008000-0x008063, 100 bytes",
         "0x000001,0x007FFF,32767,00,32768\n0x008000,0x008063,100,01,32768\n"},
        {"a run that is one byte short", WithFlags(20, {15}), {0, 0}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FreeSpaceRuns runs(IndexOf(std::make_shared<MemoryFlags>(c.log)), c.choice);
        EXPECT_EQ(runs.text(0, runs.count() - 1, "\n"), c.lines);
        EXPECT_EQ(runs.csvRows(0, runs.count() - 1, "\n"), c.csv);
    }
}

TEST(FreeSpaceTest, SummaryAndCsvHead) {
    const FreeSpaceRuns runs(IndexOf(std::make_shared<MemoryFlags>(WithFlags(3 * 4096, {4096}))),
                             {2, 0});
    EXPECT_EQ(FreeSpaceText::Summary(runs.totals(), runs.choice()),
              "Runs of at least 256 bytes in 4 KiB banks: 3 runs, " + FormatByteSize(3 * 4096 - 1) +
                  ", of which " + FormatByteSize(4095) + " in used banks");
    EXPECT_EQ(runs.csvHead("C:\\logs\\a,\"b\".cdl", "\r\n"),
              "first,last,size,bank,bank_size\r\nlog,\"C:\\logs\\a,\"\"b\"\".cdl\"\r\n");
}

// Holes read as zero, whether the pass skips them or reads them.
TEST(FreeSpaceTest, HolesCountAsTheZerosTheyRead) {
    Log log = Zeros(5 * FreeBlockSize + 300);
    for (const std::int64_t at :
         {std::int64_t{10}, 2 * FreeBlockSize + 5000, 5 * FreeBlockSize + 7})
        log.at(static_cast<std::size_t>(at)) = 1;
    const std::vector<LogFile::DataRun> data = {{0, 4096},
                                                {2 * FreeBlockSize, 2 * FreeBlockSize + 8192},
                                                {5 * FreeBlockSize, 5 * FreeBlockSize + 300}};
    for (const int fromSize : FromSizes) {
        const auto holes = IndexOf(std::make_shared<MemoryFlags>(log, data), 2, fromSize);
        const auto whole = IndexOf(std::make_shared<MemoryFlags>(log), 2, fromSize);
        for (const FreeSpaceChoice choice : AllChoices()) {
            if (!holes->counts(choice))
                continue;
            EXPECT_EQ(holes->totals(choice), whole->totals(choice));
            EXPECT_EQ(RunsOf(FreeSpaceRuns(holes, choice)), PlainRuns(log, choice));
        }
    }
}

TEST(FreeSpaceTest, ProgressCanStopThePass) {
    const auto source = std::make_shared<MemoryFlags>(Zeros(4 * FreeBlockSize));
    std::int64_t told = 0;
    const auto index = FreeSpaceIndex::Build(source, [&told](std::int64_t done, std::int64_t) {
        told = done;
        return done < 2 * FreeBlockSize;
    });
    EXPECT_FALSE(index.has_value());
    EXPECT_EQ(told, 2 * FreeBlockSize);
}

// A run is read again only from the log that was counted.
TEST(FreeSpaceTest, ChangedLogIsNotReadAgain) {
    const test::TempFolder folder;
    const auto path = folder.write("log.cdl", Zeros(3 * FreeBlockSize)).string();
    const auto index = IndexOf(std::make_shared<LogFlags>(path));
    const FreeSpaceRuns runs(index, {});
    EXPECT_EQ(runs.run(0), (FreeRun{0, 4095}));
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Splits an empty bank into two runs, so that its block's count differs too.
        file.seekp(FreeBlockSize + 2048);
        file.put(1);
    }
    // The last write time may keep its value within its grain: the counts catch what it misses.
    try {
        runs.run(runs.runsBefore(1));
        runs.run(runs.count() - 1);
        ADD_FAILURE() << "a changed log was read again";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.reason(), "The log has changed since its free space was counted");
    }
}

// Whether this process holds a descriptor on the file at path; false where it cannot tell.
bool HoldsOpen(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
         !error && entry != end; entry.increment(error))
        if (std::filesystem::read_symlink(entry->path(), error) == target)
            return true;
    return false;
}

// The emulator saves a log by writing a new file and renaming it over the old one; Windows
// refuses that while any process holds the old one open, so a shown count must not.
TEST(FreeSpaceTest, ACountedLogMayBeReplaced) {
    const std::vector<std::string> ways = {"one log", "two logs", "one read of two logs"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        const test::TempFolder folder;
        const auto path = folder.write("log.cdl", Zeros(3 * FreeBlockSize));
        const auto other = folder.write("other.cdl", Zeros(FreeBlockSize));
        std::shared_ptr<const FreeSpaceIndex> index;
        if (way == "one log") {
            index = IndexOf(std::make_shared<LogFlags>(path.string()));
        } else if (way == "two logs") {
            index = IndexOf(
                std::make_shared<CombinedFlags>(std::vector<std::shared_ptr<const FlagSource>>{
                    std::make_shared<LogFlags>(path.string()),
                    std::make_shared<LogFlags>(other.string())}));
        } else {
            index = std::make_shared<const FreeSpaceIndex>(
                std::move(ScanLogs({path.string(), other.string()})->freeSpace));
        }
        EXPECT_FALSE(HoldsOpen(path));
        const FreeSpaceRuns runs(index, {});
        EXPECT_EQ(runs.run(runs.count() - 1).last, 3 * FreeBlockSize - 1);
        EXPECT_FALSE(HoldsOpen(path));

        const auto replacement = folder.write("log.new", Zeros(3 * FreeBlockSize + 1));
        std::error_code error;
        std::filesystem::rename(replacement, path, error);
        ASSERT_FALSE(error) << error.message();
        try {
            runs.run(0);
            ADD_FAILURE() << "a replaced log was read as the one counted";
        } catch (const ScanError& error) {
            EXPECT_EQ(error.path(), path.string());
            EXPECT_EQ(error.reason(), "The log has changed since its free space was counted");
        }
    }
}

} // namespace
} // namespace banksift
