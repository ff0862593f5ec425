#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace banksift {

// A native name is what the scan library takes: the file system's own bytes on Linux, UTF-8 on
// Windows. Items of Dir1, File1 and cmbCDL keep theirs under this role beside the text they show.
inline constexpr int NativeNameRole = Qt::UserRole + 16;

// The text a native name or path is shown as, one text for each native name: ShownName's, the
// one owner of the escapes (scan/ShownName.h), so the window and the console show a name alike.
QString ShownText(std::string_view native);

// The text with each misleading character escaped, as ShownName does; for text that names no
// file, such as a volume's label.
QString EscapeMisleading(const QString& text);

std::filesystem::path FileSystemPath(std::string_view native);
std::string NativeString(const std::filesystem::path& path);

// For paths that only exist as text, such as the volumes' roots and the home folder.
std::string NativeFromText(const QString& text);

// The path as Qt's file classes take it, exactly (UTF-16 on Windows, never the ANSI code page);
// nothing when no text comes back to the same native path.
std::optional<QString> QtPathOf(const std::string& native);

} // namespace banksift
