/*
 * Works out the report's rows from an index of used and unused banks: row 0 is the unused heading,
 * the unused banks follow, then the used heading and the used banks; with no unused bank the
 * statement is the only row. Single rows are found by rank and select. Longer texts are first
 * measured by textLength and then filled in by writeRows, so the two must agree to the character.
 */
#include "scan/ReportLines.h"

#include "scan/BankLabel.h"
#include "scan/BankScan.h"
#include "scan/ReportText.h"

#include <algorithm>
#include <bit>

namespace banksift {

namespace {

// Returns the place after the text, so that writes can be chained; the caller has made the room.
char* WriteText(char* at, std::string_view text) {
    return std::copy(text.begin(), text.end(), at);
}

} // namespace

// index_ is declared before count_, so it already holds the map when the lines are counted.
ReportLines::ReportLines(std::shared_ptr<const BankMap> banks)
    : index_(std::move(banks)), count_(CountLines(index_.banks())) {}

std::int64_t ReportLines::CountLines(const BankMap& banks) noexcept {
    // 8 banks of which 3 are unused give 10 rows, with the used heading at row 4. A list has at
    // least 3 rows, which is why listsBanks() can go by the count.
    return banks.countUnused() == 0 ? 1 : 2 + banks.size();
}

std::string_view ReportLines::title() const noexcept {
    return listsBanks() ? ReportText::UnusedTitle : ReportText::NoneUnusedTitle;
}

ReportLines::Kind ReportLines::kindOf(std::int64_t row) const noexcept {
    if (!listsBanks())
        return Kind::Statement;
    // The used heading is there even when all banks are unused; it is then the last row.
    return row == 0 || row == usedHeadingRow() ? Kind::Heading : Kind::Bank;
}

std::int64_t ReportLines::bankOf(std::int64_t row) const noexcept {
    if (kindOf(row) != Kind::Bank)
        return -1;
    const std::int64_t usedHeading = usedHeadingRow();
    // Ranks start at 0 after each heading: with 3 unused banks, row 2 is unused rank 1 and row 5
    // is used rank 0.
    return row < usedHeading ? index_.select(false, row - 1)
                             : index_.select(true, row - usedHeading - 1);
}

std::int64_t ReportLines::rowOf(std::int64_t bank) const noexcept {
    if (!listsBanks() || bank < 0 || bank >= banks().size())
        return -1;
    // The rank counts banks of the same verdict only, which makes this the inverse of bankOf.
    const std::int64_t rank = index_.rankOf(bank);
    return banks().isUsed(bank) ? usedHeadingRow() + 1 + rank : 1 + rank;
}

std::string ReportLines::line(std::int64_t row) const {
    if (!listsBanks())
        return std::string(ReportText::NoneUnused);
    if (row == 0)
        return std::string(ReportText::UnusedHeading);
    if (row == usedHeadingRow())
        return std::string(ReportText::UsedHeading);
    return BankLabel(bankOf(row));
}

std::int64_t ReportLines::labelsLength(bool used, std::int64_t first,
                                       std::int64_t count) const noexcept {
    const std::int64_t end = first + count; // one past the last rank
    const std::int64_t banks = this->banks().size();
    // Every label has two digits, and one more for each power of 16 from 0x100 that its bank
    // reaches.
    std::int64_t length = 2 * count;
    // Banks of one verdict ascend, so those with longer labels are the last ranks. For 0x120
    // banks, all unused, 2 × 288 digits and 288 - 256 more make 608.
    for (std::int64_t from = 0x100; from < banks; from *= 16) {
        const std::int64_t usedBelow = index_.usedBefore(from);
        const std::int64_t below = used ? usedBelow : from - usedBelow; // of the verdict
        // The clamp adds nothing when the whole run lies below from, and one for each label when
        // none of it does.
        length += end - std::clamp(below, first, end);
    }
    return length;
}

std::int64_t ReportLines::textLength(std::int64_t first, std::int64_t last,
                                     std::string_view lineBreak) const noexcept {
    if (last < first)
        return 0;
    // One break fewer than rows, as none follows the last.
    std::int64_t length = (last - first) * static_cast<std::int64_t>(lineBreak.size());
    if (!listsBanks())
        return length + static_cast<std::int64_t>(ReportText::NoneUnused.size());
    const std::int64_t usedHeading = usedHeadingRow();
    if (first == 0)
        length += static_cast<std::int64_t>(ReportText::UnusedHeading.size());
    if (first <= usedHeading && usedHeading <= last)
        length += static_cast<std::int64_t>(ReportText::UsedHeading.size());
    // The runs of rows within each list, as ranks among the banks of its verdict.
    const std::int64_t unusedFrom = std::max<std::int64_t>(first, 1);
    // Each list is clipped to the asked rows. With 8 banks, 3 of them unused, rows 3 to 6 leave
    // unused rank 2 and used ranks 0 and 1; row 4 is the heading counted above.
    const std::int64_t unusedTo = std::min(last, usedHeading - 1);
    if (unusedFrom <= unusedTo)
        length += labelsLength(false, unusedFrom - 1, unusedTo - unusedFrom + 1);
    const std::int64_t usedFrom = std::max(first, usedHeading + 1);
    const std::int64_t usedTo = std::min(last, count_ - 1);
    if (usedFrom <= usedTo)
        length += labelsLength(true, usedFrom - usedHeading - 1, usedTo - usedFrom + 1);
    return length;
}

// A word of the map with no bank of the verdict costs one test; the line break is written by a
// copy of known length, so that a line costs a few stores.
template <typename WriteBreak>
char* WriteLabelsOf(char* at, const std::vector<std::uint64_t>& words, bool used, std::int64_t bank,
                    std::int64_t count, WriteBreak writeBreak) noexcept {
    // A set bit is a used bank; flipping the words lets the same loop look for unused ones.
    const std::uint64_t flip = used ? 0 : ~std::uint64_t{0};
    auto word = static_cast<std::size_t>(bank / BankMap::BanksPerWord);
    // Clears the banks of the first word that lie before the starting one.
    std::uint64_t bits =
        (words[word] ^ flip) & (~std::uint64_t{0} << (bank % BankMap::BanksPerWord));
    // The unused bits past the map's end are never reached: count stops within the map.
    for (; count > 0; --count) {
        // This search has no bound of its own, so count must not exceed the banks of the verdict
        // from bank on.
        while (bits == 0)
            bits = words[++word] ^ flip;
        at = WriteBankLabel(at, static_cast<std::int64_t>(word) * BankMap::BanksPerWord +
                                    std::countr_zero(bits));
        at = writeBreak(at);
        // Drops the lowest set bit, the bank just written: binary 10110 becomes 10100.
        bits &= bits - 1;
    }
    return at;
}

char* ReportLines::writeLabels(char* at, bool used, std::int64_t bank, std::int64_t count,
                               std::string_view lineBreak) const noexcept {
    const std::vector<std::uint64_t>& words = banks().words();
    if (lineBreak.size() == 2) // CR LF, the report's own
        return WriteLabelsOf(at, words, used, bank, count,
                             [first = lineBreak[0], second = lineBreak[1]](char* to) {
                                 to[0] = first;
                                 to[1] = second;
                                 return to + 2;
                             });
    if (lineBreak.size() == 1)
        return WriteLabelsOf(at, words, used, bank, count, [only = lineBreak[0]](char* to) {
            *to = only;
            return to + 1;
        });
    // Other lengths, an empty break included, take the general copy.
    return WriteLabelsOf(at, words, used, bank, count,
                         [lineBreak](char* to) { return WriteText(to, lineBreak); });
}

std::string ReportLines::writeRows(std::int64_t first, std::int64_t last,
                                   std::string_view lineBreak, bool trailingBreak) const {
    if (last < first)
        return {};
    // Sized exactly and filled in place, so a text of millions of lines is never copied.
    const std::int64_t length = textLength(first, last, lineBreak);
    // The extra room is for the break that the code below puts after the last row too; it is cut
    // off at the end unless asked for.
    std::string text(static_cast<std::size_t>(length) + lineBreak.size(), '\0');
    char* at = text.data();
    if (!listsBanks()) {
        at = WriteText(at, ReportText::NoneUnused);
        at = WriteText(at, lineBreak);
    }
    const std::int64_t usedHeading = usedHeadingRow();
    // Goes on by whole runs, so it turns at most four times: a heading, its banks, the other
    // heading, its banks.
    for (std::int64_t row = first; listsBanks() && row <= last;) {
        if (row == 0 || row == usedHeading) {
            at = WriteText(at, row == 0 ? ReportText::UnusedHeading : ReportText::UsedHeading);
            at = WriteText(at, lineBreak);
            ++row;
            continue;
        }
        const bool used = row > usedHeading;
        const std::int64_t listEnd = used ? count_ - 1 : usedHeading - 1;
        const std::int64_t rows = std::min(last, listEnd) - row + 1;
        const std::int64_t rank = used ? row - usedHeading - 1 : row - 1;
        // Only the first bank of a run is looked up; the others follow from the bits of the map.
        at = writeLabels(at, used, index_.select(used, rank), rows, lineBreak);
        row += rows;
    }
    if (!trailingBreak)
        text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string ReportLines::text(std::int64_t first, std::int64_t last,
                              std::string_view lineBreak) const {
    return writeRows(first, last, lineBreak, false);
}

std::string ReportLines::reportText(std::string_view lineBreak) const {
    return writeRows(0, count_ - 1, lineBreak, listsBanks());
}

std::vector<std::string> ReportLines::widestCandidates() const {
    if (!listsBanks())
        return {std::string(ReportText::NoneUnused)};
    return {std::string(ReportText::UnusedHeading), std::string(ReportText::UsedHeading),
            BankLabel(banks().size() - 1)};
}

} // namespace banksift
