// Preloaded into the real program (LD_PRELOAD) by terminate_during_scan.sh: a read of the file
// named by BANKSIFT_STALLED_LOG (pread, pread64 or preadv2, as the scan reads) never returns, as
// one on a mount that stopped answering; every other read passes through. Reaching that read
// creates BANKSIFT_STALLED_LOG.reached first, so the script knows that the scan is under way.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/uio.h>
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

// Says the read was reached, then waits for good; a signal handled on this thread wakes pause()
// only to wait again.
[[noreturn]] void Stall() {
    const std::string reached = std::string(std::getenv("BANKSIFT_STALLED_LOG")) + ".reached";
    const int marker = ::open(reached.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0)
        ::close(marker);
    for (;;)
        ::pause();
}

template <typename Function> Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (IsStalledLog(descriptor))
        Stall();
    return next(descriptor, buffer, count, offset);
}

ssize_t pread64(int descriptor, void* buffer, size_t count, off64_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (IsStalledLog(descriptor))
        Stall();
    return next(descriptor, buffer, count, offset);
}

ssize_t preadv2(int descriptor, const iovec* parts, int count, off_t offset, int flags) {
    static const auto next = Next<ssize_t (*)(int, const iovec*, int, off_t, int)>("preadv2");
    if (IsStalledLog(descriptor))
        Stall();
    return next(descriptor, parts, count, offset, flags);
}

} // extern "C"
