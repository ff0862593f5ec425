/*
 * Joins a folder and a file name with the platform's separator and refuses a name that could lead
 * elsewhere.
 */
#include "scan/PathJoin.h"

#include "scan/ScanError.h"

#include <algorithm>

namespace banksift {

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
// Windows takes either slash, so both count at the folder's end and in a name.
constexpr std::string_view Separators{"\\/", 2};
#else
constexpr char Separator = '/';
constexpr std::string_view Separators{"/", 1};
#endif

bool IsSeparator(char c) {
    return Separators.find(c) != std::string_view::npos;
}

// A separator, "." or ".." would let the name lead out of the folder shown.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '\0' || IsSeparator(c); });
}

} // namespace

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || !IsSeparator(path.back()))
        path += Separator;
    // Joined before the name is judged, so that the error can carry the path.
    path += name;
    if (!IsPlainName(name))
        throw ScanError(ScanError::Operation::Open, path, "Not the name of a file in the folder");
    return path;
}

} // namespace banksift
