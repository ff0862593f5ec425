#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/LogFile.h"
#include "scan/ScanWorkers.h"
#include "scan/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#elif defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace banksift {
namespace {

using test::BankByBank;
using test::RandomLog;

// The threads that read, and the bytes they asked for.
struct Reads {
    std::mutex mutex;
    std::set<std::thread::id> readers;
    std::int64_t bytes = 0;
};

ScanSeams CountingReads(Reads& reads, int workers) {
    ScanSeams seams;
    seams.workers = workers;
    seams.read = [&reads](const LogFile& file, std::int64_t offset,
                          std::span<unsigned char> buffer) {
        {
            const std::lock_guard lock(reads.mutex);
            reads.readers.insert(std::this_thread::get_id());
            reads.bytes += static_cast<std::int64_t>(buffer.size());
        }
        file.read(offset, buffer);
    };
    return seams;
}

// The single-threaded path and the parallel one agree with the rule bank by bank, at lengths
// around a piece and a stretch.
TEST(ScanPathsTest, EveryPathAgreesWithTheRule) {
    constexpr auto Piece = static_cast<std::int64_t>(PieceSize);
    const std::int64_t lengths[] = {1,
                                    BankSize - 1,
                                    Piece - 1,
                                    Piece + 1,
                                    3 * StretchSize + Piece,
                                    3 * StretchSize + 4 * BankSize + 7};
    const test::TempFolder folder;
    for (const std::int64_t length : lengths) {
        const auto log =
            RandomLog(static_cast<std::size_t>(length), static_cast<std::uint32_t>(length));
        const LogFile file(folder.write("random.cdl", log).string());
        for (const int workers : {1, 4}) {
            Reads reads;
            const auto map = ScanLog(file, {}, CountingReads(reads, workers));
            ASSERT_TRUE(map.has_value());
            EXPECT_TRUE(*map == BankByBank(log)) << length << " bytes, " << workers << " workers";
            EXPECT_EQ(reads.bytes, length) << "each byte is read once";
        }
    }
}

// A sparse log: data in its first, a middle and its last bank, holes between.
class HoleScanTest : public testing::Test {
protected:
    static constexpr std::int64_t Length = 40 * StretchSize + 3 * BankSize + 100;
    static constexpr std::int64_t Middle = 17 * StretchSize + 5 * BankSize;

    void SetUp() override {
        image.assign(static_cast<std::size_t>(Length), 0);
        path = folder.path() / "sparse.cdl";
        std::ofstream out(path, std::ios::binary);
        const auto put = [&](std::int64_t offset, unsigned char value) {
            image[static_cast<std::size_t>(offset)] = value;
            out.seekp(offset);
            out.put(static_cast<char>(value));
        };
        put(BankSize - 1, 0x01);
        put(Middle + 1, 0x02);
        put(Middle + BankSize, 0x20);
        put(Middle + 3 * BankSize + 4091, TailStopValue); // data, and still an unused bank
        put(Length - 1, 0x80);
        out.close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(Length));
    }

    test::TempFolder folder;
    std::filesystem::path path;
    std::vector<unsigned char> image;

    // The system tells these runs of data, whose ends fall inside banks: the hole before the middle
    // run ends one byte into a bank, the run ends one byte into the next; the last run is the
    // file's last byte.
    static void TellRuns(ScanSeams& seams) {
        seams.findData = [](const LogFile& log, std::int64_t from) {
            using Run = LogFile::DataRun;
            const Run runs[] = {{0, BankSize},
                                {Middle + 1, Middle + BankSize + 1},
                                {Middle + 3 * BankSize + 4091, Middle + 3 * BankSize + 4092},
                                {Length - 1, Length}};
            for (const Run& run : runs)
                if (run.end > from)
                    return Run{std::max(run.begin, from), run.end};
            return Run{log.length(), log.length()};
        };
    }
};

TEST_F(HoleScanTest, BanksInHolesAreUnusedWithoutARead) {
    const LogFile file(path.string());
    const LogFile::DataRun first = file.findData(0);
    if (first.begin == 0 && first.end == Length)
        GTEST_SKIP() << "this file system does not tell holes";
    for (const int workers : {1, 4}) {
        Reads reads;
        const auto map = ScanLog(file, {}, CountingReads(reads, workers));
        ASSERT_TRUE(map.has_value());
        EXPECT_TRUE(*map == BankByBank(image)) << workers << " workers";
        EXPECT_EQ(map->countUsed(), 4);
        EXPECT_LT(reads.bytes, 64 * BankSize) << workers << " workers";
    }
}

// A bank with any of its bytes in data is read whole, whatever the file system's own block size.
TEST_F(HoleScanTest, BankPartlyInAHoleIsRead) {
    const LogFile file(path.string());
    for (const int workers : {1, 4}) {
        Reads reads;
        ScanSeams seams = CountingReads(reads, workers);
        TellRuns(seams);
        const auto map = ScanLog(file, {}, seams);
        ASSERT_TRUE(map.has_value());
        EXPECT_TRUE(*map == BankByBank(image)) << workers << " workers";
        EXPECT_EQ(reads.bytes, 4 * BankSize + 100) << workers << " workers";
    }
}

// Progress counts each stretch of a sparse log once, whether it was read or skipped with its
// hole: it rises call by call and reaches the log's length with the last call, never before.
TEST_F(HoleScanTest, ProgressCountsEachStretchOnce) {
    const LogFile file(path.string());
    for (const int workers : {1, 4}) {
        ScanSeams seams;
        seams.workers = workers;
        TellRuns(seams);
        std::vector<std::int64_t> seen; // the calls of progress never overlap
        const auto map = ScanLog(
            file,
            [&seen](std::int64_t done, std::int64_t total) {
                EXPECT_EQ(total, Length);
                seen.push_back(done);
                return true;
            },
            seams);
        ASSERT_TRUE(map.has_value());
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), std::less_equal<>()))
            << workers << " workers: not rising";
        EXPECT_EQ(seen.back(), Length) << workers << " workers";
    }
}

#ifdef __linux__
// The calling thread's affinity is what a fresh process started under taskset has.
TEST(ScanPathsTest, OneCoreScansWithOneWorker) {
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);

    const test::TempFolder folder;
    const std::int64_t length = 2 * ParallelScanAbove;
    const auto log = RandomLog(static_cast<std::size_t>(length), 3);
    const LogFile file(folder.write("random.cdl", log).string());
    const int counted = ScanWorkerCount(length);
    std::atomic<int> started{0};
    ScanSeams seams;
    seams.startWorker = [&started](std::function<void()> work) {
        ++started;
        return std::thread(std::move(work));
    };
    const auto map = ScanLog(file, {}, seams);
    ::sched_setaffinity(0, sizeof before, &before);

    EXPECT_EQ(counted, 1);
    EXPECT_EQ(started, 0);
    ASSERT_TRUE(map.has_value());
    EXPECT_TRUE(*map == BankByBank(log));
    if (CPU_COUNT(&before) > 1) {
        EXPECT_GT(ScanWorkerCount(length), 1) << "with the affinity back";
    }
}
#endif

#ifdef _WIN32
// The process's affinity mask is what a process started with "start /affinity 1" has.
TEST(ScanPathsTest, OneCoreScansWithOneWorker) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system));
    const DWORD_PTR lowest = process & (~process + 1);
    if (!::SetProcessAffinityMask(::GetCurrentProcess(), lowest))
        GTEST_SKIP() << "the system keeps the affinity as it is";
    const int cores = UsableCores();
    const int workers = ScanWorkerCount(2 * ParallelScanAbove);
    ::SetProcessAffinityMask(::GetCurrentProcess(), process);
    EXPECT_EQ(cores, 1);
    EXPECT_EQ(workers, 1);
}
#endif

} // namespace
} // namespace banksift
