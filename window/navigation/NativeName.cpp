#include "window/navigation/NativeName.h"

#include "scan/Hex.h"

#include <QChar>
#include <algorithm>
#include <iterator>

namespace banksift {

namespace {

struct CharacterRange {
    char32_t first;
    char32_t last;
};

// Sorted and apart, made at build time from the Unicode data files.
constexpr CharacterRange MisleadingRanges[] = {
#include "MisleadingCharacters.inc"
};

#ifdef _WIN32
constexpr bool StrayBytesEscaped = false; // a native name there is always UTF-16
#else
constexpr bool StrayBytesEscaped = true;
#endif

// How many hex digits after the letter make an escape: \xHH, \uHHHH, \UHHHHHHHH; 0 for a letter
// that starts none.
int EscapeDigits(char32_t letter) {
    switch (letter) {
    case U'x':
        return StrayBytesEscaped ? 2 : 0;
    case U'u':
        return 4;
    case U'U':
        return 8;
    default:
        return 0;
    }
}

bool IsHexDigit(char32_t character) {
    return (character >= U'0' && character <= U'9') || (character >= U'A' && character <= U'F') ||
           (character >= U'a' && character <= U'f');
}

void Append(QString& text, char32_t character) {
    if (QChar::requiresSurrogates(character)) {
        text += QChar(QChar::highSurrogate(character));
        text += QChar(QChar::lowSurrogate(character));
    } else {
        text += QChar(static_cast<char16_t>(character));
    }
}

} // namespace

bool IsMisleading(char32_t character) {
    if (character < 0x7F)
        return character < 0x20;
    const auto* after = std::upper_bound(
        std::begin(MisleadingRanges), std::end(MisleadingRanges), character,
        [](char32_t value, const CharacterRange& range) { return value < range.first; });
    return after != std::begin(MisleadingRanges) && character <= std::prev(after)->last;
}

ShownTextWriter::ShownTextWriter(qsizetype capacity) {
    shown_.reserve(capacity);
}

void ShownTextWriter::character(char32_t character) {
    if (character == U'\\') {
        if (!probe_.isEmpty())
            flushBackslashes(false);
        ++backslashes_;
        return;
    }
    if (IsMisleading(character)) {
        const bool wide = character > 0xFFFF;
        escape(wide ? 'U' : 'u', static_cast<unsigned>(character), wide ? 8 : 4);
        return;
    }
    if (backslashes_ > 0) {
        if (probe_.isEmpty()) {
            probeDigits_ = EscapeDigits(character);
            if (probeDigits_ > 0) {
                Append(probe_, character);
                return;
            }
        } else if (IsHexDigit(character)) {
            Append(probe_, character);
            if (probe_.size() == probeDigits_ + 1)
                flushBackslashes(true);
            return;
        }
        flushBackslashes(false);
    }
    Append(shown_, character);
}

void ShownTextWriter::strayByte(unsigned char byte) {
    escape('x', byte, 2);
}

void ShownTextWriter::unpairedSurrogate(char16_t surrogate) {
    escape('u', surrogate, 4);
}

QString ShownTextWriter::take() {
    flushBackslashes(false);
    return std::move(shown_);
}

// A run right before an escape is doubled; one before a look-alike that an escape cut short is
// not, as that look-alike reads as text.
void ShownTextWriter::escape(char kind, unsigned value, int digits) {
    if (backslashes_ > 0)
        flushBackslashes(probe_.isEmpty());
    char written[10] = {'\\', kind};
    const char* end = WriteHex(written + 2, value, static_cast<std::size_t>(digits));
    shown_ += QLatin1String(written, end);
}

void ShownTextWriter::flushBackslashes(bool doubled) {
    shown_ += QString(doubled ? 2 * backslashes_ : backslashes_, QLatin1Char('\\'));
    shown_ += probe_;
    backslashes_ = 0;
    probe_.clear();
}

QString EscapeMisleading(const QString& text) {
    ShownTextWriter shown(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text.at(at).unicode();
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() &&
            text.at(at + 1).isLowSurrogate()) {
            shown.character(QChar::surrogateToUcs4(unit, text.at(++at).unicode()));
        } else if (QChar::isSurrogate(unit)) {
            shown.unpairedSurrogate(unit);
        } else {
            shown.character(unit);
        }
    }
    return shown.take();
}

} // namespace banksift
