#include "scan/SystemPath.h"
#include "window/navigation/NativeName.h"

namespace banksift {

namespace {

// Unit for unit, as Qt's UTF-16 conversions would not: they drop a byte order mark at the start.
QString ExactText(const std::wstring& wide) {
    return QString(reinterpret_cast<const QChar*>(wide.data()),
                   static_cast<qsizetype>(wide.size()));
}

} // namespace

std::filesystem::path FileSystemPath(std::string_view native) {
    std::optional<std::wstring> wide = WidenNative(native);
    return wide ? std::filesystem::path(std::move(*wide))
                : std::filesystem::path(ShownText(native).toStdWString());
}

std::string NativeString(const std::filesystem::path& path) {
    return NarrowWide(path.native());
}

std::string NativeFromText(const QString& text) {
    return NarrowWide(text.toStdWString());
}

std::optional<QString> QtPathOf(const std::string& native) {
    std::optional<std::wstring> wide = WidenNative(native);
    if (!wide)
        return std::nullopt;
    return ExactText(*wide);
}

} // namespace banksift
