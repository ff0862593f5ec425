#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/AlignedBuffer.h"
#include "scan/LogFile.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

namespace banksift {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t Stretches = 32;

// A flag that threads wait for; a wait gives up after a long while, so a fault fails the test
// rather than hanging it.
class Gate {
public:
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, 30s, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The stretches read and the threads that read them.
class ReadLog {
public:
    void note(std::int64_t offset) {
        const std::lock_guard lock(mutex_);
        stretches_.insert(offset / StretchSize);
        readers_.insert(std::this_thread::get_id());
    }

    std::size_t stretches() {
        const std::lock_guard lock(mutex_);
        return stretches_.size();
    }

    std::set<std::thread::id> readers() {
        const std::lock_guard lock(mutex_);
        return readers_;
    }

private:
    std::mutex mutex_;
    std::set<std::int64_t> stretches_;
    std::set<std::thread::id> readers_;
};

// The worker threads a scan starts: the first one's id, and a gate that opens when its work ends.
class Helpers {
public:
    std::thread start(std::function<void()> work) {
        const bool first = started_++ == 0;
        return std::thread([this, first, work = std::move(work)] {
            if (first) {
                const std::lock_guard lock(mutex_);
                firstId_ = std::this_thread::get_id();
            }
            work();
            if (first)
                firstDone.open();
        });
    }

    bool isFirst() {
        const std::lock_guard lock(mutex_);
        return std::this_thread::get_id() == firstId_;
    }

    int started() const { return started_; }

    Gate firstDone;

private:
    int started_ = 0; // the scan starts its workers from one thread
    std::mutex mutex_;
    std::thread::id firstId_;
};

ScanError FailureNamed(const LogFile& file, const char* reason) {
    return {ScanError::Operation::Read, file.path(), reason};
}

class ScanSeamsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::TempFolder;
        log = new std::vector<unsigned char>(
            test::RandomLog(static_cast<std::size_t>(Stretches * StretchSize), 12));
        path = new std::string(folder->write("log.cdl", *log).string());
    }
    static void TearDownTestSuite() {
        delete path;
        delete log;
        delete folder;
    }

    static test::TempFolder* folder;
    static std::vector<unsigned char>* log;
    static std::string* path;
};

test::TempFolder* ScanSeamsTest::folder = nullptr;
std::vector<unsigned char>* ScanSeamsTest::log = nullptr;
std::string* ScanSeamsTest::path = nullptr;

// The calling thread fails first by stretch order, a worker first in time: the worker's error wins.
TEST_F(ScanSeamsTest, FirstFailureInTimeWins) {
    const LogFile file(*path);
    Helpers helpers;
    ScanSeams seams;
    seams.workers = 2;
    seams.startWorker = [&](std::function<void()> work) { return helpers.start(std::move(work)); };
    seams.read = [&](const LogFile& log, std::int64_t, std::span<unsigned char>) {
        if (helpers.isFirst())
            throw FailureNamed(log, "first");
        helpers.firstDone.wait();
        throw FailureNamed(log, "second");
    };
    try {
        ScanLog(file, {}, seams);
        ADD_FAILURE() << "failing reads gave a map";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.reason(), "first");
    }
}

// Once a worker has failed, the others finish the stretch they hold and take no other.
TEST_F(ScanSeamsTest, FailureStopsTheOtherWorkers) {
    const LogFile file(*path);
    Helpers helpers;
    ReadLog reads;
    ScanSeams seams;
    seams.workers = 4;
    seams.startWorker = [&](std::function<void()> work) { return helpers.start(std::move(work)); };
    seams.read = [&](const LogFile& log, std::int64_t offset, std::span<unsigned char> buffer) {
        reads.note(offset);
        if (helpers.isFirst())
            throw FailureNamed(log, "failed");
        helpers.firstDone.wait();
        log.read(offset, buffer);
    };
    EXPECT_THROW(ScanLog(file, {}, seams), ScanError);
    EXPECT_LE(reads.stretches(), 4u) << "of " << Stretches;
}

// No progress comes after the call that stopped the scan, though the other workers go on to
// finish their stretches after it.
TEST_F(ScanSeamsTest, NoProgressAfterAStop) {
    const LogFile file(*path);
    Gate stopped;
    ScanSeams seams;
    seams.workers = 4;
    seams.read = [&](const LogFile& log, std::int64_t offset, std::span<unsigned char> buffer) {
        if (offset >= StretchSize)
            stopped.wait();
        log.read(offset, buffer);
    };
    int calls = 0;
    const auto map = ScanLog(
        file,
        [&](std::int64_t, std::int64_t) {
            ++calls;
            stopped.open();
            return false;
        },
        seams);
    EXPECT_FALSE(map.has_value());
    EXPECT_EQ(calls, 1);
}

// A worker that cannot start, or cannot get its buffer, leaves its stretches to the others.
struct RefusalCase {
    const char* name;
    int threadsStarted; // then the system refuses threads
    bool refuseHelpersBuffers;
    // The calling thread's first two asks (a piece, a bank); it asks again once the others are
    // gone.
    bool refuseCallersBuffer;
    bool callerReads;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusalTest : public ScanSeamsTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ScansWithTheWorkersItGets) {
    const RefusalCase& refusal = GetParam();
    const LogFile file(*path);
    const std::thread::id caller = std::this_thread::get_id();
    Helpers helpers;
    ReadLog reads;
    std::mutex mutex;
    int callerTries = 0;
    ScanSeams seams;
    seams.workers = 4;
    seams.startWorker = [&](std::function<void()> work) {
        if (helpers.started() == refusal.threadsStarted)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return helpers.start(std::move(work));
    };
    seams.getBuffer = [&](std::size_t size) {
        const bool onCaller = std::this_thread::get_id() == caller;
        const std::lock_guard lock(mutex);
        if (onCaller ? refusal.refuseCallersBuffer && callerTries++ < 2
                     : refusal.refuseHelpersBuffers)
            throw std::bad_alloc();
        return std::make_unique<AlignedBuffer>(size);
    };
    // Where the calling thread should read, the helpers read only after it did, so that a helper
    // that starts first cannot take every stretch.
    Gate callerRead;
    seams.read = [&](const LogFile& log, std::int64_t offset, std::span<unsigned char> buffer) {
        reads.note(offset);
        if (std::this_thread::get_id() == caller)
            callerRead.open();
        else if (refusal.callerReads) {
            callerRead.wait();
            callerRead.open(); // a caller that never reads costs one wait, not one a read
        }
        log.read(offset, buffer);
    };
    const std::optional<BankMap> map = ScanLog(file, {}, seams);
    ASSERT_TRUE(map.has_value());
    EXPECT_TRUE(*map == test::BankByBank(*log));
    EXPECT_EQ(reads.readers().count(caller), refusal.callerReads ? 1u : 0u);
    EXPECT_LE(reads.readers().size(), static_cast<std::size_t>(refusal.threadsStarted) + 1);
}

const RefusalCase Refusals[] = {
    {"NoThreadAtAll", 0, false, false, true},
    {"OneThreadOfThree", 1, false, false, true},
    {"NoHelperBuffer", 3, true, false, true},
    {"NoBufferForTheCallerAtFirst", 3, false, true, false},
    {"NoBufferForAnyoneAtFirst", 3, true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Only when the calling thread alone cannot get a buffer does the scan fail for memory.
TEST_F(ScanSeamsTest, FailsForMemoryWhenNoWorkerGetsABuffer) {
    const LogFile file(*path);
    ScanSeams seams;
    seams.workers = 4;
    seams.getBuffer = [](std::size_t) -> std::unique_ptr<AlignedBuffer> { throw std::bad_alloc(); };
    EXPECT_THROW(ScanLog(file, {}, seams), std::bad_alloc);
}

} // namespace
} // namespace banksift
