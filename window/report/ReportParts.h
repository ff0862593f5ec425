#pragma once

#include "scan/BankMap.h"
#include "scan/RomReport.h"
#include "window/report/PartRows.h"
#include "window/report/RangesModel.h"
#include "window/report/ReportModel.h"

#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

namespace banksift {

class BankMapView;

// What the log's header and its ROM add to a report: the lines that say what was found, and, for a
// program in parts (PRG, then CHR), a map and the lines of each part under its own heading, each
// part's banks numbered from 0 and counted in its own totals alone. A log without a ROM gets
// nothing but the header's lines.
class ReportParts {
public:
    // The widgets are children of parent; the map of the whole log stays the dialog's.
    ReportParts(std::shared_ptr<const BankMap> banks, QWidget* parent);
    ~ReportParts();
    ReportParts(const ReportParts&) = delete;
    ReportParts& operator=(const ReportParts&) = delete;

    const RomCheck* rom() const noexcept { return banks_->rom().get(); }
    bool split() const noexcept { return bankRows_ != nullptr; }

    // The ROM as the whole log sees it, for its Ranges lines.
    RomPartView wholeRom() const { return {rom(), 0, *banks_}; }

    // The header's and the ROM's lines, and the padding line of an unsplit log; hidden when empty.
    QLabel* notes() const noexcept { return notes_; }
    QString notesText() const;

    // With parts: each part's heading, padding line and map, in a column; else none.
    QWidget* maps() const noexcept { return maps_; }
    const std::vector<BankMapView*>& partMaps() const noexcept { return partMaps_; }

    // With parts, the lines of the views; else none.
    const PartRows<ReportModel>* bankRows() const noexcept { return bankRows_.get(); }
    const PartRows<RangesModel>* rangeRows() const noexcept { return rangeRows_.get(); }

    // "PRG (program), 32 KiB: 8 banks: 2 unused (8 KiB), 6 used", a line a part.
    QString summary() const;

    // Whether the ROM holds padding at banks first to last of the whole log.
    bool isPadding(qint64 first, qint64 last) const;

private:
    std::shared_ptr<const BankMap> banks_;
    std::vector<std::shared_ptr<const BankMap>> partBanks_;
    std::unique_ptr<PartRows<ReportModel>> bankRows_;
    std::unique_ptr<PartRows<RangesModel>> rangeRows_;
    QLabel* notes_ = nullptr;
    QWidget* maps_ = nullptr;
    std::vector<BankMapView*> partMaps_; // deleted with maps_, before the part maps go
};

} // namespace banksift
