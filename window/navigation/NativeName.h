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

// The text a native name or path is shown as, one text for each native name. On Linux each byte
// that is not part of valid UTF-8 appears as \xHH, on Windows an unpaired surrogate as \uHHHH;
// characters that would hide or fake part of a name are escaped too (see ShownTextWriter).
QString ShownText(std::string_view native);

// True for a character that would hide or fake part of a name when shown: controls (C0, DEL,
// C1: a newline, a tab), format characters (bidirectional marks, embeddings, overrides and
// isolates, zero-width characters, the byte order mark, tags), line and paragraph separators,
// every space but U+0020 (U+00A0, U+2000 to U+200A, U+3000) and every default ignorable
// character (fillers, joiners, variation selectors), as the Unicode data lists them.
bool IsMisleading(char32_t character);

// Writes shown text; the one owner of its escapes. A misleading character becomes \uHHHH, or
// \UHHHHHHHH beyond the first plane. A backslash stands as it is, unless what follows it would
// read as an escape or as more backslashes before one: then each backslash of its run is doubled,
// so that every shown text reads back one way (a name spelling \u202E shows as \\u202E).
class ShownTextWriter {
public:
    explicit ShownTextWriter(qsizetype capacity = 0);

    void character(char32_t character);
    void strayByte(unsigned char byte);         // \xHH: a byte of no character (Linux)
    void unpairedSurrogate(char16_t surrogate); // \uHHHH: a unit of no character (Windows)

    QString take();

private:
    void escape(char kind, unsigned value, int digits);
    void flushBackslashes(bool doubled);

    QString shown_;
    qsizetype backslashes_ = 0; // a run held back until what follows it is known
    QString probe_;             // what follows the run so far, while it may still read as an escape
    int probeDigits_ = 0;       // hex digits that make the probe an escape's look-alike
};

// The text with each misleading character escaped, as ShownTextWriter does; for text that names
// no file, such as a volume's label.
QString EscapeMisleading(const QString& text);

std::filesystem::path FileSystemPath(std::string_view native);
std::string NativeString(const std::filesystem::path& path);

// For paths that only exist as text, such as the volumes' roots and the home folder.
std::string NativeFromText(const QString& text);

// The path as Qt's file classes take it, exactly (UTF-16 on Windows, never the ANSI code page);
// nothing when no text comes back to the same native path.
std::optional<QString> QtPathOf(const std::string& native);

} // namespace banksift
