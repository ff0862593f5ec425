#include "scan/Hex.h"
#include "scan/SystemPath.h"
#include "window/navigation/NativeName.h"

namespace banksift {

QString ShownText(std::string_view native) {
    const std::optional<std::wstring> wide = WidenNative(native);
    if (!wide) // came from no listing: shown as Qt reads it
        return EscapeMisleading(
            QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size())));
    QString shown;
    shown.reserve(static_cast<qsizetype>(wide->size()));
    for (std::size_t i = 0; i < wide->size(); ++i) {
        const auto unit = static_cast<char16_t>((*wide)[i]);
        const bool lead = QChar::isHighSurrogate(unit);
        if (lead && i + 1 < wide->size() && QChar::isLowSurrogate((*wide)[i + 1])) {
            shown += QChar(unit);
            shown += QChar(static_cast<char16_t>((*wide)[++i]));
        } else if (lead || QChar::isLowSurrogate(unit)) {
            // An unpaired surrogate has no character; its escape tells such names apart.
            shown += QLatin1String("\\u") + QString::fromStdString(Hex(unit, 4));
        } else {
            shown += QChar(unit);
        }
    }
    return EscapeMisleading(shown);
}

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

} // namespace banksift
