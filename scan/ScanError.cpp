/*
 * Joins operation, path and reason into one what() text while keeping each for its accessor, and
 * gives two ready ways to build the error, from an error number or for a shortened file.
 */
#include "scan/ScanError.h"

#include <system_error>

namespace banksift {

namespace {

std::string Describe(ScanError::Operation operation, const std::string& path,
                     const std::string& reason) {
    const char* verb = operation == ScanError::Operation::Open ? "Cannot open " : "Cannot read ";
    return verb + path + ": " + reason;
}

} // namespace

// The base is initialised before the members, so Describe reads path and reason before they are
// moved from.
ScanError::ScanError(Operation operation, std::string path, std::string reason)
    : std::runtime_error(Describe(operation, path, reason)), operation_(operation),
      path_(std::move(path)), reason_(std::move(reason)) {}

ScanError ScanError::FromErrno(Operation operation, std::string path, int errorNumber) {
    return {operation, std::move(path), std::generic_category().message(errorNumber)};
}

ScanError ScanError::Shrunk(std::string path) {
    return {Operation::Read, std::move(path), "The file became shorter while it was read"};
}

} // namespace banksift
