#include "scan/Hex.h"
#include "window/navigation/NativeName.h"

#include <QFile>
#include <QStringDecoder>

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

} // namespace

QString ShownText(std::string_view native) {
    QString shown;
    shown.reserve(static_cast<qsizetype>(native.size()));
    std::size_t validStart = 0;
    std::size_t at = 0;
    // A byte order mark at the start is a character of the name, not a mark to drop.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                    QStringDecoder::Flag::ConvertInitialBom);
    const auto flushValid = [&] {
        shown += decode(
            QByteArrayView(native.data() + validStart, static_cast<qsizetype>(at - validStart)));
    };
    while (at < native.size()) {
        const std::size_t length = SequenceLength(native.substr(at));
        if (length > 0) {
            at += length;
            continue;
        }
        flushValid();
        const auto stray = static_cast<unsigned char>(native[at]);
        shown += QLatin1String("\\x") + QString::fromStdString(Hex(stray, 2));
        validStart = ++at;
    }
    flushValid();
    return EscapeMisleading(shown);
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

} // namespace banksift
