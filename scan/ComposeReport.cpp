#include "scan/BankLabel.h"
#include "scan/BankScan.h"

#include <algorithm>
#include <bit>

namespace banksift {

namespace {

constexpr std::string_view LineBreak = "\r\n";
constexpr std::string_view UnusedHeading = "Unused banks detected:";
constexpr std::string_view UsedHeading = "Used banks:";

// Characters of the labels of banks 0 to banks - 1, each with its line break.
std::size_t LabelLinesLength(std::int64_t banks) {
    std::size_t length = 0;
    std::int64_t from = 0;
    std::int64_t below = 0x100; // labels under 0x100 take two digits, then one more per power of 16
    for (std::size_t digits = 2; from < banks; ++digits, from = below, below *= 16) {
        const std::int64_t count = std::min(banks, below) - from;
        length += static_cast<std::size_t>(count) * (digits + LineBreak.size());
    }
    return length;
}

// Labels of the banks whose verdict is used, one a line, in ascending order. A word of the map
// with no such bank costs one test.
void AppendLabels(std::string& text, const BankMap& banks, bool used) {
    const std::vector<std::uint64_t>& words = banks.words();
    const auto tailBits = static_cast<unsigned>(banks.size() % BankMap::BanksPerWord);
    for (std::size_t word = 0; word < words.size(); ++word) {
        std::uint64_t wanted = used ? words[word] : ~words[word];
        if (word + 1 == words.size() && tailBits != 0)
            wanted &= (std::uint64_t{1} << tailBits) - 1;
        const auto firstBank = static_cast<std::int64_t>(word) * BankMap::BanksPerWord;
        for (; wanted != 0; wanted &= wanted - 1) {
            AppendBankLabel(text, firstBank + std::countr_zero(wanted));
            text += LineBreak;
        }
    }
}

} // namespace

Report ComposeReport(const BankMap& banks) {
    if (banks.countUsed() == banks.size())
        return {"No Unused Banks", "No unused banks detected"};
    // Reserved exactly, so a report of millions of lines is never copied while it grows.
    std::string text;
    text.reserve(UnusedHeading.size() + UsedHeading.size() + 2 * LineBreak.size() +
                 LabelLinesLength(banks.size()));
    text.append(UnusedHeading).append(LineBreak);
    AppendLabels(text, banks, false);
    text.append(UsedHeading).append(LineBreak);
    AppendLabels(text, banks, true);
    return {"Unused Banks", std::move(text)};
}

} // namespace banksift
