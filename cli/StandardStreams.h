#pragma once

#include "cli/Output.h"

#include <string_view>

namespace banksift::cli {

// Standard output or standard error as the system hands them over: bytes to a file or a pipe,
// the same text in the console's own characters to a Windows console.
class StandardStream : public Output {
public:
    enum class Which { Output, Error };
    explicit StandardStream(Which which);

private:
    // Throws WriteError, or ClosedPipe when the reader went away; on standard error it throws
    // nothing, since no message could say so.
    void put(std::string_view text) override;

    Which which_;
    [[maybe_unused]] bool console_ = false; // read on Windows alone
};

// Ends the process as a closed pipe ends a program that writes into it, with the status that
// shells expect of one (128 + SIGPIPE, 141).
[[noreturn]] void EndForClosedPipe();

} // namespace banksift::cli
