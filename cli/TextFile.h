#pragma once

#include <string>

namespace banksift::cli {

// The whole of a small file named by its native path, or of standard input for "-"; a pipe or a
// terminal is read to its end. Throws ScanError naming the path and the system's reason.
std::string ReadTextFile(const std::string& path);

} // namespace banksift::cli
