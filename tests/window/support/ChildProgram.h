#pragma once

#include <string>
#include <vector>

namespace banksift::test {

// What a program run to its end wrote (standard output, then standard error) and how it ended.
struct ChildEnd {
    bool exitedNormally = false;
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs program (a path, or a name looked up in PATH) with arguments and waits for its end; POSIX
// only. Started with fork and exec, not
// QProcess: ThreadSanitizer follows a fork, but after the clone that QProcess starts a child with
// it reports nothing more in this process, not even a race between two later threads.
ChildEnd RunChild(const std::string& program, const std::vector<std::string>& arguments);

} // namespace banksift::test
