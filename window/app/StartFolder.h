#pragma once

#include <string>

namespace banksift {

// The native folder the window starts in: current when it is an absolute path to a folder that
// still exists (listable or not), else home when that is a folder, else root.
std::string StartFolder(const std::string& current, const std::string& home,
                        const std::string& root);

// The same for this process: its current folder, the user's home folder and the root.
std::string StartFolder();

} // namespace banksift
