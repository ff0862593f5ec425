#pragma once

#include <QString>
#include <functional>
#include <string>

namespace banksift {

// Hands a file's content to the writer part by part.
using SaveContent = std::function<void(const std::function<void(const std::string& part)>& write)>;

// Writes the content to path through a file beside it that takes path's place only once all of it
// is written, so that a failed save leaves no half file. Returns why it failed, in the system's
// words, or nothing when the file is saved. Blocks on the disk: never on the window's thread.
QString SaveFileWhole(const QString& path, const SaveContent& content);

} // namespace banksift
