/*
 * Takes the arguments from the process's wide command line instead of the parameters and converts
 * each with NarrowWide.
 */
#include "scan/NativeArguments.h"
#include "scan/SystemPath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace banksift {

std::vector<std::string> NativeArguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Starts after the program's name; a failed split gives null and so an empty list.
    for (int i = 1; wide != nullptr && i < count; ++i)
        arguments.push_back(NarrowWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

} // namespace banksift
