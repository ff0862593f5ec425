/*
 * Turns runs of unused banks into rows of text, and banks into rows and back. Nothing is stored
 * per row: the runs come from ranges_ and the wording from RangeLine and RangeText, which take the
 * ROM's view along. Having no runs is a case of its own in each method, because the list then
 * still has one row, which belongs to no run.
 */
#include "window/report/RangesModel.h"

#include "scan/BankLabel.h"

#include <algorithm>

namespace banksift {

const QString RangesModel::NoneUnused =
    QString::fromLatin1(NoRangesLine.data(), static_cast<qsizetype>(NoRangesLine.size()));

RangesModel::RangesModel(std::shared_ptr<const BankMap> banks, RomPartView rom)
    : ranges_(std::move(banks)), rom_(rom) {}

QString RangesModel::line(qint64 row) const {
    if (ranges_.count() == 0)
        return NoneUnused;
    return QString::fromStdString(RangeLine(ranges_, row, rom_));
}

qint64 RangesModel::rowOfBank(qint64 bank) const noexcept {
    if (ranges_.count() == 0 || bank < 0 || bank >= ranges_.banks().size())
        return -1;
    // A bank after the last run has no run to go to, and the bound gives it the last row. With
    // runs 2-3 and 6-7 in 10 banks, bank 4 gives row 1, and so does bank 9.
    return std::min(ranges_.runAtOrAfter(bank), ranges_.count() - 1);
}

ReportRows::Banks RangesModel::banksOf(qint64 row) const {
    const std::int64_t banks = ranges_.banks().size();
    const std::int64_t runs = ranges_.count();
    if (banks == 0 || row < 0 || row >= lineCount())
        return {};
    if (runs == 0)
        return {0, banks - 1};
    // The rows share out the whole log without gaps: with runs 2-3 and 6-7 in 10 banks, row 0 has
    // banks 0 to 3 and row 1 has 4 to 9. This must stay the reverse of rowOfBank.
    return {row == 0 ? 0 : ranges_.run(row - 1).last + 1,
            row == runs - 1 ? banks - 1 : ranges_.run(row).last};
}

QString RangesModel::joinedLines(qint64 first, qint64 last) const {
    if (ranges_.count() == 0)
        return NoneUnused;
    return QString::fromStdString(RangeText(ranges_, first, last, "\n", rom_));
}

// The longest labels and offsets in one digit each, since digits differ in width, and the longest
// size.
QStringList RangesModel::widestCandidates() const {
    if (ranges_.count() == 0)
        return {NoneUnused};
    // The highest bank number sets the digits. Without runs the method has returned already, so
    // there is at least one bank here.
    const auto labelDigits = static_cast<qsizetype>(BankLabelDigits(ranges_.banks().size() - 1));
    const auto offsetDigits = static_cast<qsizetype>(ranges_.offsetDigits());
    const QChar dash(QLatin1Char('-'));
    QStringList lines;
    for (const char digit : {'0', '8', 'D', 'F'}) {
        const QString label(labelDigits, QLatin1Char(digit));
        const QString offset = QStringLiteral("0x") + QString(offsetDigits, QLatin1Char(digit));
        // A made-up line with every clause at its longest, so four candidates do however many runs
        // there are.
        QString line = label + dash + label + QStringLiteral(", ") + offset + dash + offset +
                       QStringLiteral(", 1023.9 MiB; tail read at ") + offset + dash + offset;
        if (rom_.hasRom()) {
            const QString romOffset =
                QStringLiteral("0x") + QString(rom_.digits, QLatin1Char(digit));
            line += QStringLiteral(", ROM ") + romOffset + QLatin1Char('-') + romOffset +
                    QStringLiteral(", padding FF, then past the ROM's end");
        }
        lines.append(line);
    }
    return lines;
}

} // namespace banksift
