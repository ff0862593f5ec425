#include "scan/FreeRanges.h"

#include "scan/BankLabel.h"
#include "scan/BankScan.h"
#include "scan/BlockIndex.h"
#include "scan/ByteSize.h"
#include "scan/HexOffset.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

namespace banksift {

namespace {

using BlockIndex::BanksPerBlock;
using BlockIndex::WordsPerBlock;

// ASCII throughout, so that scripts and spreadsheets read the lines as ranges.
constexpr std::string_view Dash = "-";
constexpr std::string_view Separator = ", ";
constexpr std::string_view TailNote = "; tail read at ";

} // namespace

FreeRanges::FreeRanges(std::shared_ptr<const BankMap> banks)
    : banks_(std::move(banks)), offsetDigits_(OffsetDigits(banks_->length())) {
    const std::size_t words = banks_->words().size();
    startsBefore_.reserve(words / WordsPerBlock + 2);
    std::int64_t starts = 0;
    for (std::size_t word = 0; word < words; ++word) {
        if (word % WordsPerBlock == 0)
            startsBefore_.push_back(starts);
        starts += std::popcount(startBits(word));
    }
    startsBefore_.push_back(starts);
}

// The unused banks of a word; the bits past the map's end count as used.
std::uint64_t FreeRanges::unusedBits(std::size_t word) const noexcept {
    const std::vector<std::uint64_t>& words = banks_->words();
    std::uint64_t bits = ~words[word];
    const auto tail = static_cast<unsigned>(banks_->size() % BankMap::BanksPerWord);
    if (word + 1 == words.size() && tail != 0)
        bits &= (std::uint64_t{1} << tail) - 1;
    return bits;
}

// Unused banks that a run goes on past: those whose tails were read end their runs.
std::uint64_t FreeRanges::throughBits(std::size_t word) const noexcept {
    return unusedBits(word) & ~banks_->tailReadBits(word);
}

// Unused banks whose bank before is used, read in its tail, or before bank 0.
std::uint64_t FreeRanges::startBits(std::size_t word) const noexcept {
    const std::uint64_t unused = unusedBits(word);
    const std::uint64_t carry = word > 0 ? throughBits(word - 1) >> 63 : 0;
    return unused & ~((throughBits(word) << 1) | carry);
}

// Unused banks whose bank after is used or past the map's end, or whose own tail was read.
std::uint64_t FreeRanges::endBits(std::size_t word) const noexcept {
    const std::uint64_t unused = unusedBits(word);
    const std::uint64_t carry =
        word + 1 < banks_->words().size() ? (unusedBits(word + 1) & 1) << 63 : 0;
    return unused & (~((unused >> 1) | carry) | banks_->tailReadBits(word));
}

// Runs end in the order they start: one fewer has ended where a run crosses into the block.
std::int64_t FreeRanges::endsBefore(std::size_t block) const noexcept {
    const auto firstBank = static_cast<std::int64_t>(block) * BanksPerBlock;
    const bool open = firstBank > 0 && firstBank < banks_->size() &&
                      !banks_->isUsed(firstBank - 1) && !banks_->isTailRead(firstBank - 1) &&
                      !banks_->isUsed(firstBank);
    return startsBefore_[block] - (open ? 1 : 0);
}

FreeRanges::Run FreeRanges::run(std::int64_t r) const noexcept {
    const std::size_t blocks = startsBefore_.size() - 1;
    return {BlockIndex::SelectBank(
                blocks, r, [this](std::size_t block) { return startsBefore_[block]; },
                [this](std::size_t word) { return startBits(word); }),
            BlockIndex::SelectBank(
                blocks, r, [this](std::size_t block) { return endsBefore(block); },
                [this](std::size_t word) { return endBits(word); })};
}

std::int64_t FreeRanges::runAtOrAfter(std::int64_t bank) const noexcept {
    if (bank < 0)
        return 0;
    if (bank >= banks_->size())
        return count();
    // Runs that start at or before bank; one that holds bank is the last of them.
    const auto word = static_cast<std::size_t>(bank / BankMap::BanksPerWord);
    const std::size_t block = word / WordsPerBlock;
    std::int64_t starts = startsBefore_[block];
    for (std::size_t w = block * WordsPerBlock; w < word; ++w)
        starts += std::popcount(startBits(w));
    const auto bit = static_cast<unsigned>(bank % BankMap::BanksPerWord);
    const std::uint64_t upTo = bit == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << bit) - 1;
    starts += std::popcount(startBits(word) & upTo);
    return banks_->isUsed(bank) ? starts : starts - 1;
}

std::int64_t FreeRanges::firstByte(const Run& run) const noexcept {
    return run.first * BankSize;
}

std::int64_t FreeRanges::lastByte(const Run& run) const noexcept {
    if (const BankMap::TailRead* read = banks_->tailRead(run.last))
        return run.last * BankSize + read->first - 1;
    return std::min((run.last + 1) * BankSize, banks_->length()) - 1;
}

template <typename BitsOf>
std::int64_t FreeRanges::nextBank(std::int64_t bank, BitsOf bitsOf) const noexcept {
    auto word = static_cast<std::size_t>(bank / BankMap::BanksPerWord);
    std::uint64_t bits = bitsOf(word) & (~std::uint64_t{0} << (bank % BankMap::BanksPerWord));
    while (bits == 0)
        bits = bitsOf(++word);
    return static_cast<std::int64_t>(word) * BankMap::BanksPerWord + std::countr_zero(bits);
}

void FreeRanges::appendLine(std::string& text, const Run& at) const {
    AppendBankLabel(text, at.first);
    if (at.last != at.first) {
        text += Dash;
        AppendBankLabel(text, at.last);
    }
    text += Separator;
    AppendOffset(text, firstByte(at), offsetDigits_);
    text += Dash;
    AppendOffset(text, lastByte(at), offsetDigits_);
    text += Separator;
    AppendByteSize(text, lastByte(at) - firstByte(at) + 1);
    if (const BankMap::TailRead* read = banks_->tailRead(at.last)) {
        text += TailNote;
        AppendOffset(text, at.last * BankSize + read->first, offsetDigits_);
        text += Dash;
        AppendOffset(text, at.last * BankSize + read->last, offsetDigits_);
    }
}

std::string FreeRanges::line(std::int64_t r) const {
    std::string text;
    appendLine(text, run(r));
    return text;
}

FreeRanges::Run FreeRanges::after(const Run& at) const noexcept {
    const std::int64_t first =
        nextBank(at.last + 1, [this](std::size_t word) { return startBits(word); });
    return {first, nextBank(first, [this](std::size_t word) { return endBits(word); })};
}

std::string FreeRanges::text(std::int64_t first, std::int64_t last,
                             std::string_view lineBreak) const {
    std::string text;
    if (last < first)
        return text;
    // Room for the longest lines: two labels of the last bank, two offsets, a size of ten
    // characters, and a note of a tail read.
    const auto offset = 2 + static_cast<std::size_t>(offsetDigits_);
    const auto longest = 2 * BankLabelDigits(banks_->size() - 1) + 2 * Dash.size() +
                         2 * Separator.size() + 2 * offset + 10 + lineBreak.size() +
                         (banks_->tailReads().empty() ? 0 : TailNote.size() + 2 * offset + 1);
    text.reserve(static_cast<std::size_t>(last - first + 1) * longest);
    Run at = run(first);
    for (std::int64_t r = first;; ++r) {
        appendLine(text, at);
        if (r == last)
            return text;
        text += lineBreak;
        at = after(at);
    }
}

} // namespace banksift
