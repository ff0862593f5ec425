/*
 * Runs another program to its end and collects its two output streams and its exit state. Pipe
 * makes one pipe for each stream; RunChild forks, ties the write ends to the child's standard
 * output and error, reads both until they end, and only then collects the child's status.
 */
#include "ChildProgram.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace banksift::test {

namespace {

// Both ends close on exec, so that no other child keeps them open.
std::array<int, 2> Pipe() {
    std::array<int, 2> ends{};
    // The flag is dropped on the copies that dup2 makes, so the program started still has its
    // standard output and error.
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    return ends;
}

} // namespace

ChildEnd RunChild(const std::string& program, const std::vector<std::string>& arguments) {
    // Built before the fork, since growing a vector allocates, which is not allowed in the child.
    // The pointers refer to the caller's strings, and the closing null marks the end for execvp.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::array<int, 2> out = Pipe();
    const std::array<int, 2> err = Pipe();
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("cannot start " + program);
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ChildEnd end;
    // Both pipes are read as they fill, so that a child that writes much to one never waits.
    std::array<pollfd, 2> ends{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&end.output, &end.errors};
    // Counts the pipes not yet at their end. The parent has closed its own write ends, without
    // which a read would never report that end.
    int open = 2;
    while (open > 0) {
        if (::poll(ends.data(), ends.size(), -1) < 0)
            continue; // EINTR
        for (std::size_t i = 0; i < ends.size(); ++i) {
            // A hangup sets revents without being asked for, so a closed pipe also gets to the
            // read, which then returns 0.
            if (ends[i].fd < 0 || ends[i].revents == 0)
                continue;
            std::array<char, 4096> buffer{};
            const ssize_t got = ::read(ends[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                into[i]->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                ::close(ends[i].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                ends[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    end.exitedNormally = WIFEXITED(status);
    // A child ended by a signal gives -1; a program that could not be executed counts as a normal
    // exit with 127.
    end.exitCode = end.exitedNormally ? WEXITSTATUS(status) : -1;
    return end;
}

} // namespace banksift::test
