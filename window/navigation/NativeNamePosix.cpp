#include "window/navigation/NativeName.h"

#include <QFile>

namespace banksift {

std::filesystem::path FileSystemPath(std::string_view native) {
    return {std::string(native)};
}

std::string NativeString(const std::filesystem::path& path) {
    return path.native();
}

std::string NativeFromText(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Qt takes a path as text and gives the system its UTF-8, which holds no other bytes.
std::optional<QString> QtPathOf(const std::string& native) {
    QString path = QFile::decodeName(QByteArray::fromStdString(native));
    if (QFile::encodeName(path).toStdString() != native)
        return std::nullopt;
    return path;
}

} // namespace banksift
