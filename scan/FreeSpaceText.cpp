/*
 * Builds the words for free-space lines, CSV fields and summaries. The Append functions add to the
 * end of the caller's string and keep what it holds; the others return a new one. SummaryOf joins
 * the pieces: Summary for the totals, PartSummary for a ROM's parts, then the padding split. The
 * choice holds indexes into the size tables, while AppendLine takes its bank size in bytes.
 */
#include "scan/FreeSpaceText.h"

#include "scan/BankLabel.h"
#include "scan/ByteSize.h"
#include "scan/HexOffset.h"

#include <charconv>

namespace banksift::FreeSpaceText {

namespace {

// The longest 64-bit number takes 20 characters with its sign, so 24 leave to_chars no way to fail
// and its error code goes unread.
void AppendNumber(std::string& text, std::int64_t number) {
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    text.append(digits.data(), written.ptr);
}

// "4 KiB" for whole KiB below a MiB, "1 MiB" and so on above.
void AppendWholeSize(std::string& text, std::int64_t bytes) {
    // Needs bytes to be whole KiB, as the division below drops any rest. 1572864 bytes are no
    // whole MiB and give "1536 KiB".
    constexpr std::int64_t MiB = std::int64_t{1} << 20;
    if (bytes % MiB == 0) {
        AppendNumber(text, bytes / MiB);
        text += " MiB";
        return;
    }
    AppendNumber(text, bytes / 1024);
    text += " KiB";
}

} // namespace

void AppendLine(std::string& text, const FreeRun& run, std::int64_t bankSize, int offsetDigits) {
    // The label follows the run's first byte alone: 0x1A000 / 4096 is 26, bank 1A.
    AppendBankLabel(text, run.first / bankSize);
    text += ", ";
    AppendOffset(text, run.first, offsetDigits);
    text += '-';
    AppendOffset(text, run.last, offsetDigits);
    text += ", ";
    AppendNumber(text, run.size());
    text += run.size() == 1 ? " byte" : " bytes";
    if (run.size() % 1024 == 0) {
        text += " (";
        AppendWholeSize(text, run.size());
        text += ')';
    }
}

void AppendCsvField(std::string& text, std::string_view field) {
    // An empty field matches nothing here and goes in without quotes.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        text += field;
        return;
    }
    text += '"';
    for (const char c : field) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

std::string PartSummary(std::string_view part, const FreeSpaceTotals& totals) {
    std::string text(part);
    text += ": ";
    AppendNumber(text, totals.runs);
    text += totals.runs == 1 ? " run, " : " runs, ";
    AppendByteSize(text, totals.bytes);
    return text;
}

std::string RunSizeName(int size) {
    std::string text;
    // size is an index, not a count of bytes; a negative one turns into a huge value, which at
    // refuses like one past the end.
    const std::int64_t bytes = FreeRunSizes.at(static_cast<std::size_t>(size));
    if (bytes % 1024 == 0) {
        AppendWholeSize(text, bytes);
        return text;
    }
    AppendNumber(text, bytes);
    return text + " bytes";
}

std::string BankSizeName(int bank) {
    std::string text;
    AppendWholeSize(text, FreeBankSizes.at(static_cast<std::size_t>(bank)));
    return text + " banks";
}

std::string Summary(const FreeSpaceTotals& totals, FreeSpaceChoice choice) {
    std::string text = "Runs of at least ";
    text += RunSizeName(choice.size);
    text += " in ";
    text += BankSizeName(choice.bank);
    text += ": ";
    AppendNumber(text, totals.runs);
    text += totals.runs == 1 ? " run, " : " runs, ";
    AppendByteSize(text, totals.bytes);
    text += ", of which ";
    AppendByteSize(text, totals.bytesInUsedBanks);
    text += " in used banks";
    return text;
}

std::string SummaryOf(const FreeSpaceRuns& runs,
                      const std::function<FreeSpaceRuns::BlockRuns(std::int64_t)>& runsOf,
                      const std::optional<PaddingTotals>& split, std::string_view lineBreak) {
    std::string text = Summary(runs.totals(), runs.choice());
    const RomCheck* rom = runs.rom();
    // Without a ROM there are neither parts nor padding to tell apart, so the totals stand alone.
    if (rom == nullptr)
        return text;
    // Graphics are counted apart: their free bytes are no room for code.
    for (std::size_t p = 0; p < rom->parts().size(); ++p) {
        const LogPart& part = rom->parts()[p];
        text += p == 0 ? lineBreak : "; ";
        // The part's end counts its banks in the fixed BankSize, whatever bank size the choice
        // has.
        const std::optional<FreeSpaceTotals> totals =
            runs.totalsIn(part.logBegin(), part.logBegin() + part.banks * BankSize, runsOf);
        text += totals ? PartSummary(part.name, *totals) : part.name + ": being read";
    }
    // With no free bytes there is nothing to split, even when split is set.
    if (runs.totals().bytes == 0)
        return text;
    text += lineBreak;
    if (split)
        text += PaddingLine("Free", *split);
    else
        text += "Free " + FormatByteSize(runs.totals().bytes) + ": padding being read";
    return text;
}

} // namespace banksift::FreeSpaceText
