#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// Native folder paths as the window walks them; each system spells its roots its own way.

// Absolute when it can be made so, without "." or ".." and without a separator at the end but
// the root's; a Windows path in its plain form (C:\logs for \\?\C:\logs).
std::string NormalizeFolderPath(std::string_view native);

// The folders from the root down to the normalized path, the root first.
std::vector<std::string> ListFolderChain(std::string_view normalized);

// What an entry of the chain is called: its last part, or the whole root.
std::string NameFolder(std::string_view normalized);

// The subfolder name of folder.
std::string JoinFolderPath(std::string_view folder, std::string_view name);

// Whether native is absolute: on Windows a drive's or a share's path, not C:logs or \logs.
bool IsAbsolutePath(std::string_view native);

} // namespace banksift
