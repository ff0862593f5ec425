#pragma once

#include "scan/ReportLines.h"
#include "window/report/ReportRows.h"

namespace banksift {

// The report's lines as the window shows them: the scan's report lines, turned into the window's
// text when a row is painted or read.
class ReportModel final : public ReportRows {
public:
    explicit ReportModel(std::shared_ptr<const BankMap> banks);

    const ReportLines& lines() const noexcept { return lines_; }
    QString title() const;

    // The row that lists bank, or -1 when the report lists no bank.
    qint64 rowOfBank(qint64 bank) const noexcept { return lines_.rowOf(bank); }

    qint64 lineCount() const override { return lines_.count(); }
    QString line(qint64 row) const override;
    bool isHeading(qint64 row) const override;
    QString joinedLines(qint64 first, qint64 last) const override;
    QStringList widestCandidates() const override;
    Banks banksOf(qint64 row) const override;

private:
    ReportLines lines_;
};

} // namespace banksift
