#pragma once

#include <stdexcept>
#include <string>

namespace banksift {

// A log that could not be opened or read; what() reads "Cannot open <path>: <reason>".
class ScanError : public std::runtime_error {
public:
    enum class Operation { Open, Read };

    ScanError(Operation operation, std::string path, std::string reason);

    // reason is the system's message for the error number errorNumber.
    static ScanError FromErrno(Operation operation, std::string path, int errorNumber);

    // The file ended before the length it had when it was opened.
    static ScanError Shrunk(std::string path);

    Operation operation() const noexcept { return operation_; }
    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    Operation operation_;
    std::string path_;
    std::string reason_;
};

} // namespace banksift
