#pragma once

#include <string>
#include <vector>

namespace banksift {

// A program's arguments after its name, native: bytes on Linux; on Windows the UTF-16 of the wide
// command line, since the narrow arguments are in the code page and lose what it cannot hold.
std::vector<std::string> NativeArguments(int argc, char** argv);

} // namespace banksift
