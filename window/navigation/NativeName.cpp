#include "window/navigation/NativeName.h"

#include "scan/Hex.h"

#include <QChar>
#include <QStringView>

namespace banksift {

bool IsMisleading(char32_t character) {
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    const auto within = [character](char32_t first, char32_t last) {
        return character >= first && character <= last;
    };
    return character == 0x034F                           // combining grapheme joiner
           || character == 0x115F || character == 0x1160 // Hangul fillers
           || within(0x17B4, 0x17B5)                     // Khmer inherent vowels
           || within(0x180B, 0x180F)                     // Mongolian selectors and separator
           || character == 0x3164 || character == 0xFFA0 // Hangul fillers
           || within(0xFE00, 0xFE0F)                     // variation selectors
           || within(0xE0000, 0xE0FFF);                  // tags and more variation selectors
}

QString EscapeMisleading(const QString& text) {
    QString shown;
    qsizetype copied = 0; // text before this is in shown, or nothing is escaped yet
    for (qsizetype at = 0; at < text.size();) {
        char32_t character = text.at(at).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(character) && at + 1 < text.size() &&
            text.at(at + 1).isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
            units = 2;
        }
        if (IsMisleading(character)) {
            if (shown.isEmpty())
                shown.reserve(text.size() + 16);
            shown += QStringView(text).sliced(copied, at - copied);
            const bool wide = character > 0xFFFF;
            shown += QLatin1String(wide ? "\\U" : "\\u");
            shown += QString::fromStdString(Hex(character, wide ? 8 : 4));
            copied = at + units;
        }
        at += units;
    }
    if (copied == 0)
        return text;
    shown += QStringView(text).sliced(copied);
    return shown;
}

} // namespace banksift
