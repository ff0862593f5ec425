#include "scan/CombinedLogs.h"

#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/FlagSource.h"
#include "scan/FreeSpace.h"
#include "scan/ScanError.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace banksift {
namespace {

// Bytes of a log with the flags given set at their offsets.
std::vector<unsigned char> LogWith(std::size_t length,
                                   std::initializer_list<std::pair<std::size_t, int>> flags) {
    std::vector<unsigned char> log(length, 0);
    for (const auto& [offset, flag] : flags)
        log.at(offset) = static_cast<unsigned char>(flag);
    return log;
}

std::string Verdicts(const BankMap& map) {
    std::string verdicts;
    for (std::int64_t bank = 0; bank < map.size(); ++bank)
        verdicts += map.isUsed(bank) ? '#' : '.';
    return verdicts;
}

// A bank is unused only when every log calls it unused by the bank rule; the longest log sets the
// banks, and a shorter one counts as never accessed past its end.
TEST(CombinedLogsTest, BankUnusedOnlyWhenUnusedInEveryLog) {
    constexpr std::size_t Bank = BankSize;
    const struct {
        const char* name;
        std::vector<std::vector<unsigned char>> logs;
        std::string verdicts;
        std::int64_t length;
    } cases[] = {
        {"a bank used only in the second",
         {LogWith(3 * Bank, {{0, 1}}), LogWith(3 * Bank, {{2 * Bank + 7, 1}})},
         "#.#",
         3 * Bank},
        {"the tail marker in one, byte 100 in the other",
         {LogWith(2 * Bank, {{Bank + 4091, 0x0E}}), LogWith(2 * Bank, {{Bank + 100, 4}})},
         ".#",
         2 * Bank},
        {"the tail marker in both", // the rule calls it unused in each, so it is
         {LogWith(Bank, {{4090, 0x0E}}), LogWith(Bank, {{4093, 0x0E}, {4095, 1}})},
         ".",
         Bank},
        {"a shorter log, its short last bank read as zero past its end",
         {LogWith(Bank + 10, {{Bank + 9, 1}}), LogWith(4 * Bank, {{3 * Bank, 1}})},
         ".#.#",
         4 * Bank},
        {"a shorter log of no bytes", {{}, LogWith(Bank + 1, {})}, "..", Bank + 1},
        {"one log", {LogWith(2 * Bank, {{Bank + 4088, 1}})}, ".#", 2 * Bank},
    };
    for (const auto& c : cases) {
        std::vector<BankMap> maps;
        for (const auto& log : c.logs)
            maps.push_back(test::BankByBank(log));
        const BankMap combined = CombineBanks(maps);
        EXPECT_EQ(Verdicts(combined), c.verdicts) << c.name;
        EXPECT_EQ(combined.length(), c.length) << c.name;
    }
    EXPECT_EQ(CombineBanks({}).size(), 0);
}

// A tail read through the marker stays marked where the bank is unused in every log, with the
// read bytes of all of them; where another log uses the bank, the bank is simply used.
TEST(CombinedLogsTest, TailReadsOfSeveralLogs) {
    constexpr std::size_t Bank = BankSize;
    const BankMap combined = CombineBanks(std::vector<BankMap>{
        test::BankByBank(LogWith(3 * Bank, {{4091, 0x0E}, {2 * Bank + 4090, 0x0E}})),
        test::BankByBank(LogWith(3 * Bank, {{4093, 0x0E}, {4095, 1}, {2 * Bank + 7, 1}}))});
    EXPECT_EQ(Verdicts(combined), "..#");
    EXPECT_EQ(combined.tailReads(), (std::vector<BankMap::TailRead>{{0, 4091, 4095}}));
}

// Runs of non-zero flags within a range, joined across the read's pieces, and none past the log's
// end.
TEST(CombinedLogsTest, AccessedRunsWithinRange) {
    constexpr std::size_t Chunk = ReadChunkSize;
    const test::TempFolder folder;
    const std::vector<unsigned char> bytes = LogWith(
        2 * Chunk + 16,
        {{0, 1}, {5, 1}, {6, 0x0E}, {7, 2}, {Chunk - 1, 1}, {Chunk, 1}, {2 * Chunk + 15, 1}});
    const LogFlags log(folder.write("log.cdl", bytes).string());
    const std::int64_t end = 2 * Chunk + 15;
    const struct {
        const char* name;
        ByteRun within;
        std::vector<ByteRun> runs;
    } cases[] = {
        {"the whole log", {0, end}, {{0, 0}, {5, 7}, {Chunk - 1, Chunk}, {end, end}}},
        {"a run cut by the range's ends", {6, Chunk - 1}, {{6, 7}, {Chunk - 1, Chunk - 1}}},
        {"the bytes between runs", {1, 4}, {}},
        {"one byte", {Chunk, Chunk}, {{Chunk, Chunk}}},
        {"past the log's end", {end, end + 4096}, {{end, end}}},
        {"wholly past the end", {end + 1, end + 10}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindAccessedRuns(log, c.within), c.runs) << c.name;
}

// Several logs' flags read as one: the OR of theirs, a shorter log zero past its end; a byte is
// free only when it is zero in every log.
TEST(CombinedLogsTest, FlagsOfSeveralLogs) {
    const test::TempFolder folder;
    const auto first = std::make_shared<const LogFlags>(
        folder.write("a.cdl", LogWith(BankSize, {{0, 1}, {4095, 0x0E}})).string());
    const auto second = std::make_shared<const LogFlags>(
        folder.write("b.cdl", LogWith(3 * BankSize, {{1, 2}, {2 * BankSize + 5, 4}})).string());
    const CombinedFlags flags({first, second});
    EXPECT_EQ(flags.length(), 3 * BankSize);
    std::vector<unsigned char> bytes(3 * BankSize, 0xAA);
    flags.read(0, bytes);
    EXPECT_EQ(bytes, LogWith(3 * BankSize, {{0, 1}, {1, 2}, {4095, 0x0E}, {2 * BankSize + 5, 4}}));
    std::vector<unsigned char> tail(8, 0xAA);
    flags.read(BankSize - 4, tail); // across the shorter log's end
    EXPECT_EQ(tail, LogWith(8, {{3, 0x0E}}));
    EXPECT_EQ(flags.path(), first->path() + ", " + second->path());
    EXPECT_EQ(FindAccessedRuns(flags, {0, 3 * BankSize - 1}),
              (std::vector<ByteRun>{{0, 1}, {4095, 4095}, {2 * BankSize + 5, 2 * BankSize + 5}}));
    const LogFile::DataRun data = flags.findData(BankSize);
    EXPECT_LE(data.begin, 2 * BankSize + 5);
}

// One read of several logs gives each log's banks as its own scan does, and the free space of
// their flags read as one, whatever the lengths and however many workers read them.
TEST(CombinedLogsTest, OneReadOfEveryLogMakesTheReport) {
    const test::TempFolder folder;
    std::vector<unsigned char> tails = LogWith(FreeBlockSize + 3 * BankSize, {});
    for (std::size_t at = 4090; at < 4096; ++at) // unused through the tail marker here alone
        tails.at(2 * BankSize + at) = TailStopValue;
    tails.at(FreeBlockSize + 100) = 1;
    const std::vector<std::vector<unsigned char>> logs = {
        test::RandomLog(2 * FreeBlockSize + 4099, 3),
        tails,
        test::RandomLog(FreeBlockSize / 2 + 17, 5),
        {}};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < logs.size(); ++i)
        paths.push_back(folder.write("log" + std::to_string(i) + ".cdl", logs[i]).string());
    std::vector<std::shared_ptr<const FlagSource>> sources;
    std::vector<BankMap> own;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        sources.push_back(std::make_shared<const LogFlags>(paths[i]));
        own.push_back(*ScanBanks(folder.path().string(), "log" + std::to_string(i) + ".cdl"));
    }
    const BankMap combined = CombineBanks(own);
    const auto alone =
        FreeSpaceIndex::Build(std::make_shared<const CombinedFlags>(sources), {}, 1, 0, {}, 0,
                              [&combined](std::int64_t bank) { return combined.isUsed(bank); })
            .value();
    for (const LogsReading reading : {LogsReading::Buffers, LogsReading::Views})
        for (const int workers : {1, 4})
            for (const int fromSize : {0, DefaultFreeRunSize}) {
                SCOPED_TRACE(std::to_string(workers) + " workers, from size " +
                             std::to_string(fromSize) +
                             (reading == LogsReading::Buffers ? ", buffers" : ", views"));
                const std::optional<LogsReport> report =
                    ScanLogs(paths, {}, fromSize, workers, reading);
                ASSERT_TRUE(report.has_value());
                ASSERT_EQ(report->banks.size(), logs.size());
                for (std::size_t i = 0; i < logs.size(); ++i) {
                    EXPECT_EQ(Verdicts(report->banks[i]), Verdicts(own[i])) << i;
                    EXPECT_EQ(report->banks[i].length(), own[i].length()) << i;
                    EXPECT_EQ(report->banks[i].tailReads(), own[i].tailReads()) << i;
                }
                const FreeSpaceIndex& index = report->freeSpace;
                EXPECT_EQ(index.length(), 2 * FreeBlockSize + 4099);
                for (int bank = 0; bank < static_cast<int>(FreeBankSizes.size()); ++bank)
                    for (int size = fromSize; size < static_cast<int>(FreeRunSizes.size());
                         ++size) {
                        const FreeSpaceChoice choice{size, bank};
                        EXPECT_EQ(index.totals(choice), alone.totals(choice));
                        for (std::int64_t block = 0; block < index.blocks(); ++block)
                            EXPECT_EQ(index.runsIn(block, choice), alone.runsIn(block, choice));
                    }
            }
    EXPECT_FALSE(ScanLogs(paths, [](std::int64_t, std::int64_t) { return false; }).has_value());
}

// Free bytes lie in a used bank as the combined banks say, by each log's own rule: the rule over
// the ORed flags may call a bank unused that a log used (one log's tail marker over another's
// reads), and the Banks and Free space views would then disagree.
TEST(CombinedLogsTest, FreeBytesInUsedBanksByEachLogsRule) {
    const test::TempFolder folder;
    const std::vector<std::string> paths = {
        folder.write("a.cdl", LogWith(2 * BankSize, {{4090, 0x02}, {4094, 0x05}})).string(),
        folder.write("b.cdl", LogWith(2 * BankSize, {{4090, TailStopValue}})).string()};
    std::vector<std::shared_ptr<const FlagSource>> sources;
    std::vector<BankMap> banks;
    for (const std::string& path : paths) {
        sources.push_back(OpenLogFlags(path));
        banks.push_back(*ScanBanks(folder.path().string(), path.substr(path.size() - 5)));
    }
    const auto combined = std::make_shared<const CombinedFlags>(sources);
    std::vector<unsigned char> ored(BankSize);
    combined->read(0, ored);
    ASSERT_FALSE(IsBankUsed(ored)); // the fault's condition: the OR alone calls bank 00 unused
    const BankMap verdicts = CombineBanks(banks);
    ASSERT_EQ(Verdicts(verdicts), "#.");
    // Runs of at least 256 bytes in 4 KiB banks: bytes 0 to 4089 of bank 00, all of bank 01.
    const FreeSpaceChoice choice{DefaultFreeRunSize, 0};
    const FreeSpaceTotals expected{2, 4090 + BankSize, 4090};
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        for (const LogsReading reading : {LogsReading::Buffers, LogsReading::Views})
            for (const int fromSize : {0, DefaultFreeRunSize})
                EXPECT_EQ(ScanLogs(paths, {}, fromSize, workers, reading)->freeSpace.totals(choice),
                          expected)
                    << (reading == LogsReading::Buffers ? "buffers" : "views") << ", from size "
                    << fromSize;
        const FreeSpaceIndex index =
            *FreeSpaceIndex::Build(combined, {}, workers, 0, {}, 0, [&verdicts](std::int64_t bank) {
                return verdicts.isUsed(bank);
            });
        EXPECT_EQ(index.totals(choice), expected);
    }
}

// Flags at random places, each byte set with one chance in every; the same seed gives the same.
std::vector<unsigned char> SparseLog(std::size_t length, std::size_t every, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> log(length, 0);
    for (std::size_t at = 0; at < length; at += 1 + random() % (2 * every))
        log[at] = static_cast<unsigned char>(1 + random() % 255);
    return log;
}

// The counts of every choice from run size fromSize, in all and block by block, as expected's.
void ExpectSameCounts(const FreeSpaceIndex& index, const FreeSpaceIndex& expected, int fromSize) {
    ASSERT_EQ(index.blocks(), expected.blocks());
    for (int bank = 0; bank < static_cast<int>(FreeBankSizes.size()); ++bank)
        for (int size = fromSize; size < static_cast<int>(FreeRunSizes.size()); ++size) {
            const FreeSpaceChoice choice{size, bank};
            ASSERT_EQ(index.totals(choice), expected.totals(choice))
                << "bank size " << bank << ", run size " << size;
            for (std::int64_t block = 0; block < index.blocks(); ++block) {
                ASSERT_EQ(index.runsIn(block, choice), expected.runsIn(block, choice)) << block;
                ASSERT_EQ(index.bytesIn(block, choice), expected.bytesIn(block, choice)) << block;
            }
        }
}

// Logs written to files, and their report worked out from every byte, bank by bank.
struct WrittenLogs {
    WrittenLogs(const test::TempFolder& folder,
                const std::vector<std::vector<unsigned char>>& logs) {
        std::vector<std::shared_ptr<const FlagSource>> sources;
        for (std::size_t i = 0; i < logs.size(); ++i) {
            paths.push_back(folder.write("log" + std::to_string(i) + ".cdl", logs[i]).string());
            sources.push_back(std::make_shared<const LogFlags>(paths.back()));
            own.push_back(test::BankByBank(logs[i]));
        }
        combined = CombineBanks(own);
        plain =
            FreeSpaceIndex::Build(std::make_shared<const CombinedFlags>(sources), {}, 1, 0, {}, 0,
                                  [this](std::int64_t bank) { return combined.isUsed(bank); });
    }

    std::vector<std::string> paths;
    std::vector<BankMap> own;
    BankMap combined;
    std::optional<FreeSpaceIndex> plain;
};

// What a report of several logs skips never changes it: the logs are read in a different order
// of pieces and only in part on views, so each case puts the flags that decide a count where a
// skip would miss them: in a later log only, next to a long run, at a bank's tail.
TEST(CombinedLogsTest, SkippedBytesNeverChangeTheReport) {
    constexpr std::size_t Piece = FreePieceSize;
    constexpr std::size_t Bank = BankSize;
    constexpr std::size_t Length = 2 * Piece + 4099;
    // Zero runs one byte short of 256, exactly and one over (and of 4096), at every place in a
    // 64-byte block, each between a flag of one log and a flag of another.
    std::vector<std::vector<unsigned char>> edges(3, std::vector<unsigned char>(Length, 0));
    std::size_t at = 1;
    for (const std::size_t size : {255, 256, 257, 4095, 4096, 4097})
        for (std::size_t shift = 0; shift < 64 && at + size + 70 < Length; shift += 7) {
            at += shift;
            edges[shift % 3][at] = 1;
            at += size + 1;
            edges[(shift + 1) % 3][at] = 2;
        }
    // The first logs leave long runs; the last sets one flag in each, in a block that the skip
    // does not look at first, and at either end of a block.
    std::vector<std::vector<unsigned char>> later = {SparseLog(Length, 4000, 1),
                                                     SparseLog(Length, 3000, 2),
                                                     std::vector<unsigned char>(Length, 0)};
    for (std::size_t block = 0; block * 64 < Length; block += 97)
        later[2][block * 64 + (block % 2 == 0 ? 0 : 63)] = 3;
    // Banks whose first bytes are zero in every log: the tail marker in one log and byte 100 in
    // another; the tail alone in the last log; a flag just before the tail.
    std::vector<std::vector<unsigned char>> tails(3, std::vector<unsigned char>(Length, 0));
    for (std::size_t bank = 0; bank * Bank + Bank <= Length; ++bank) {
        const std::size_t base = bank * Bank;
        switch (bank % 4) {
        case 0:
            tails[0][base + 4091] = TailStopValue;
            tails[1][base + 100] = 1;
            break;
        case 1:
            tails[2][base + 4093] = TailStopValue;
            tails[2][base + 4095] = 1;
            break;
        case 2:
            tails[2][base + 4087] = 1;
            break;
        default:
            tails[1][base + 4089] = 5;
            break;
        }
    }
    const struct {
        const char* name;
        std::vector<std::vector<unsigned char>> logs;
    } cases[] = {
        {"sparse random flags in every log",
         {SparseLog(Length, 150, 3), SparseLog(Length, 300, 4), SparseLog(Length, 600, 5),
          SparseLog(Length, 1200, 6)}},
        {"runs at the edges of the long size, bounded by different logs", edges},
        {"a flag in the last log alone, inside the others' long runs", later},
        {"tails", tails},
        {"logs one byte short of a bank, exactly, one over, and empty",
         {SparseLog(Piece + Bank - 1, 500, 7),
          SparseLog(2 * Piece, 500, 8),
          SparseLog(2 * Piece + 1, 500, 9),
          {}}},
        {"one log, and one of zeros",
         {SparseLog(Length, 400, 10), std::vector<unsigned char>(Piece)}},
    };
    const test::TempFolder folder;
    for (const auto& c : cases) {
        const WrittenLogs written(folder, c.logs);
        const std::vector<std::string>& paths = written.paths;
        const std::vector<BankMap>& own = written.own;
        const BankMap& combined = written.combined;
        const FreeSpaceIndex& plain = *written.plain;
        for (const LogsReading reading : {LogsReading::Buffers, LogsReading::Views})
            for (const int workers : {1, 3}) {
                SCOPED_TRACE(
                    std::string(c.name) + ", " + std::to_string(workers) +
                    (reading == LogsReading::Buffers ? " workers, buffers" : " workers, views"));
                const std::optional<LogsReport> report =
                    ScanLogs(paths, {}, DefaultFreeRunSize, workers, reading);
                ASSERT_TRUE(report.has_value());
                for (std::size_t i = 0; i < c.logs.size(); ++i) {
                    EXPECT_EQ(Verdicts(report->banks[i]), Verdicts(own[i])) << i;
                    EXPECT_EQ(report->banks[i].tailReads(), own[i].tailReads()) << i;
                }
                const FreeSpaceIndex& index = report->freeSpace;
                ExpectSameCounts(index, plain, DefaultFreeRunSize);
                const std::optional<CombinedReport> alone =
                    ScanCombinedLogs(paths, {}, DefaultFreeRunSize, workers);
                ASSERT_TRUE(alone.has_value());
                EXPECT_EQ(Verdicts(alone->banks), Verdicts(combined));
                EXPECT_EQ(alone->banks.tailReads(), combined.tailReads());
                ExpectSameCounts(alone->freeSpace, plain, DefaultFreeRunSize);
                // Nothing called free holds a flag in any log.
                const FreeSpaceChoice smallest{DefaultFreeRunSize, 0};
                for (std::int64_t block = 0; block < index.blocks(); ++block)
                    for (const FreeRun& run : ReadBlockRuns(index, block, smallest))
                        for (const auto& log : c.logs)
                            for (std::int64_t byte = run.first;
                                 byte <= run.last && byte < static_cast<std::int64_t>(log.size());
                                 ++byte)
                                ASSERT_EQ(log[static_cast<std::size_t>(byte)], 0) << byte;
            }
    }
}

// The combined report read only where it depends on each log is the report read from every byte,
// though the flags that decide it lie in a later log alone: a bank used only in the third log, a
// row of zero blocks cut or shortened by a later log, in its neighbour blocks or across a page,
// logs of unequal lengths, the tail marker in one log and byte 100 of its bank in another.
TEST(CombinedLogsTest, CombinedReadGivesWhatEveryByteGives) {
    constexpr std::size_t Piece = FreePieceSize;
    constexpr std::size_t Bank = BankSize;
    constexpr std::size_t Length = 2 * Piece + 3 * Bank + 100;
    // A flag at the start of every 64-byte block: every bank used, no run of 256 bytes.
    const auto dense = [](std::size_t length) {
        std::vector<unsigned char> log(length, 0);
        for (std::size_t at = 0; at < length; at += 64)
            log[at] = 1;
        return log;
    };
    const auto clear = [](std::vector<unsigned char>& log, std::size_t from, std::size_t to) {
        std::fill(log.begin() + static_cast<std::ptrdiff_t>(from),
                  log.begin() + static_cast<std::ptrdiff_t>(to), 0);
    };
    using Logs = std::vector<std::vector<unsigned char>>;
    const std::vector<unsigned char> zeros(Length, 0);
    const auto usedOnlyInTheThird = [&] {
        Logs logs = {dense(Length), zeros, zeros, zeros};
        clear(logs[0], 5 * Bank, 6 * Bank);
        clear(logs[0], 7 * Bank, 8 * Bank);
        logs[2][5 * Bank + 2000] = 1;
        return logs;
    }();
    const auto rowCutByTheFourth = [&] {
        Logs logs = {dense(Length), zeros, zeros, zeros};
        clear(logs[0], Piece + 3 * Bank + 10 * 64, Piece + 3 * Bank + 21 * 64);
        logs[3][Piece + 3 * Bank + 15 * 64 + 10] = 2; // in the row
        logs[3][Piece + 3 * Bank + 9 * 64 + 40] = 3;  // in the blocks before it and after it
        logs[0][Piece + 3 * Bank + 21 * 64] = 0;
        logs[0][Piece + 3 * Bank + 21 * 64 + 50] = 1;
        logs[3][Piece + 3 * Bank + 21 * 64 + 20] = 4;
        return logs;
    }();
    const auto rowAcrossPages = [&] {
        // 63 + 3 * 64 bytes at the end of bank 2 and 2 * 64 at the start of bank 3: a run of
        // 256 bytes and more in 8 KiB banks until the third log's flag at bank 3's first byte.
        // The same in banks 4 and 5, the third log's flag in bank 5's second block.
        Logs logs = {dense(Length), zeros, zeros, dense(Length)};
        for (const std::size_t bank : {2, 4}) {
            clear(logs[0], bank * Bank + 61 * 64, (bank + 1) * Bank + 2 * 64);
            clear(logs[3], bank * Bank, (bank + 2) * Bank);
        }
        logs[2][3 * Bank] = 5;
        logs[2][5 * Bank + 64 + 5] = 6;
        return logs;
    }();
    const auto unequalLengths = [&] {
        const std::size_t end = Piece + 5000;
        Logs logs = {dense(end),
                     std::vector<unsigned char>(Length, 0),
                     std::vector<unsigned char>(end + Bank + 1, 0),
                     {}};
        const std::vector<unsigned char> rest = dense(Length);
        std::copy(rest.begin() + static_cast<std::ptrdiff_t>(end + 3 * Bank), rest.end(),
                  logs[1].begin() + static_cast<std::ptrdiff_t>(end + 3 * Bank));
        logs[2][end + 100] = 6;
        logs[2][end + Bank] = 7; // the third log's last bank, one byte long
        return logs;
    }();
    const auto tails = [&] {
        Logs logs = {dense(Length), zeros, zeros, zeros};
        for (std::size_t bank = 9; bank <= 12; ++bank)
            clear(logs[0], bank * Bank, (bank + 1) * Bank);
        logs[0][9 * Bank + 4091] = TailStopValue; // the marker in one log,
        logs[1][9 * Bank + 100] = 1;              // byte 100 of its bank in another
        logs[0][10 * Bank + 100] = 1;             // and the other way round
        logs[1][10 * Bank + 4090] = TailStopValue;
        logs[0][11 * Bank + 4091] = TailStopValue; // unused in each, read in their tails
        logs[1][11 * Bank + 4093] = TailStopValue;
        logs[1][11 * Bank + 4095] = 1;
        logs[2][12 * Bank + 4089] = 5; // before the marker's place: used
        return logs;
    }();
    const struct {
        const char* name;
        const Logs& logs;
        std::int64_t bank; // one that a later log decides
        bool used;
        std::int64_t runs; // of 256 bytes and more in 4 KiB banks
        std::int64_t runsIn8KiBBanks;
    } cases[] = {
        {"a bank used only in the third log", usedOnlyInTheThird, 5, true, 3, 3},
        {"a row of zero blocks cut by the fourth log", rowCutByTheFourth,
         static_cast<std::int64_t>((Piece + 3 * Bank) / Bank), true, 2, 2},
        {"rows across two pages shortened in the second", rowAcrossPages, 3, true, 0, 1},
        {"logs of unequal lengths", unequalLengths,
         static_cast<std::int64_t>((Piece + 5000 + Bank) / Bank), true, 5, 4},
        {"the tail marker in one log, byte 100 in another", tails, 9, true, 4, 4},
    };
    const test::TempFolder folder;
    for (const auto& c : cases) {
        const WrittenLogs written(folder, c.logs);
        const BankMap& banks = written.combined;
        const FreeSpaceIndex& plain = *written.plain;
        // What the case is about: without the later log, the verdict or the runs differ.
        EXPECT_EQ(banks.isUsed(c.bank), c.used) << c.name;
        EXPECT_EQ(plain.totals({DefaultFreeRunSize, 0}).runs, c.runs) << c.name;
        EXPECT_EQ(plain.totals({DefaultFreeRunSize, 1}).runs, c.runsIn8KiBBanks) << c.name;
        for (const int fromSize : {0, DefaultFreeRunSize, 4})
            for (const int workers : {1, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", from size " + std::to_string(fromSize) +
                             ", " + std::to_string(workers) + " workers");
                const std::optional<CombinedReport> report =
                    ScanCombinedLogs(written.paths, {}, fromSize, workers);
                ASSERT_TRUE(report.has_value());
                EXPECT_EQ(Verdicts(report->banks), Verdicts(banks));
                EXPECT_EQ(report->banks.length(), banks.length());
                EXPECT_EQ(report->banks.tailReads(), banks.tailReads());
                ExpectSameCounts(report->freeSpace, plain, fromSize);
            }
    }
    EXPECT_FALSE(
        ScanCombinedLogs({folder.write("a.cdl", zeros).string()}, [](std::int64_t, std::int64_t) {
            return false;
        }).has_value());
}

// A log that becomes shorter while the report reads it fails the report, by its name, whether
// the read past its new end is a page away or within the last page that a view holds.
TEST(CombinedLogsTest, ALogShrinkingWhileReadFailsTheReport) {
    const test::TempFolder folder;
    const std::size_t length = 3 * FreeBlockSize + 100;
    const std::size_t block = FreeBlockSize;
    for (const std::size_t shrunk : {block + 100, length - 50})
        for (const LogsReading reading : {LogsReading::Buffers, LogsReading::Views}) {
            SCOPED_TRACE(std::to_string(shrunk) +
                         (reading == LogsReading::Buffers ? " bytes, buffers" : " bytes, views"));
            const std::string first = folder.write("a.cdl", SparseLog(length, 300, 1)).string();
            const std::string second = folder.write("b.cdl", SparseLog(length, 300, 2)).string();
            const ScanProgress shrink = [&](std::int64_t, std::int64_t) {
                std::filesystem::resize_file(second, shrunk);
                return true;
            };
            try {
                ScanLogs({first, second}, shrink, DefaultFreeRunSize, 1, reading);
                ADD_FAILURE() << "no error";
            } catch (const ScanError& error) {
                EXPECT_EQ(error.path(), second);
            }
        }
    // The combined read, which reads the second log where the first leaves long runs: there are
    // such runs past its new end.
    const std::string first = folder.write("a.cdl", SparseLog(length, 300, 1)).string();
    const std::string second = folder.write("b.cdl", SparseLog(length, 300, 2)).string();
    const ScanProgress shrink = [&](std::int64_t, std::int64_t) {
        std::filesystem::resize_file(second, block + 100);
        return true;
    };
    try {
        ScanCombinedLogs({first, second}, shrink, DefaultFreeRunSize, 1);
        ADD_FAILURE() << "no error";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.path(), second);
    }
}

} // namespace
} // namespace banksift
