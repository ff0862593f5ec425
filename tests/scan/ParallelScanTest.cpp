#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"
#include "scan/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <span>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace banksift {
namespace {

using test::BankByBank;
using test::RandomLog;
using test::TempFolder;
using test::ZeroLog;

constexpr auto Stretch = static_cast<std::int64_t>(ReadChunkSize);

// The log at path scanned as banksift-cli scans it: a cached log on a view left to the exit.
std::optional<BankMap> ScanOnView(const std::filesystem::path& path,
                                  const ScanProgress& progress = {}) {
    const LogFile file(path.string());
    ScanSeams seams;
    seams.viewLeftToExit = true;
    return ScanLog(file, progress, seams);
}

TEST(ParallelScanTest, AgreesWithTheRuleOnEveryBank) {
    // The smallest log the workers share, and one byte short of, exactly, one byte over a stretch.
    const std::int64_t lengths[] = {ParallelScanAbove + 1, ParallelScanAbove + Stretch - 1,
                                    ParallelScanAbove + Stretch, ParallelScanAbove + Stretch + 1};
    if (UsableCores() > 1) {
        ASSERT_GT(ScanWorkerCount(lengths[0]), 1);
    }
    const TempFolder folder;
    for (const std::int64_t length : lengths) {
        const auto log =
            RandomLog(static_cast<std::size_t>(length), static_cast<std::uint32_t>(length));
        folder.write("random.cdl", log);
        const BankMap expected = BankByBank(log);
        ASSERT_GT(expected.countUsed(), expected.size() / 5);
        ASSERT_GT(expected.countUnused(), expected.size() / 5);
        const std::optional<BankMap> scanned = ScanBanks(folder.str(), "random.cdl");
        ASSERT_TRUE(scanned.has_value());
        EXPECT_TRUE(*scanned == expected) << length << " bytes: " << scanned->countUsed()
                                          << " used, " << expected.countUsed() << " expected";
        const std::optional<BankMap> viewed = ScanOnView(folder.path() / "random.cdl");
        ASSERT_TRUE(viewed.has_value());
        EXPECT_TRUE(*viewed == expected) << length << " bytes on a view";
    }
}

TEST(ParallelScanTest, FindsTheLastBankAsTheOnlyUsedOne) {
    const struct {
        std::int64_t length;
        const char* label;
    } cases[] = {{2 * ParallelScanAbove, "3FFF"}, {2 * ParallelScanAbove + 1, "4000"}};
    static_assert(2 * ParallelScanAbove == std::int64_t{0x4000} * BankSize, "the labels above");
    const TempFolder folder;
    for (const auto& [length, label] : cases) {
        auto log = ZeroLog(static_cast<std::size_t>(length));
        log.back() = 0x01;
        folder.write("last.cdl", log);
        const Report report = GetUnusedBanks(folder.str(), "last.cdl");
        EXPECT_TRUE(report.text.ends_with(std::string("\r\nUsed banks:\r\n") + label + "\r\n"))
            << length << " bytes";
        const std::optional<BankMap> map = ScanBanks(folder.str(), "last.cdl");
        ASSERT_TRUE(map.has_value());
        EXPECT_EQ(map->countUsed(), 1);
        EXPECT_TRUE(map->isUsed(map->size() - 1));
    }
}

TEST(ParallelScanTest, ProgressComesOneCallAtATimeAndRises) {
    const TempFolder folder;
    const std::int64_t length = ParallelScanAbove + 3 * Stretch + 5;
    folder.write("long.cdl", ZeroLog(static_cast<std::size_t>(length)));
    std::atomic<bool> inCall{false};
    std::vector<std::int64_t> seen; // written inside the calls alone, which never overlap
    const auto map =
        ScanBanks(folder.str(), "long.cdl", [&](std::int64_t done, std::int64_t total) {
            EXPECT_FALSE(inCall.exchange(true)) << "two calls at once";
            EXPECT_EQ(total, length);
            seen.push_back(done);
            std::this_thread::yield(); // lets another worker try to overlap this call
            inCall = false;
            return true;
        });
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->countUsed(), 0);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>((length + Stretch - 1) / Stretch));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), std::less_equal<>())) << "not rising";
    EXPECT_EQ(seen.back(), length);
}

#ifdef __linux__
std::size_t EntriesOf(const char* folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator{}));
}

// A sanitizer's runtime starts a thread of its own along with the process's second one, so one is
// started and joined before the count the scan is held to.
std::size_t ThreadCountBefore() {
    std::thread([] {}).join();
    return EntriesOf("/proc/self/task");
}

// A joined thread can linger in the task list for a moment after its join returns, longer on a
// busy machine; only a thread that is still there after half a minute counts. One that lingered
// in the count before may be gone by then: the count may end below the one expected.
std::size_t SettledThreadCount(std::size_t expected) {
    for (int attempt = 0; attempt < 6000 && EntriesOf("/proc/self/task") > expected; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return EntriesOf("/proc/self/task");
}

std::int64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}
#endif

// Read or on a view, where a read past the new end faults.
TEST(ParallelScanTest, ShrinkingPastTheFirstStretchFailsAndLeavesNothingBehind) {
    for (const bool onView : {false, true}) {
        SCOPED_TRACE(onView ? "on a view" : "read");
        const TempFolder folder;
        const auto path =
            folder.write("shrinking.cdl", ZeroLog(static_cast<std::size_t>(2 * ParallelScanAbove)));
#ifdef __linux__
        const std::size_t descriptors = EntriesOf("/proc/self/fd");
        const std::size_t threads = ThreadCountBefore();
#endif
        std::optional<BankMap> map;
        const ScanProgress shrink = [&](std::int64_t, std::int64_t) {
            std::filesystem::resize_file(path, Stretch + 100);
            return true;
        };
        try {
            map = onView ? ScanOnView(path, shrink)
                         : ScanBanks(folder.str(), "shrinking.cdl", shrink);
            ADD_FAILURE() << "a shrunken file gave a map";
        } catch (const ScanError& error) {
            EXPECT_EQ(error.operation(), ScanError::Operation::Read);
            EXPECT_STREQ(error.what(), ("Cannot read " + path.string() +
                                        ": The file became shorter while it was read")
                                           .c_str());
        }
        EXPECT_FALSE(map.has_value());
#ifdef __linux__
        EXPECT_EQ(EntriesOf("/proc/self/fd"), descriptors);
        EXPECT_LE(SettledThreadCount(threads), threads);
#endif
    }
}

// Bytes that went from the log's last page, which a view reads as zeros without a fault: the
// scan tells that it shrank all the same.
TEST(ParallelScanTest, ShrinkingWithinTheLastPageFails) {
    const TempFolder folder;
    const std::int64_t length = 2 * ParallelScanAbove + 100;
    for (const bool onView : {false, true}) {
        SCOPED_TRACE(onView ? "on a view" : "read");
        const auto path =
            folder.write("shrinking.cdl", RandomLog(static_cast<std::size_t>(length), 4));
        const ScanProgress shrink = [&](std::int64_t, std::int64_t) {
            std::filesystem::resize_file(path, length - 50);
            return true;
        };
        EXPECT_THROW(onView ? ScanOnView(path, shrink)
                            : ScanBanks(folder.str(), "shrinking.cdl", shrink),
                     ScanError);
    }
}

TEST(ParallelScanTest, StopFromProgressEndsEveryWorker) {
    const TempFolder folder;
    const std::int64_t length = 4 * ParallelScanAbove;
    folder.write("long.cdl", ZeroLog(static_cast<std::size_t>(length)));
#ifdef __linux__
    const std::size_t threads = ThreadCountBefore();
    const std::int64_t readBefore = BytesReadSoFar();
#endif
    int calls = 0;
    const auto map = ScanBanks(folder.str(), "long.cdl", [&](std::int64_t, std::int64_t) {
        ++calls;
        return false;
    });
    EXPECT_FALSE(map.has_value());
    EXPECT_EQ(calls, 1);
#ifdef __linux__
    // Each worker finishes the stretch it holds and takes no other; besides, the two cache probes
    // and a little for /proc itself.
    EXPECT_LE(BytesReadSoFar() - readBefore,
              ScanWorkerCount(length) * Stretch + 2 * CacheProbeSize + 4096);
    EXPECT_LE(SettledThreadCount(threads), threads);
#endif
}

#ifdef __linux__
// Drops the file's pages from the system's cache, as if the log had not been read since boot.
bool Evict(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool evicted =
        ::fsync(descriptor) == 0 && ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(descriptor);
    return evicted;
}

TEST(ParallelScanTest, LogOffTheCacheIsReadAsOneStream) {
    const TempFolder folder;
    const std::vector<unsigned char> log =
        RandomLog(static_cast<std::size_t>(2 * ParallelScanAbove), 7);
    // The file system's keeping is asked of a twin: a probe of the log itself starts the system's
    // read-ahead of it, which may bring its start into the cache before the scan looks.
    const auto twin = folder.write("twin.cdl", log);
    ASSERT_TRUE(Evict(twin));
    {
        const LogFile file(twin.string());
        std::vector<unsigned char> scratch(static_cast<std::size_t>(CacheProbeSize));
        if (file.isCached(0, scratch))
            GTEST_SKIP() << "this file system keeps the log in memory";
    }
    const auto path = folder.write("cold.cdl", log);
    ASSERT_TRUE(Evict(path));
    const std::thread::id caller = std::this_thread::get_id();
    bool onCaller = true;
    const auto map = ScanBanks(folder.str(), "cold.cdl", [&](std::int64_t, std::int64_t) {
        onCaller = onCaller && std::this_thread::get_id() == caller;
        return true;
    });
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(*map, BankByBank(log));
    EXPECT_TRUE(onCaller) << "a log that comes from the disk was read by several workers";
}
#endif

} // namespace
} // namespace banksift
