/*
 * Reads a file or standard input into one string, 64 KiB at a time, until a read returns nothing.
 * The size is never asked for beforehand, so the limit is enforced while reading. Failures leave
 * as ScanError, and a descriptor opened here is closed on every way out.
 */
#include "cli/TextFile.h"
#include "scan/ScanError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace banksift::cli {

namespace {

// Far more ranges than any build places; a larger file is not a list of them.
constexpr std::size_t MaxSize = std::size_t{64} << 20;

} // namespace

std::string ReadTextFile(const std::string& path) {
    const bool standardInput = path == "-";
    const int descriptor = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw ScanError::FromErrno(ScanError::Operation::Open, path, errno);
    struct Closer {
        int descriptor;
        bool owned;
        ~Closer() {
            if (owned)
                ::close(descriptor);
        }
    } closer{descriptor, !standardInput};
    // A directory can be opened for reading, so it is turned away here as a failure to open. If
    // fstat itself fails, reading goes on.
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode))
        throw ScanError::FromErrno(ScanError::Operation::Open, path, EISDIR);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got == 0)
            return text;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ScanError::FromErrno(ScanError::Operation::Read, path, errno);
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Tested after each block, so text passes the limit by less than one buffer; exactly 64
        // MiB is still accepted.
        if (text.size() > MaxSize)
            throw ScanError(ScanError::Operation::Read, path, "Too large for a list of ranges");
    }
}

} // namespace banksift::cli
