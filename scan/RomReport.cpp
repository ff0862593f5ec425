/*
 * Turns a ROM check and the log's free ranges into the report's wording. One group of functions
 * describes the ROM itself and whether the length it implies fits the log, and LogNotes gathers
 * those lines. The other group adds ROM offsets, and what the ROM holds there, to the lines of
 * single runs, or sums them up by kind. A RomPartView carries the part's first bank and the offset
 * width through that second group. No file is read here: what the ROM holds comes from the
 * RomCheck or from the caller.
 */
#include "scan/RomReport.h"

#include "scan/ByteSize.h"
#include "scan/Hex.h"
#include "scan/HexOffset.h"
#include "scan/LogLayout.h"

#include <algorithm>

namespace banksift {

namespace {

// Only whole multiples of 1024 go to FormatByteSize; other counts are spelled out in bytes so that
// no remainder is hidden: 1536 gives "1536 bytes", 1 gives "1 byte" and 0 gives "0 bytes".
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
    // The strings of an initializer list are const, so line is taken by value: moving from that
    // copy is a real move and leaves the list alone. The list's order is the order of the notes.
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
        // Returns at once, since the suffix added below would say the same thing twice.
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
    // The width is taken from the ROM offset just past the log's last byte, the largest one
    // needed, so the offsets of all runs line up. Without a ROM the default width stays and is not
    // used.
    if (hasRom())
        digits = OffsetDigits(rom->layout()->romOffset(log.length()));
}

// Run banks count from the part's start, while the check counts from the log's, hence the shift:
// bank 3 of a part with firstBank 16 is looked up as 19. It dereferences rom, so callers must test
// hasRom() first.
RomBytes RomPartView::bytesAt(const FreeRanges::Run& run) const noexcept {
    return rom->bytesAt(firstBank + run.first, firstBank + run.last);
}

// Needs a check with a ROM, as the layout is dereferenced untested. Both offsets are computed from
// the log, so the last one may lie beyond the ROM file's end; the description then says so. For
// bytes that were not read, the offsets stand alone.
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
    // Without a ROM there are no notes to weave in, so the ranges build the whole text themselves.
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

// Splits the run at the ROM's end. With a file of 393232 bytes and a 16-byte header, romEnd is
// 393216; a run from 389120 to 397311 has size 8192, of which 4096 count as padding or data and
// 4096 as past the end.
void PaddingTotals::add(const RomLayout& layout, std::int64_t first, std::int64_t last,
                        const RomBytes& bytes) noexcept {
    const std::int64_t size = last - first + 1;
    // The log's offset of the first byte past the ROM's end.
    const std::int64_t romEnd = layout.fileSize - layout.headerSize;
    // A run that starts beyond romEnd gives a negative difference, which the clamp turns into 0;
    // one that ends before it is held to its own size.
    const std::int64_t inside = std::clamp<std::int64_t>(romEnd - first, 0, size);
    switch (bytes.kind) {
    case RomBytes::Kind::Padding:
        padding += inside;
        break;
    case RomBytes::Kind::Data:
        data += inside;
        break;
    case RomBytes::Kind::PastEnd:
        break;
    case RomBytes::Kind::Unchecked:
        // An unread run counts whole and returns here; going on would count its bytes past the
        // ROM's end a second time.
        unread += size;
        return;
    }
    pastEnd += size - inside;
}

PaddingTotals TotalPadding(const FreeRanges& ranges, const RomPartView& view) {
    PaddingTotals totals;
    if (!view.hasRom())
        return totals;
    const std::int64_t base = view.firstBank * BankSize;
    for (std::int64_t r = 0; r < ranges.count(); ++r) {
        const FreeRanges::Run run = ranges.run(r);
        totals.add(*view.rom->layout(), base + ranges.firstByte(run), base + ranges.lastByte(run),
                   view.bytesAt(run));
    }
    return totals;
}

std::string PaddingLine(std::string_view what, const PaddingTotals& totals) {
    std::string line(what);
    line += ' ' + FormatByteSize(totals.all()) + ": " + FormatByteSize(totals.padding) +
            " padding, " + FormatByteSize(totals.data) + " holding data";
    if (totals.pastEnd > 0)
        line += ", " + FormatByteSize(totals.pastEnd) + " past the ROM's end";
    if (totals.unread > 0)
        line += ", " + FormatByteSize(totals.unread) + " not read from the ROM";
    return line;
}

std::string PaddingLine(const FreeRanges& ranges, const RomPartView& view) {
    const PaddingTotals totals = TotalPadding(ranges, view);
    // Without a ROM the totals are all zero, and a split of nothing would only be noise in the
    // report.
    if (!view.hasRom() || totals.all() == 0)
        return {};
    return PaddingLine("Unused", totals);
}

} // namespace banksift
