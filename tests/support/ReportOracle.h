#pragma once

#include "scan/BankScan.h"

namespace banksift::test {

// The report of a bank map as its definition reads, bank by bank: each label with its line break
// appended to the unused or the used list, then the headings and the lists joined. Slow and
// plain, the measure of the product's writer.
Report ReportAsDefined(const BankMap& banks);

} // namespace banksift::test
