// page_floor copy|touch|memory LOG...: what any report of the cached logs costs at the least, in
// this fresh process, by eight threads (or the cores allowed, when fewer), each taking 256 KiB of
// a log at a time:
//   copy    each piece copied out of the system's cache (pread), as the report's buffers are;
//   touch   each log mapped, one byte of each page read, then each thread unmapping its share of
//           every log, as the report's views are;
//   memory  as many bytes as the logs hold, read from memory this process already has, 64 bytes
//           a time: the memory's own speed, no page of a file.
// Prints the milliseconds the threads took, from their start to the last join.
#include "scan/AlignedBuffer.h"
#include "scan/UsableCores.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t Piece = std::size_t{256} << 10;

struct Log {
    int descriptor = -1;
    std::size_t size = 0;
    const unsigned char* view = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    const std::string way = argc > 2 ? argv[1] : "";
    if (way != "copy" && way != "touch" && way != "memory") {
        std::fprintf(stderr, "usage: page_floor copy|touch|memory LOG...\n");
        return 2;
    }
    std::vector<Log> logs;
    std::size_t total = 0;
    for (int i = 2; i < argc; ++i) {
        Log log;
        log.descriptor = ::open(argv[i], O_RDONLY | O_CLOEXEC);
        if (log.descriptor < 0) {
            std::perror(argv[i]);
            return 1;
        }
        log.size = static_cast<std::size_t>(::lseek(log.descriptor, 0, SEEK_END));
        total += log.size;
        logs.push_back(log);
    }
    // The memory read is made ready before the clock starts: only its reading is timed.
    std::vector<unsigned char> memory(way == "memory" ? std::min<std::size_t>(total, 1 << 30) : 0,
                                      1);
    const int threads = std::min(8, banksift::UsableCores());
    const auto start = std::chrono::steady_clock::now();
    if (way == "touch")
        for (Log& log : logs)
            log.view = static_cast<const unsigned char*>(
                ::mmap(nullptr, log.size, PROT_READ, MAP_SHARED, log.descriptor, 0));
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::atomic<std::uint64_t> sum{0};
    const std::size_t pieces = (total + Piece - 1) / Piece;
    const auto work = [&](int part) {
        // On a page: the system copies into such a buffer much faster.
        const banksift::AlignedBuffer buffer(Piece);
        std::uint64_t seen = 0;
        for (std::size_t piece; (piece = next.fetch_add(1)) < pieces;) {
            // Pieces taken in turn from each log, as the report takes them.
            const Log& log = logs[piece % logs.size()];
            const std::size_t at = piece / logs.size() * Piece;
            if (at >= log.size)
                continue;
            const std::size_t size = std::min(Piece, log.size - at);
            if (way == "copy") {
                if (::pread(log.descriptor, buffer.data(), size, static_cast<off_t>(at)) < 0)
                    std::perror("pread");
                seen += buffer.data()[0];
            } else if (way == "touch") {
                for (std::size_t page = 0; page < size; page += 4096)
                    seen += log.view[at + page];
            } else {
                const unsigned char* from = memory.data() + (piece * Piece) % memory.size();
                for (std::size_t line = 0; line + 8 <= std::min(size, memory.size()); line += 64) {
                    std::uint64_t word = 0;
                    std::memcpy(&word, from + line, sizeof word);
                    seen += word;
                }
            }
        }
        if (way == "touch") {
            ++done;
            while (done.load() < threads)
                std::this_thread::yield();
            for (const Log& log : logs) {
                const std::size_t share = (log.size / 4096 + threads) / threads * 4096;
                const std::size_t from = std::min(log.size, share * static_cast<std::size_t>(part));
                ::madvise(const_cast<unsigned char*>(log.view) + from,
                          std::min(share, log.size - from), MADV_DONTNEED);
            }
        }
        sum += seen;
    };
    std::vector<std::thread> helpers;
    for (int part = 1; part < threads; ++part)
        helpers.emplace_back(work, part);
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.1f ms, %d threads, %zu MiB (%llu)\n", took.count(), threads, total >> 20,
                static_cast<unsigned long long>(sum.load() % 10));
    return 0;
}
