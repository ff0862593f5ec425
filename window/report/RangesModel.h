#pragma once

#include "scan/FreeRanges.h"
#include "scan/RomReport.h"
#include "window/report/ReportRows.h"

#include <algorithm>

namespace banksift {

// The unused banks as runs, one row a run, each made from the bank map when it is asked for; one
// row that says so when no bank is unused.
class RangesModel final : public ReportRows {
public:
    // With a ROM, each line also gives the run's ROM offsets and what the ROM holds there.
    explicit RangesModel(std::shared_ptr<const BankMap> banks, RomPartView rom = {});

    static const QString NoneUnused;

    const FreeRanges& ranges() const noexcept { return ranges_; }
    const RomPartView& rom() const noexcept { return rom_; }
    qint64 lineCount() const override { return std::max<qint64>(1, ranges_.count()); }
    QString line(qint64 row) const override;
    bool isHeading(qint64 /*row*/) const override { return false; }

    // The row of the run that holds bank or, for a used bank, of the next run (the last run when
    // none follows); -1 when no bank is unused.
    qint64 rowOfBank(qint64 bank) const noexcept;

    // The banks that rowOfBank gives row for: from the bank after the run before on, to the run's
    // last bank, or to the log's last bank for the last run.
    Banks banksOf(qint64 row) const override;

    // The rows from first to last, both included, joined by line feeds; safe on any thread.
    QString joinedLines(qint64 first, qint64 last) const override;

    // The lines among which the widest one is.
    QStringList widestCandidates() const override;

private:
    FreeRanges ranges_;
    RomPartView rom_;
};

} // namespace banksift
