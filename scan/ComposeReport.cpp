#include "scan/BankLabel.h"
#include "scan/BankScan.h"
#include "scan/ReportText.h"

#include <algorithm>
#include <bit>

namespace banksift {

namespace {

using ReportText::LineBreak;
using ReportText::UnusedHeading;
using ReportText::UsedHeading;

// Characters of the labels of banks 0 to banks - 1, each with its line break.
std::size_t LabelLinesLength(std::int64_t banks) {
    std::size_t length = 0;
    for (std::int64_t from = 0, below = 0x100; from < banks; from = below, below *= 16)
        length += static_cast<std::size_t>(std::min(banks, below) - from) *
                  (BankLabelDigits(from) + LineBreak.size());
    return length;
}

// Labels of the banks whose verdict is used, one a line, in ascending order. A word of the map
// with no such bank costs one test.
char* WriteLabels(char* at, const BankMap& banks, bool used) {
    const std::vector<std::uint64_t>& words = banks.words();
    const auto tailBits = static_cast<unsigned>(banks.size() % BankMap::BanksPerWord);
    for (std::size_t word = 0; word < words.size(); ++word) {
        std::uint64_t wanted = used ? words[word] : ~words[word];
        if (word + 1 == words.size() && tailBits != 0)
            wanted &= (std::uint64_t{1} << tailBits) - 1;
        const auto firstBank = static_cast<std::int64_t>(word) * BankMap::BanksPerWord;
        for (; wanted != 0; wanted &= wanted - 1) {
            at = WriteBankLabel(at, firstBank + std::countr_zero(wanted));
            at = std::copy(LineBreak.begin(), LineBreak.end(), at);
        }
    }
    return at;
}

char* WriteLine(char* at, std::string_view line) {
    at = std::copy(line.begin(), line.end(), at);
    return std::copy(LineBreak.begin(), LineBreak.end(), at);
}

} // namespace

Report ComposeReport(const BankMap& banks) {
    if (banks.countUsed() == banks.size())
        return {std::string(ReportText::NoneUnusedTitle), std::string(ReportText::NoneUnused)};
    // Sized exactly and filled in place, so a report of millions of lines is never copied.
    std::string text(UnusedHeading.size() + UsedHeading.size() + 2 * LineBreak.size() +
                         LabelLinesLength(banks.size()),
                     '\0');
    char* at = WriteLine(text.data(), UnusedHeading);
    at = WriteLabels(at, banks, false);
    at = WriteLine(at, UsedHeading);
    WriteLabels(at, banks, true);
    return {std::string(ReportText::UnusedTitle), std::move(text)};
}

} // namespace banksift
