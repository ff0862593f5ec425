#include "AddressSpace.h"
#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/ScanWorkers.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace banksift {
namespace {

enum ChildEnd { Scanned = 0, WrongMap = 1, OutOfMemory = 2, OtherError = 3 };

// Scans the log in a child whose address space may grow by room bytes at most; its exit code
// tells how the scan ended.
int ScanInChild(const std::string& folder, const BankMap& expected, std::int64_t room) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::int64_t size = test::AddressSpace();
        const auto limit = static_cast<rlim_t>(size + room);
        const rlimit bound{limit, limit};
        int end = OtherError;
        if (size > 0 && ::setrlimit(RLIMIT_AS, &bound) == 0) {
            try {
                const std::optional<BankMap> map = ScanBanks(folder, "log.cdl");
                end = map && *map == expected ? Scanned : WrongMap;
            } catch (const std::bad_alloc&) {
                end = OutOfMemory;
            } catch (...) {
                end = OtherError;
            }
        }
        ::_exit(end);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Under an address-space limit the scan starts the workers it can and gives each a buffer where
// it can; it fails for memory only when the calling thread cannot get a buffer of its own.
TEST(MemoryLimitTest, ScansALargeLogWithWhatMemoryThereIs) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
    const test::TempFolder folder;
    const auto log = test::RandomLog(std::size_t{64} << 20, 64);
    folder.write("log.cdl", log);
    const BankMap expected = test::BankByBank(log);
    ASSERT_GT(ScanWorkerCount(static_cast<std::int64_t>(log.size())), 0);
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    // Room for no buffer of a piece: whether a bank's buffer still fits depends on what the heap
    // has left over, which differs with the cores, so memory may run short; never a wrong map.
    const int tight = ScanInChild(folder.str(), expected, MiB / 8);
    EXPECT_TRUE(tight == Scanned || tight == OutOfMemory) << "128 KiB of room: " << tight;
    // Room for no thread's stack, for one or two stacks, for plenty.
    for (const std::int64_t room :
         {4 * MiB, 8 * MiB, 9 * MiB, 16 * MiB + MiB / 4, 17 * MiB, 30 * MiB, 500 * MiB})
        EXPECT_EQ(ScanInChild(folder.str(), expected, room), Scanned)
            << room / 1024 << " KiB of room";
}

} // namespace
} // namespace banksift
