/*
 * Turns native names and other text into text fit to show. Both functions leave the choice of
 * escapes to the scan library and convert its UTF-8 result to a QString.
 */
#include "window/navigation/NativeName.h"

#include "scan/ShownName.h"

#include <QChar>

namespace banksift {

QString ShownText(std::string_view native) {
    const std::string shown = ShownName(native); // well-formed UTF-8, its byte order mark escaped
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString EscapeMisleading(const QString& text) {
    ShownNameWriter shown(static_cast<std::size_t>(text.size()));
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text.at(at).unicode();
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() &&
            text.at(at + 1).isLowSurrogate()) {
            // The increment steps over the low half, so the pair D83D DE00 goes out once, as
            // U+1F600.
            shown.character(QChar::surrogateToUcs4(unit, text.at(++at).unicode()));
        } else if (QChar::isSurrogate(unit)) {
            shown.unpairedSurrogate(unit);
        } else {
            shown.character(unit);
        }
    }
    const std::string escaped = shown.take();
    return QString::fromUtf8(escaped.data(), static_cast<qsizetype>(escaped.size()));
}

} // namespace banksift
