#include "scan/RomReport.h"

#include "scan/ByteSize.h"
#include "scan/FreeSpaceText.h"
#include "scan/Hex.h"
#include "scan/HexOffset.h"
#include "scan/LogLayout.h"

namespace banksift {

namespace {

std::string SizeOf(std::int64_t bytes) {
    if (bytes > 0 && bytes % 1024 == 0)
        return FormatByteSize(bytes);
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace

std::string RomLine(const RomCheck& rom) {
    if (!rom.hasRom())
        return {};
    const RomLayout& layout = *rom.layout();
    std::string line = "ROM: " + rom.name() + " (";
    switch (layout.kind) {
    case RomKind::INes:
    case RomKind::Nes20:
        line += layout.kind == RomKind::Nes20 ? "NES 2.0, " : "iNES, ";
        line += layout.trainer ? "16-byte header and 512-byte trainer" : "16-byte header";
        line += ", PRG " + SizeOf(layout.prgSize) + ", CHR ";
        line += layout.chrSize == 0 ? std::string("none") : SizeOf(layout.chrSize);
        break;
    case RomKind::SnesCopier:
        line += "512-byte copier header";
        break;
    case RomKind::Other:
        line += "no header: ROM offsets are the log's";
        break;
    }
    return line + ")";
}

std::string RomProblemLine(const RomCheck& rom) {
    if (rom.problem().empty())
        return {};
    if (rom.name().empty())
        return rom.problem();
    return "ROM " + rom.name() + " not used: " + rom.problem();
}

std::string LengthLine(const BankMap& log, const RomCheck& rom) {
    if (!rom.hasRom())
        return {};
    const RomLayout& layout = *rom.layout();
    const std::int64_t implied = layout.impliedLogSize();
    if (implied == log.length())
        return {};
    std::string line =
        "The log has " + SizeOf(log.length()) + " of flags, but its ROM implies " + SizeOf(implied);
    if (layout.isINes())
        line += " (PRG " + SizeOf(layout.prgSize) + " + CHR " + SizeOf(layout.chrSize) + ")";
    return line + "; the log is reported as it is";
}

std::vector<std::string> LogNotes(const BankMap& log, const RomCheck& rom) {
    std::vector<std::string> notes;
    for (std::string line : {LayoutLine(log.layout()), ChecksumLine(log.layout()), RomLine(rom),
                             RomProblemLine(rom), LengthLine(log, rom)})
        if (!line.empty())
            notes.push_back(std::move(line));
    return notes;
}

std::string PartHeading(const LogPart& part) {
    return part.name + " (" + part.description + "), " + SizeOf(part.banks * BankSize);
}

std::string DescribeRomBytes(const RomBytes& bytes) {
    std::string text;
    switch (bytes.kind) {
    case RomBytes::Kind::Padding:
        text = "padding " + Hex(bytes.value, 2);
        break;
    case RomBytes::Kind::Data:
        text = "holds data";
        break;
    case RomBytes::Kind::PastEnd:
        return "past the ROM's end";
    case RomBytes::Kind::Unchecked:
        return {};
    }
    if (bytes.reachesPastEnd)
        text += ", then past the ROM's end";
    return text;
}

RomPartView::RomPartView(const RomCheck* check, std::int64_t first, const BankMap& log)
    : rom(check), firstBank(first) {
    if (hasRom())
        digits = OffsetDigits(rom->layout()->romOffset(log.length()));
}

RomBytes RomPartView::bytesAt(const FreeRanges::Run& run) const noexcept {
    return rom->bytesAt(firstBank + run.first, firstBank + run.last);
}

void AppendRomSpan(std::string& line, const RomCheck& rom, std::int64_t first, std::int64_t last,
                   int digits, const RomBytes& bytes) {
    line += ", ROM ";
    AppendOffset(line, rom.layout()->romOffset(first), digits);
    line += '-';
    AppendOffset(line, rom.layout()->romOffset(last), digits);
    const std::string described = DescribeRomBytes(bytes);
    if (!described.empty())
        line += ", " + described;
}

void AppendRomCsvFields(std::string& row, const RomCheck& rom, std::int64_t first,
                        std::int64_t last, int digits, const RomBytes& bytes) {
    row += ',';
    AppendOffset(row, rom.layout()->romOffset(first), digits);
    row += ',';
    AppendOffset(row, rom.layout()->romOffset(last), digits);
    row += ',';
    FreeSpaceText::AppendCsvField(row, DescribeRomBytes(bytes));
    if (!rom.parts().empty())
        row += ',' + PartsOf(rom, first, last);
}

void AppendRomNote(std::string& line, const FreeRanges& ranges, const FreeRanges::Run& run,
                   const RomPartView& view) {
    if (!view.hasRom())
        return;
    const std::int64_t base = view.firstBank * BankSize;
    AppendRomSpan(line, *view.rom, base + ranges.firstByte(run), base + ranges.lastByte(run),
                  view.digits, view.bytesAt(run));
}

std::string RangeLine(const FreeRanges& ranges, std::int64_t r, const RomPartView& view) {
    std::string line = ranges.line(r);
    AppendRomNote(line, ranges, ranges.run(r), view);
    return line;
}

std::string RangeText(const FreeRanges& ranges, std::int64_t first, std::int64_t last,
                      std::string_view lineBreak, const RomPartView& view) {
    if (!view.hasRom())
        return ranges.text(first, last, lineBreak);
    std::string text;
    for (std::int64_t r = first; r <= last; ++r) {
        if (r > first)
            text += lineBreak;
        text += RangeLine(ranges, r, view);
    }
    return text;
}

std::string RomCsvHead(std::string_view logPath, const RomPartView& view,
                       std::string_view lineBreak) {
    const RomCheck& rom = *view.rom;
    std::string head = FreeSpaceText::CsvHead(logPath, lineBreak);
    const std::size_t firstBreak = head.find(lineBreak);
    head.insert(firstBreak,
                rom.parts().empty() ? ",rom_first,rom_last,rom" : ",rom_first,rom_last,rom,part");
    head += "rom,";
    FreeSpaceText::AppendCsvField(head, rom.path());
    head += lineBreak;
    return head;
}

std::string RangeCsvRows(const FreeRanges& ranges, std::int64_t first, std::int64_t last,
                         std::string_view lineBreak, const RomPartView& view) {
    std::string text;
    const std::int64_t base = view.firstBank * BankSize;
    for (std::int64_t r = first; r <= last; ++r) {
        text += ranges.csvRows(r, r, {});
        const FreeRanges::Run run = ranges.run(r);
        AppendRomCsvFields(text, *view.rom, base + ranges.firstByte(run),
                           base + ranges.lastByte(run), view.digits, view.bytesAt(run));
        text += lineBreak;
    }
    return text;
}

PaddingTotals TotalPadding(const FreeRanges& ranges, const RomPartView& view) {
    PaddingTotals totals;
    if (!view.hasRom())
        return totals;
    for (std::int64_t r = 0; r < ranges.count(); ++r) {
        const FreeRanges::Run run = ranges.run(r);
        const std::int64_t size = ranges.lastByte(run) - ranges.firstByte(run) + 1;
        switch (view.bytesAt(run).kind) {
        case RomBytes::Kind::Padding:
            totals.padding += size;
            break;
        case RomBytes::Kind::PastEnd:
            totals.pastEnd += size;
            break;
        default:
            totals.data += size;
        }
    }
    return totals;
}

std::string PaddingLine(const FreeRanges& ranges, const RomPartView& view) {
    const PaddingTotals totals = TotalPadding(ranges, view);
    const std::int64_t all = totals.padding + totals.data + totals.pastEnd;
    if (!view.hasRom() || all == 0)
        return {};
    std::string line = "Unused " + FormatByteSize(all) + ": " + FormatByteSize(totals.padding) +
                       " padding, " + FormatByteSize(totals.data) + " holding data";
    if (totals.pastEnd > 0)
        line += ", " + FormatByteSize(totals.pastEnd) + " past the ROM's end";
    return line;
}

} // namespace banksift
