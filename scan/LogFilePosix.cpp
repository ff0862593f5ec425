/*
 * Reads a log through one POSIX descriptor, which the constructor opens and checks and the
 * destructor closes. Each read names its own offset, so threads can share the object and the seeks
 * in findData do not disturb them. length_ stays as it was at opening, while stamp asks the system
 * again. A failed open, stamp or read throws ScanError; isCached and findData fall back to an
 * answer that still lets the caller read.
 */
#include "scan/LogFile.h"
#include "scan/ScanError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace banksift {

namespace {

#ifdef O_PATH
// O_PATH asks only for the right to pass through a folder, not to list it.
constexpr int StepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH each folder on the way must be readable too.
constexpr int StepFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens an absolute path longer than the system takes whole, each folder relative to its parent;
// sets errno when it cannot.
int OpenStepByStep(const std::string& path, int flags) {
    // The walk starts at the root, so a relative path keeps the error that led here.
    if (path.empty() || path.front() != '/') {
        errno = ENAMETOOLONG;
        return -1;
    }
    int folder = ::open("/", StepFlags);
    std::size_t at = 1;
    while (folder >= 0) {
        const std::size_t end = path.find('/', at);
        const bool last = end == std::string::npos;
        const std::string step = path.substr(at, last ? std::string::npos : end - at);
        // A doubled slash gives an empty step; dup then stands for the same folder, as the old
        // descriptor is closed below.
        const int next =
            step.empty() ? ::dup(folder) : ::openat(folder, step.c_str(), last ? flags : StepFlags);
        // close may change errno, which the caller reads when next is -1.
        const int error = errno;
        ::close(folder);
        errno = error;
        if (last)
            return next;
        folder = next;
        at = end + 1;
    }
    return -1;
}

} // namespace

LogFile::LogFile(std::string path) : path_(std::move(path)) {
    // O_NONBLOCK keeps a named pipe or a device from stalling the open before it is refused.
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    descriptor_ = ::open(path_.c_str(), Flags);
    if (descriptor_ < 0 && errno == ENAMETOOLONG)
        descriptor_ = OpenStepByStep(path_, Flags); // a log in a folder deeper than a whole path
    if (descriptor_ < 0)
        throw ScanError::FromErrno(ScanError::Operation::Open, path_, errno);

    struct stat status {};
    // A constructor that throws runs no destructor, so each refusal from here on closes the
    // descriptor itself.
    if (::fstat(descriptor_, &status) != 0) {
        const int error = errno;
        ::close(descriptor_);
        throw ScanError::FromErrno(ScanError::Operation::Open, path_, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor_);
        if (S_ISDIR(status.st_mode))
            throw ScanError::FromErrno(ScanError::Operation::Open, path_, EISDIR);
        throw ScanError(ScanError::Operation::Open, path_, "Not a regular file");
    }
    length_ = status.st_size;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

LogFile::~LogFile() {
    ::close(descriptor_);
}

bool LogFile::isCached(std::int64_t offset, std::span<unsigned char> scratch) const noexcept {
#ifdef RWF_NOWAIT
    // A read that may not wait fails with EAGAIN, or comes back short, where the disk is needed.
    const iovec part{scratch.data(), scratch.size()};
    const ssize_t got = ::preadv2(descriptor_, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    // Other errors mean the system cannot tell, which counts as cached.
    if (got < 0)
        return errno != EAGAIN;
    return static_cast<std::size_t>(got) == scratch.size();
#else
    (void)offset;
    (void)scratch;
    return true;
#endif
}

LogFile::DataRun LogFile::findData(std::int64_t from) const noexcept {
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    const off_t begin = ::lseek(descriptor_, static_cast<off_t>(from), SEEK_DATA);
    // ENXIO means no data from here to the end; after another error the whole rest counts as data.
    if (begin < 0)
        return errno == ENXIO ? DataRun{length_, length_} : DataRun{from, length_};
    const off_t end = ::lseek(descriptor_, begin, SEEK_HOLE);
    if (end < begin)
        return {begin, length_};
    // The file may have grown since it was opened, so both ends are held to length_.
    return {std::min<std::int64_t>(begin, length_), std::min<std::int64_t>(end, length_)};
#else
    return {from, length_};
#endif
}

LogFile::Stamp LogFile::stamp() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        throw ScanError::FromErrno(ScanError::Operation::Read, path_, errno);
#ifdef __APPLE__
    const timespec modified = status.st_mtimespec;
#else
    const timespec modified = status.st_mtim;
#endif
    // One number in nanoseconds: 2 s and 5 ns give 2000000005.
    return {status.st_size, std::int64_t{modified.tv_sec} * 1'000'000'000 + modified.tv_nsec};
}

void LogFile::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        // pread may return fewer bytes than asked, so each round goes on after those already done.
        const ssize_t got = ::pread(descriptor_, buffer.data() + done, buffer.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got == 0)
            throw ScanError::Shrunk(path_);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ScanError::FromErrno(ScanError::Operation::Read, path_, errno);
        }
        done += static_cast<std::size_t>(got);
    }
}

} // namespace banksift
