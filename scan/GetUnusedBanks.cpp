/*
 * Scans a log's banks and turns the result into a report of title and text. Both GetUnusedBanks
 * overloads end in the ReportOf that takes a shared pointer, where the report is put together.
 */
#include "scan/BankScan.h"
#include "scan/ReportLines.h"
#include "scan/ReportText.h"

namespace banksift {

Report ReportOf(std::shared_ptr<const BankMap> banks) {
    const ReportLines lines(std::move(banks));
    // The report gets a title string of its own, since lines ends with this call.
    return {std::string(lines.title()), lines.reportText(ReportText::LineBreak)};
}

Report ReportOf(BankMap banks) {
    return ReportOf(std::make_shared<const BankMap>(std::move(banks)));
}

Report GetUnusedBanks(std::string_view directory, std::string_view name) {
    return ReportOf(std::move(*ScanBanks(directory, name)));
}

std::optional<Report> GetUnusedBanks(std::string_view directory, std::string_view name,
                                     const ScanProgress& progress) {
    std::optional<BankMap> banks = ScanBanks(directory, name, progress);
    if (!banks)
        return std::nullopt;
    return ReportOf(std::move(*banks));
}

} // namespace banksift
