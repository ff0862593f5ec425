#include "scan/BankScan.h"

namespace banksift {

Report GetUnusedBanks(std::string_view directory, std::string_view name) {
    return ComposeReport(*ScanBanks(directory, name));
}

std::optional<Report> GetUnusedBanks(std::string_view directory, std::string_view name,
                                     const ScanProgress& progress) {
    std::optional<BankMap> banks = ScanBanks(directory, name, progress);
    if (!banks)
        return std::nullopt;
    return ComposeReport(*banks);
}

} // namespace banksift
