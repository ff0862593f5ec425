#include "scan/BankLabel.h"
#include "scan/BankScan.h"

namespace banksift {

namespace {

constexpr std::string_view LineBreak = "\r\n";

// Labels of the banks whose verdict is used, one a line, in ascending order.
void AppendLabels(std::string& text, const BankMap& banks, bool used) {
    for (std::int64_t bank = 0; bank < banks.size(); ++bank) {
        if (banks.isUsed(bank) == used) {
            AppendBankLabel(text, bank);
            text += LineBreak;
        }
    }
}

} // namespace

Report ComposeReport(const BankMap& banks) {
    const std::int64_t used = banks.countUsed();
    if (used == banks.size())
        return {"No Unused Banks", "No unused banks detected"};
    // Labels of up to 2^32 banks take at most 8 characters and a line break.
    std::string text;
    text.reserve(static_cast<std::size_t>(64 + banks.size() * 6));
    text.append("Unused banks detected:").append(LineBreak);
    AppendLabels(text, banks, false);
    text.append("Used banks:").append(LineBreak);
    AppendLabels(text, banks, true);
    return {"Unused Banks", std::move(text)};
}

} // namespace banksift
