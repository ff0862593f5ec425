#include "cli/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace banksift::cli {

StandardStream::StandardStream(Which which) : which_(which) {}

void StandardStream::put(std::string_view text) {
    const int descriptor = which_ == Which::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (which_ == Which::Error)
                return;
            if (errno == EPIPE)
                throw ClosedPipe{};
            throw WriteError(std::strerror(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void EndForClosedPipe() {
    // Where SIGPIPE was ignored, the write failed with EPIPE instead: end as if it had not been.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

} // namespace banksift::cli
