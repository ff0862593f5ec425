#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace banksift {

// How much of a log a scan reads at once: large enough to stream, small enough to stay in cache.
inline constexpr std::size_t ReadChunkSize = std::size_t{1} << 20;

// An open log (or the ROM beside it), read only; opening accepts regular files alone and never
// blocks.
class LogFile {
public:
    // Throws ScanError naming the path and the system's reason.
    explicit LogFile(std::string path);
    ~LogFile();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    const std::string& path() const noexcept { return path_; }

    // The length in bytes when the file was opened.
    std::int64_t length() const noexcept { return length_; }

    // What tells a later look at the file whether it was written to since.
    struct Stamp {
        std::int64_t length = 0;
        std::int64_t modified = 0; // in the system's own units

        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    // The open file's length and last write time now; throws ScanError.
    Stamp stamp() const;

    // Fills all of buffer from the 0-based offset; a file that ends sooner has shrunk: ScanError.
    void read(std::int64_t offset, std::span<unsigned char> buffer) const;

    // Whether the bytes from offset, as many as scratch holds, are in the system's cache, so that
    // reading them waits for no disk; scratch is overwritten. True where the system cannot tell.
    bool isCached(std::int64_t offset, std::span<unsigned char> scratch) const noexcept;

    // Bytes from begin up to end, where a run that may hold non-zero bytes lies.
    struct DataRun {
        std::int64_t begin = 0;
        std::int64_t end = 0;
    };

    // The first run at or after from that may hold data; the bytes from from to its begin are a
    // hole and read as zero. {from, length()} where the system cannot tell holes; begin is
    // length() when only a hole follows.
    DataRun findData(std::int64_t from) const noexcept;

private:
    friend class FileView;

    std::string path_; // UTF-8 on Windows, the file system's bytes elsewhere
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
    std::int64_t length_ = 0;
};

} // namespace banksift
