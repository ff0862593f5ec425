// Preloaded into the real program (LD_PRELOAD) by terminate_during_scan.sh, as a mount that
// stopped answering: a read of the file named by BANKSIFT_STALLED_LOG (pread, pread64 or preadv2,
// as the scan reads) never returns, and neither does a look (stat, statx, open) at any path in the
// folder named by BANKSIFT_STALLED_FOLDER or at the folder itself; every other call passes through.
// Reaching a stalled call creates the log's or the folder's name with ".reached" added first, so
// that the script knows the program is waiting on it.
#undef _FORTIFY_SOURCE // open and its kin are defined here, not wrapped by the headers
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <tuple>
#include <unistd.h>

namespace {

bool IsStalledLog(int descriptor) {
    const char* stalled = std::getenv("BANKSIFT_STALLED_LOG");
    if (!stalled || !*stalled)
        return false;
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 && static_cast<std::size_t>(length) == std::strlen(stalled) &&
           std::memcmp(target, stalled, static_cast<std::size_t>(length)) == 0;
}

bool IsInStalledFolder(const char* path) {
    const char* stalled = std::getenv("BANKSIFT_STALLED_FOLDER");
    if (!stalled || !*stalled || !path)
        return false;
    const std::size_t length = std::strlen(stalled);
    return std::strncmp(path, stalled, length) == 0 &&
           (path[length] == '\0' || path[length] == '/');
}

// Says the call was reached, then waits for good; a signal handled on this thread wakes pause()
// only to wait again.
[[noreturn]] void Stall(const char* variable) {
    const std::string reached = std::string(std::getenv(variable)) + ".reached";
    const int marker = ::open(reached.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0)
        ::close(marker);
    for (;;)
        ::pause();
}

mode_t ModeOf(int flags, va_list rest) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The call passed on to the next library's function, unless it reads the stalled log.
template <typename Function, typename... Arguments>
auto ReadUnlessStalled(Function next, int descriptor, Arguments... arguments) {
    if (IsStalledLog(descriptor))
        Stall("BANKSIFT_STALLED_LOG");
    return next(descriptor, arguments...);
}

// The call passed on, unless it looks at a path in the stalled folder; the path is the argument
// at the given place.
template <std::size_t PathAt, typename Function, typename... Arguments>
auto LookUnlessStalled(Function next, Arguments... arguments) {
    if (IsInStalledFolder(std::get<PathAt>(std::tuple(arguments...))))
        Stall("BANKSIFT_STALLED_FOLDER");
    return next(arguments...);
}

} // namespace

extern "C" {

ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return ReadUnlessStalled(next, descriptor, buffer, count, offset);
}

ssize_t pread64(int descriptor, void* buffer, size_t count, off64_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    return ReadUnlessStalled(next, descriptor, buffer, count, offset);
}

ssize_t preadv2(int descriptor, const iovec* parts, int count, off_t offset, int flags) {
    static const auto next = Next<ssize_t (*)(int, const iovec*, int, off_t, int)>("preadv2");
    return ReadUnlessStalled(next, descriptor, parts, count, offset, flags);
}

int stat(const char* path, struct stat* status) {
    static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
    return LookUnlessStalled<0>(next, path, status);
}

int stat64(const char* path, struct stat64* status) {
    static const auto next = Next<int (*)(const char*, struct stat64*)>("stat64");
    return LookUnlessStalled<0>(next, path, status);
}

int lstat(const char* path, struct stat* status) {
    static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
    return LookUnlessStalled<0>(next, path, status);
}

int lstat64(const char* path, struct stat64* status) {
    static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
    return LookUnlessStalled<0>(next, path, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
    static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return LookUnlessStalled<1>(next, folder, path, status, flags);
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    static const auto next = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return LookUnlessStalled<1>(next, folder, path, status, flags);
}

int statx(int folder, const char* path, int flags, unsigned mask, struct statx* status) {
    static const auto next = Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return LookUnlessStalled<1>(next, folder, path, flags, mask, status);
}

// The mode comes only with flags that create a file; it is passed on as it came.
#define BANKSIFT_MODE_OF(flags)                                                                    \
    va_list rest;                                                                                  \
    va_start(rest, flags);                                                                         \
    const mode_t mode = ModeOf(flags, rest);                                                       \
    va_end(rest)

int open(const char* path, int flags, ...) {
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    BANKSIFT_MODE_OF(flags);
    return LookUnlessStalled<0>(next, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    BANKSIFT_MODE_OF(flags);
    return LookUnlessStalled<0>(next, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    BANKSIFT_MODE_OF(flags);
    return LookUnlessStalled<1>(next, folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
    BANKSIFT_MODE_OF(flags);
    return LookUnlessStalled<1>(next, folder, path, flags, mode);
}

} // extern "C"
