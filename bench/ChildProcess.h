#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildOutcome {
    std::string output; // what it wrote to stdout and stderr
    bool exitedZero = false;
    std::string howItEnded; // "exit code 1", "signal 9" ...
    double wallSeconds = 0; // from spawning to reaping
    // The system's monotonic clock (CLOCK_MONOTONIC, as a child can read it) in seconds.
    double spawnedAt = 0;
    double reapedAt = 0;
};

// Runs the program (looked up in PATH) with the C locale and stdin from /dev/null, and waits for
// it. Throws std::runtime_error when it cannot be started.
ChildOutcome RunChild(const std::vector<std::string>& arguments);

} // namespace bench
