// scan_once WAY LOG: one scan or one plain read of LOG in this fresh process.
// Prints the seconds it took (from before the open to the result), a byte count (the report's
// length for "scan", the bytes read for "read") and this process's peak resident memory in KiB.
#include "scan/BankScan.h"
#include "scan/ScanError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::size_t BufferSize = std::size_t{1} << 20;
constexpr std::size_t PageSize = 4096;

struct FreeDeleter {
    void operator()(void* memory) const noexcept { std::free(memory); }
};

// The floor: a page-aligned 1 MiB buffer and read() to the end, nothing else.
long long PlainRead(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        std::fprintf(stderr, "Cannot open %s: %s\n", path, std::strerror(errno));
        std::exit(1);
    }
    const std::unique_ptr<void, FreeDeleter> buffer(std::aligned_alloc(PageSize, BufferSize));
    long long total = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.get(), BufferSize);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "Cannot read %s: %s\n", path, std::strerror(errno));
            std::exit(1);
        }
        total += got;
    }
    ::close(descriptor);
    return total;
}

long long Scan(const char* path) {
    const std::filesystem::path log(path);
    const banksift::Report report =
        banksift::GetUnusedBanks(log.parent_path().native(), log.filename().native());
    return static_cast<long long>(report.title.size()) + static_cast<long long>(report.text.size());
}

// VmHWM counts this program alone; a spawned child's ru_maxrss also counts its parent's memory.
long PeakResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "scan") != 0 && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: scan_once scan|read LOG\n");
        return 2;
    }
    const bool scan = std::strcmp(argv[1], "scan") == 0;
    try {
        const auto start = std::chrono::steady_clock::now();
        const long long bytes = scan ? Scan(argv[2]) : PlainRead(argv[2]);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.9f %lld %ld\n", took.count(), bytes, PeakResidentKiB());
    } catch (const banksift::ScanError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
