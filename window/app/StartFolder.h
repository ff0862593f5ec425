#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace banksift {

// The native folder the window starts in: current when it is an absolute path to a folder that
// still exists (listable or not), else home when that is a folder, else root.
std::string StartFolder(const std::string& current, const std::string& home,
                        const std::string& root);

// The same for this process, as a call that may wait on a disk (for a BlockingCall): its current
// folder, the user's home folder and the root.
std::function<std::string()> StartFolderLook();

// Where the window starts while that look has not answered, or when it failed: the current folder,
// whose listing then says why it shows nothing, else the root. Asks no disk.
std::string StartFolderFallback();

// Where StartFolder asks whether a path is a folder; empty restores the system's answer. Tests
// make the question stall.
void SetStartFolderCheck(std::function<bool(std::string_view)> check);

} // namespace banksift
