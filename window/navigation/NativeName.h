#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace banksift {

// A native name is what the scan library takes: the file system's own bytes on Linux, UTF-8 on
// Windows. Items of Dir1, File1 and cmbCDL keep theirs under this role beside the text they show.
inline constexpr int NativeNameRole = Qt::UserRole + 16;

// The text a native name is shown as; on Linux each byte that is not part of valid UTF-8 appears
// as a \xHH escape, so that names differing only in such bytes still look different. Characters
// that would hide or fake part of a name are escaped too (see EscapeMisleading).
QString ShownText(std::string_view native);

// True for a character that would hide or fake part of a name when shown: controls (C0, DEL,
// C1: a newline, a tab), format characters (bidirectional marks, embeddings, overrides and
// isolates, zero-width characters, the byte order mark, tags), line and paragraph separators,
// and the invisible fillers, joiners and variation selectors.
bool IsMisleading(char32_t character);

// The text with each misleading character as a visible escape: \u202E, or \U000E0041 beyond
// the first plane. Every name's shown text goes through it, on every system.
QString EscapeMisleading(const QString& text);

std::filesystem::path FileSystemPath(std::string_view native);
std::string NativeString(const std::filesystem::path& path);

// For paths that only exist as text, such as the volumes' roots and the home folder.
std::string NativeFromText(const QString& text);

} // namespace banksift
