#pragma once

#include "scan/VerdictIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// The report of a bank map as rows, each made when asked for: its title, its lines without their
// breaks, the row of a bank, and the text of any run of rows. Nothing is kept per row, and every
// member may be called from several threads at once.
class ReportLines {
public:
    // The statement that no bank is unused, a list's heading, or a bank's label.
    enum class Kind { Statement, Heading, Bank };

    explicit ReportLines(std::shared_ptr<const BankMap> banks);

    // 1 when no bank is unused, else both headings and a line for every bank.
    static std::int64_t CountLines(const BankMap& banks) noexcept;

    const BankMap& banks() const noexcept { return index_.banks(); }
    const VerdictIndex& index() const noexcept { return index_; }
    std::string_view title() const noexcept;
    std::int64_t count() const noexcept { return count_; }
    bool listsBanks() const noexcept { return count_ > 1; }

    // row lies below count().
    Kind kindOf(std::int64_t row) const noexcept;

    // The bank that row lists, or -1 for the statement and the headings.
    std::int64_t bankOf(std::int64_t row) const noexcept;

    // The row that lists bank, or -1 when the report lists no bank or the map has no such bank.
    std::int64_t rowOf(std::int64_t bank) const noexcept;

    std::string line(std::int64_t row) const;

    // Characters of text(first, last, lineBreak), found without making it.
    std::int64_t textLength(std::int64_t first, std::int64_t last,
                            std::string_view lineBreak) const noexcept;

    // Rows first to last, both included, with lineBreak between two rows; empty when last is
    // before first.
    std::string text(std::int64_t first, std::int64_t last, std::string_view lineBreak) const;

    // The whole report: every line of the lists followed by lineBreak, the statement alone.
    std::string reportText(std::string_view lineBreak) const;

    // The lines among which the widest one is, whatever the font: the headings and the last
    // bank's label, or the statement.
    std::vector<std::string> widestCandidates() const;

private:
    std::int64_t usedHeadingRow() const noexcept { return index_.unused() + 1; }

    // Characters of the labels of the count banks of verdict used from the one of rank first.
    std::int64_t labelsLength(bool used, std::int64_t first, std::int64_t count) const noexcept;

    // Rows first to last, each followed by lineBreak but the last when trailingBreak is false.
    std::string writeRows(std::int64_t first, std::int64_t last, std::string_view lineBreak,
                          bool trailingBreak) const;

    // Writes the labels of count banks of verdict used from bank on, each followed by lineBreak.
    char* writeLabels(char* at, bool used, std::int64_t bank, std::int64_t count,
                      std::string_view lineBreak) const noexcept;

    VerdictIndex index_;
    std::int64_t count_;
};

} // namespace banksift
