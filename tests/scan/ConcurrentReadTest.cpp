/*
 * Writes a patterned log to a temporary folder, then has four threads read interleaved stretches
 * of it through one shared LogFile, counting bytes that differ from the pattern at their offset.
 */
#include "TempFolder.h"
#include "scan/LogFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace banksift {
namespace {

// Every byte tells its own offset apart from those of nearby stretches and banks.
unsigned char PatternAt(std::size_t offset) {
    // Offsets 0, 0x1000 and 0x100000 give 0, 1 and 1, so a read landing one bank or one stretch
    // off shows up.
    return static_cast<unsigned char>(offset ^ (offset >> 12) ^ (offset >> 20));
}

// Positioned reads through one open log from several threads at once each get their own bytes.
TEST(ConcurrentReadTest, ThreadsSharingOneLogReadTheirOwnStretches) {
    constexpr std::size_t Stretch = 1 << 20;
    constexpr std::size_t Length = 12 * Stretch + 123;
    constexpr std::size_t Threads = 4;
    std::vector<unsigned char> log(Length);
    for (std::size_t offset = 0; offset < Length; ++offset)
        log[offset] = PatternAt(offset);
    const test::TempFolder folder;
    const LogFile file(folder.write("pattern.cdl", log).string());

    // Each thread adds only to its own element, and the sums are read after the joins, so no lock
    // is needed.
    std::array<std::size_t, Threads> mismatches{};
    std::atomic<bool> go = false;
    std::vector<std::thread> readers;
    for (std::size_t thread = 0; thread < Threads; ++thread) {
        // The index is captured by value because the loop changes it while readers run.
        readers.emplace_back([&, thread] {
            std::vector<unsigned char> buffer(Stretch);
            // Holds early threads back so that the reads overlap.
            while (!go)
                std::this_thread::yield();
            for (int round = 0; round < 4; ++round) {
                for (std::size_t start = thread * Stretch; start < Length;
                     start += Threads * Stretch) {
                    // Thread 0 also gets the thirteenth stretch, cut to 123 bytes.
                    const std::size_t size = std::min(Stretch, Length - start);
                    file.read(static_cast<std::int64_t>(start), std::span(buffer.data(), size));
                    for (std::size_t i = 0; i < size; ++i)
                        mismatches[thread] += buffer[i] != PatternAt(start + i) ? 1 : 0;
                }
            }
        });
    }
    go = true;
    for (std::thread& reader : readers)
        reader.join();
    for (std::size_t thread = 0; thread < Threads; ++thread)
        EXPECT_EQ(mismatches[thread], 0u) << "thread " << thread;
}

} // namespace
} // namespace banksift
