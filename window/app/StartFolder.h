#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace banksift {

// The native folder the window starts in: current when it is an absolute path to a folder that
// still exists (listable or not), else home when that is a folder, else root.
std::string StartFolder(const std::string& current, const std::string& home,
                        const std::string& root);

// The same for this process: its current folder, the user's home folder and the root. The
// folders are looked at off the window's thread; when that has not answered within quiet, the
// current folder, whose listing then says it is not answering.
std::string StartFolder(std::chrono::milliseconds quiet);

// Where StartFolder asks whether a path is a folder; empty restores the system's answer. Tests
// make the question stall.
void SetStartFolderCheck(std::function<bool(std::string_view)> check);

} // namespace banksift
