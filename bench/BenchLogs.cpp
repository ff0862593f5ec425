/*
 * Makes log files for benchmarks and controls how much of them sits in the kernel's page cache.
 * WriteLog and WriteSparseLog create a file, ReadOnce pulls one into the cache, Evict pushes it
 * out, and ResidentShare measures the result. They share nothing but the file itself, which each
 * call opens anew. Failed system calls end in a std::runtime_error naming the path, while
 * AvailableMemory answers -1 instead.
 */
#include "BenchLogs.h"

#include "scan/BankScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t ChunkSize = std::size_t{1} << 20;

std::runtime_error SystemError(const std::string& what, const fs::path& path, int error) {
    return std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// An open descriptor, closed by the destructor.
class Descriptor {
public:
    Descriptor(const fs::path& path, int flags) {
        descriptor_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (descriptor_ < 0)
            throw SystemError("cannot open", path, errno);
    }
    ~Descriptor() { ::close(descriptor_); }

    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return descriptor_; }

private:
    int descriptor_ = -1;
};

} // namespace

std::int64_t FreeBytes(const fs::path& folder) {
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0)
        throw SystemError("cannot query", folder, errno);
    return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
}

std::int64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::int64_t kib = 0;
    std::string unit;
    // Each pass takes three words, so the loop counts on MemAvailable standing before the lines
    // that have no unit, such as HugePages_Total, where reading would fall out of step.
    while (meminfo >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return kib * 1024;
    return -1;
}

const char* ContentName(Content content) {
    return content == Content::Real ? "real" : "zero";
}

void WriteLog(const fs::path& path, std::int64_t size, Content content,
              const std::atomic<bool>& stop) {
    std::mt19937_64 random(static_cast<std::uint64_t>(size));
    std::vector<unsigned char> chunk(ChunkSize);
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t written = 0; written < size;) {
        if (stop)
            throw std::runtime_error("interrupted");
        std::fill(chunk.begin(), chunk.end(), 0);
        // Banks must divide the chunk evenly, or the last bank's flags could land past the end of
        // the buffer.
        for (std::size_t bank = 0; content == Content::Real && bank < chunk.size();
             bank += banksift::BankSize) {
            if (random() % 100 >= 88)
                continue;
            // Draws may hit the same place twice, so a bank can end with fewer distinct flags than
            // were drawn.
            for (auto flags = 1 + random() % 256; flags > 0; --flags)
                chunk[bank + random() % banksift::BankSize] =
                    static_cast<unsigned char>(1 + random() % 255);
        }
        // The last write is cut to what remains: 2.5 MiB goes out as 1 MiB, 1 MiB and 0.5 MiB.
        const auto count =
            std::min<std::int64_t>(size - written, static_cast<std::int64_t>(chunk.size()));
        out.write(reinterpret_cast<const char*>(chunk.data()), count);
        written += count;
    }
    out.close();
    // Stream errors stick, so this one check after the close covers the open, the writes and the
    // final flush.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteSparseLog(const fs::path& path, std::int64_t size) {
    const Descriptor file(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (::ftruncate(file.get(), static_cast<off_t>(size)) != 0)
        throw SystemError("cannot size", path, errno);
    const unsigned char flag = 1;
    // For 1 GiB the offsets are 0, 536870912 and 1073741823. The size must be at least 1, as
    // pwrite refuses offset -1.
    for (const std::int64_t at : {std::int64_t{0}, size / 2, size - 1})
        if (::pwrite(file.get(), &flag, 1, static_cast<off_t>(at)) != 1)
            throw SystemError("cannot write", path, errno);
}

void ReadOnce(const fs::path& path) {
    const Descriptor file(path, O_RDONLY);
    std::vector<unsigned char> buffer(ChunkSize);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0 && errno != EINTR)
            throw SystemError("cannot read", path, errno);
    }
}

void Evict(const fs::path& path) {
    const Descriptor file(path, O_RDONLY);
    // POSIX_FADV_DONTNEED leaves dirty pages in the cache, so they have to reach the disk first.
    if (::fsync(file.get()) != 0)
        throw SystemError("cannot write back", path, errno);
    // posix_fadvise returns its error instead of setting errno, and a length of 0 reaches to the
    // end of the file.
    if (const int error = ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_DONTNEED); error != 0)
        throw SystemError("cannot evict", path, error);
}

double ResidentShare(const fs::path& path) {
    const Descriptor file(path, O_RDONLY);
    const auto size = static_cast<std::size_t>(fs::file_size(path));
    // mmap refuses a length of 0, so an empty file counts as wholly cached.
    if (size == 0)
        return 1;
    void* const mapping = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.get(), 0);
    if (mapping == MAP_FAILED)
        throw SystemError("cannot map", path, errno);
    const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // mincore fills one byte per page, a partial last page included: 10000 bytes in 4096-byte
    // pages need 3.
    std::vector<unsigned char> pages((size + pageSize - 1) / pageSize);
    const int result = ::mincore(mapping, size, pages.data());
    // Kept now because munmap may overwrite errno.
    const int error = errno;
    ::munmap(mapping, size);
    if (result != 0)
        throw SystemError("cannot query the page cache for", path, error);
    const auto resident =
        std::count_if(pages.begin(), pages.end(), [](unsigned char page) { return page & 1; });
    return static_cast<double>(resident) / static_cast<double>(pages.size());
}

} // namespace bench
