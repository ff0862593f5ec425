#include "window/navigation/NativeName.h"

#include <QFile>

namespace banksift {

namespace {

// Length of the well-formed UTF-8 sequence that starts text, or 0 when none does.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// The code point of a well-formed sequence of the given length.
char32_t Decode(std::string_view sequence, std::size_t length) {
    constexpr unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(sequence[0]) & LeadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return point;
}

} // namespace

QString ShownText(std::string_view native) {
    ShownTextWriter shown(static_cast<qsizetype>(native.size()));
    for (std::size_t at = 0; at < native.size();) {
        const std::size_t length = SequenceLength(native.substr(at));
        if (length == 0) {
            shown.strayByte(static_cast<unsigned char>(native[at++]));
            continue;
        }
        shown.character(Decode(native.substr(at), length));
        at += length;
    }
    return shown.take();
}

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
