#include "scan/FileView.h"
#include "scan/LogFile.h"

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace banksift {

namespace {

// Where this thread's read of a view goes when the file shrank under it; null outside one.
thread_local sigjmp_buf* viewedJump = nullptr;

struct sigaction earlierBusAction {};

// A read past the end of a file that shrank under its view faults with SIGBUS.
void OnBusError(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* const jump = viewedJump) {
        viewedJump = nullptr;
        siglongjmp(*jump, 1);
    }
    // Not a view's: as the process would have had it without this handler.
    if ((earlierBusAction.sa_flags & SA_SIGINFO) != 0) {
        earlierBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (earlierBusAction.sa_handler != SIG_DFL && earlierBusAction.sa_handler != SIG_IGN) {
        earlierBusAction.sa_handler(signal);
        return;
    }
    // The default ends the process: restored, it takes the signal raised again (or the fault
    // repeated) on return.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    ::raise(SIGBUS);
}

// Once for the process, before the first view is read.
void CatchBusErrors() noexcept {
    static const bool caught = [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &earlierBusAction) == 0;
    }();
    (void)caught;
}

} // namespace

FileView::FileView(const LogFile& file) noexcept {
    if (file.length() <= 0 || static_cast<std::uint64_t>(file.length()) > SIZE_MAX)
        return;
    const auto size = static_cast<std::size_t>(file.length());
    void* const mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.descriptor_, 0);
    if (mapped == MAP_FAILED)
        return;
    CatchBusErrors();
    data_ = static_cast<const unsigned char*>(mapped);
    size_ = size;
}

FileView::~FileView() {
    if (data_ != nullptr && !leftToExit_)
        ::munmap(const_cast<unsigned char*>(data_), size_);
}

void FileView::drop(std::span<const unsigned char> bytes) const noexcept {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // From the start of the page that holds the first byte.
    const std::size_t lead = reinterpret_cast<std::uintptr_t>(bytes.data()) % page;
    // The file's pages stay in the system's cache: only this view's mapping of them goes.
    ::madvise(const_cast<unsigned char*>(bytes.data() - lead), bytes.size() + lead, MADV_DONTNEED);
}

bool detail::ReadViewedBy(void (*visit)(void* context), void* context) noexcept {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0)
        return false;
    viewedJump = &jump;
    visit(context);
    viewedJump = nullptr;
    return true;
}

} // namespace banksift
