/*
 * Sorts bank labels into two lists and joins them; a map with no banks also leaves the unused list
 * empty and gives the short report.
 */
#include "ReportOracle.h"

#include <string>

namespace banksift::test {

Report ReportAsDefined(const BankMap& banks) {
    std::string unused;
    std::string used;
    for (std::int64_t bank = 0; bank < banks.size(); ++bank)
        (banks.isUsed(bank) ? used : unused) += BankLabel(bank) + "\r\n";
    if (unused.empty())
        return {"No Unused Banks", "No unused banks detected"};
    return {"Unused Banks", "Unused banks detected:\r\n" + unused + "Used banks:\r\n" + used};
}

} // namespace banksift::test
