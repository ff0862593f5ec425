/*
 * Runs a program to its end, collecting its output through a pipe and timing it from just before
 * the spawn to just after the reap. RunChild builds the argument and environment arrays, spawns,
 * reads until the pipe closes, and only then waits. The pointer arrays borrow the strings' memory,
 * so both string vectors have to outlive the spawn.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// The caller's environment with LC_ALL=C first, so that dd prints its figures the same everywhere.
std::vector<std::string> CLocaleEnvironment() {
    std::vector<std::string> variables{"LC_ALL=C"};
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0)
            variables.emplace_back(*entry);
    return variables;
}

// The pointers aim into strings, which must neither change nor go away while they are in use. The
// closing nullptr marks the end of the array, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::runtime_error SystemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

} // namespace

// The list must hold at least the program's name, as argv[0] would otherwise be null.
ChildOutcome RunChild(const std::vector<std::string>& arguments) {
    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> environment = CLocaleEnvironment();
    const std::vector<char*> argv = Pointers(argumentCopy);
    const std::vector<char*> envp = Pointers(environment);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw SystemError("pipe", errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made as 1 and 2 stay open across exec, while the pipe's own descriptors close
    // there.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);

    ChildOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawnError =
        ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    // With the spawn done, the parent drops its own write end. While that stayed open, the read
    // loop would never meet the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        throw SystemError("cannot start " + arguments.front(), spawnError);
    }

    char chunk[4096];
    // Draining comes before waitpid, since a child blocked on a full pipe would never exit.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
        if (got > 0)
            outcome.output.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw SystemError("waitpid", errno);
    const auto end = std::chrono::steady_clock::now();
    outcome.wallSeconds = std::chrono::duration<double>(end - start).count();
    // On Linux the steady clock is CLOCK_MONOTONIC.
    outcome.spawnedAt = std::chrono::duration<double>(start.time_since_epoch()).count();
    outcome.reapedAt = std::chrono::duration<double>(end.time_since_epoch()).count();
    outcome.exitedZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.howItEnded = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                           : "signal " + std::to_string(WTERMSIG(status));
    return outcome;
}

} // namespace bench
