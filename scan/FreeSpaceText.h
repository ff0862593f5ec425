#pragma once

#include "scan/FreeSpace.h"
#include "scan/RomReport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The words of the free-space lines, the CSV and the summary, shared by the window and the console
// program so that both write the same bytes. All of it is ASCII.
namespace banksift::FreeSpaceText {

// "1A, 0x01A000-0x01A0FF, 256 bytes": the run's bank in the chosen size, its first and last byte,
// its size; "4096 bytes (4 KiB)" where the size is whole KiB.
void AppendLine(std::string& text, const FreeRun& run, std::int64_t bankSize, int offsetDigits);

// "Runs of at least 256 bytes in 4 KiB banks: 12 runs, 40 KiB, of which 8 KiB in used banks".
std::string Summary(const FreeSpaceTotals& totals, FreeSpaceChoice choice);

// "PRG: 14 runs, 50 KiB", the runs and free bytes of one part of the log.
std::string PartSummary(std::string_view part, const FreeSpaceTotals& totals);

// The whole summary above the lines, lineBreak between its lines: the totals; with a ROM in
// parts each part's ("PRG: 14 runs, 50 KiB; CHR: being read" while runsOf gives none for a block
// the part shares); with a ROM the free total split by what the ROM holds there ("Free 40 KiB:
// 32 KiB padding, 8 KiB holding data"; "Free 40 KiB: padding being read" until split is known).
std::string SummaryOf(const FreeSpaceRuns& runs,
                      const std::function<FreeSpaceRuns::BlockRuns(std::int64_t block)>& runsOf,
                      const std::optional<PaddingTotals>& split, std::string_view lineBreak);

// The text of the choice's menu: "16 bytes", "1 KiB"; "4 KiB banks".
std::string RunSizeName(int size);
std::string BankSizeName(int bank);

// A field of CSV: as it is, or quoted with its quotes doubled when it holds a comma, a quote or a
// line break.
void AppendCsvField(std::string& text, std::string_view field);

} // namespace banksift::FreeSpaceText
