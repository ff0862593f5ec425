#pragma once

#include "scan/BankMap.h"
#include "scan/FreeRanges.h"
#include "scan/Rom.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The report's words about a log's header and its ROM, shared by the window and the console.
namespace banksift {

// "ROM: game.nes (iNES, 16-byte header, PRG 256 KiB, CHR 128 KiB)"; empty when no ROM is used.
std::string RomLine(const RomCheck& rom);

// "ROM game.nes not used: its iNES header gives a PRG size of 0"; the problem alone when no file
// is named ("No ROM chosen"); empty when there is nothing to say.
std::string RomProblemLine(const RomCheck& rom);

// "The log has 400 KiB of flags, but its ROM implies 384 KiB (PRG 256 KiB + CHR 128 KiB); the log
// is reported as it is"; empty when they match or no ROM is used.
std::string LengthLine(const BankMap& log, const RomCheck& rom);

// The lines above the summary: the log's header, its checksum, then the ROM's lines; those that
// say nothing left out.
std::vector<std::string> LogNotes(const BankMap& log, const RomCheck& rom);

// "PRG (program), 256 KiB"
std::string PartHeading(const LogPart& part);

// "padding FF", "holds data", "past the ROM's end", "padding FF, then past the ROM's end"; empty
// when the bytes were not read.
std::string DescribeRomBytes(const RomBytes& bytes);

// One part of the log as the ROM sees it: the part's bank b is the log's bank firstBank + b.
struct RomPartView {
    const RomCheck* rom = nullptr; // none: nothing to add
    std::int64_t firstBank = 0;
    int digits = 6; // of every ROM offset of the log

    bool hasRom() const noexcept { return rom != nullptr && rom->hasRom(); }
    RomPartView(const RomCheck* check, std::int64_t first, const BankMap& log);
    RomPartView() = default;

    // What the ROM holds at the run's banks.
    RomBytes bytesAt(const FreeRanges::Run& run) const noexcept;
};

// Appends ", ROM 0x054010-0x06000F, padding FF" for the log's bytes first to last: their ROM
// offsets and what the ROM holds there.
void AppendRomSpan(std::string& line, const RomCheck& rom, std::int64_t first, std::int64_t last,
                   int digits, const RomBytes& bytes);

// Appends the ROM's note for the run of ranges; nothing without a ROM.
void AppendRomNote(std::string& line, const FreeRanges& ranges, const FreeRanges::Run& run,
                   const RomPartView& view);

// The ranges' line of run r with its ROM note.
std::string RangeLine(const FreeRanges& ranges, std::int64_t r, const RomPartView& view);

// The lines of runs first to last with their ROM notes, lineBreak between two.
std::string RangeText(const FreeRanges& ranges, std::int64_t first, std::int64_t last,
                      std::string_view lineBreak, const RomPartView& view);

// What runs of never-accessed bytes come to in the ROM: bytes that are padding, that hold data,
// that lie past the ROM's end, and that were not read (a ROM changed since its check).
struct PaddingTotals {
    std::int64_t padding = 0;
    std::int64_t data = 0;
    std::int64_t pastEnd = 0;
    std::int64_t unread = 0;

    std::int64_t all() const noexcept { return padding + data + pastEnd + unread; }
    // Counts the log's bytes first to last, where the ROM holds bytes: the part of a run that
    // goes on past the ROM's end counts there.
    void add(const RomLayout& layout, std::int64_t first, std::int64_t last,
             const RomBytes& bytes) noexcept;
    friend bool operator==(const PaddingTotals&, const PaddingTotals&) = default;
};
PaddingTotals TotalPadding(const FreeRanges& ranges, const RomPartView& view);

// "Unused 148 KiB: 120 KiB padding, 28 KiB holding data, 4 KiB past the ROM's end": what names
// the total ("Unused", "Free"), then its split; the last two only when there are such bytes.
std::string PaddingLine(std::string_view what, const PaddingTotals& totals);

// The line of the unused banks' bytes; empty without a ROM or unused banks.
std::string PaddingLine(const FreeRanges& ranges, const RomPartView& view);

} // namespace banksift
