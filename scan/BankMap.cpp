/*
 * Keeps one used bit a bank in 64-bit words, so that merging maps is an OR of words and counting
 * is a popcount. Tail reads are held twice: as a list sorted by bank, which the binary searches
 * rely on, and as bits laid out like the used ones, for quick tests. setTailReads builds both
 * together, and slice goes through it to renumber its part. The bit helpers take bank numbers
 * within the map and check no bounds.
 */
#include "scan/BankMap.h"

#include "scan/BankScan.h"

#include <algorithm>
#include <bit>

namespace banksift {

namespace {

std::size_t WordOf(std::int64_t bank) {
    return static_cast<std::size_t>(bank / BankMap::BanksPerWord);
}

std::uint64_t BitOf(std::int64_t bank) {
    return std::uint64_t{1} << (bank % BankMap::BanksPerWord);
}

// The bits from bit `from` up to, not including, bit `to` of one word (0 <= from < to <= 64).
std::uint64_t BitsBetween(std::int64_t from, std::int64_t to) {
    // Shifting a 64-bit value by 64 is undefined, so a range up to the word's end takes all bits
    // instead. From 4 to 8, upTo is 0xFF and the result 0xF0.
    const std::uint64_t upTo = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
    return upTo & ~((std::uint64_t{1} << from) - 1);
}

} // namespace

// The word count rounds up: 64 banks take one word, 65 take two.
BankMap::BankMap(std::int64_t banks)
    : banks_(banks), length_(banks * BankSize),
      words_(static_cast<std::size_t>((banks + BanksPerWord - 1) / BanksPerWord), 0) {}

BankMap BankMap::ForLog(std::int64_t length) {
    // Rounds up so that a short last bank counts: 4,097 bytes make two banks. The constructor sets
    // the length to whole banks, 8,192 here, hence the exact length is stored after it.
    BankMap map((length + BankSize - 1) / BankSize);
    map.length_ = length;
    return map;
}

bool BankMap::isUsed(std::int64_t bank) const noexcept {
    return (words_[WordOf(bank)] & BitOf(bank)) != 0;
}

void BankMap::markUsed(std::int64_t bank) noexcept {
    words_[WordOf(bank)] |= BitOf(bank);
}

void BankMap::markUsed(const BankMap& other) noexcept {
    for (std::size_t word = 0; word < other.words_.size(); ++word)
        words_[word] |= other.words_[word];
}

BankMap BankMap::slice(std::int64_t first, std::int64_t count) const {
    // The smaller value matters when the slice holds the log's short last bank. The layout and the
    // ROM stay at their defaults in the slice.
    BankMap part = ForLog(std::min(count * BankSize, length_ - first * BankSize));
    for (std::int64_t bank = 0; bank < count; ++bank)
        if (isUsed(first + bank))
            part.markUsed(bank);
    std::vector<TailRead> reads;
    for (const TailRead& read : tailReads_)
        if (read.bank >= first && read.bank < first + count)
            reads.push_back({read.bank - first, read.first, read.last});
    part.setTailReads(std::move(reads));
    return part;
}

void BankMap::setTailReads(std::vector<TailRead> reads) {
    // tailRead and countTailRead search this list by halves, which needs it in bank order.
    std::sort(reads.begin(), reads.end(),
              [](const TailRead& a, const TailRead& b) { return a.bank < b.bank; });
    tailReads_ = std::move(reads);
    tailWords_.clear();
    if (tailReads_.empty())
        return;
    // As many words as the used bits have, so one word index serves both; without tail reads it
    // stays empty and tailReadBits answers 0.
    tailWords_.assign(words_.size(), 0);
    for (const TailRead& read : tailReads_)
        tailWords_[WordOf(read.bank)] |= BitOf(read.bank);
}

std::int64_t BankMap::unreadBytesOfUnusedBanks() const noexcept {
    // Starts from whole banks and takes off what does not count. A log of 4,100 bytes with both
    // banks unused gives 8,192, less 4,092 past its end; a tail read from offset 4092 in bank 0
    // takes 4 more, leaving 4,096.
    std::int64_t bytes = countUnused() * BankSize;
    if (!empty() && !isUsed(banks_ - 1))
        bytes -= banks_ * BankSize - length_;
    for (const TailRead& read : tailReads_)
        bytes -= std::min(BankSize, length_ - read.bank * BankSize) - read.first;
    return bytes;
}

bool BankMap::isTailRead(std::int64_t bank) const noexcept {
    return (tailReadBits(WordOf(bank)) & BitOf(bank)) != 0;
}

const BankMap::TailRead* BankMap::tailRead(std::int64_t bank) const noexcept {
    const auto found = std::lower_bound(
        tailReads_.begin(), tailReads_.end(), bank,
        [](const TailRead& read, std::int64_t wanted) { return read.bank < wanted; });
    return found != tailReads_.end() && found->bank == bank ? &*found : nullptr;
}

std::int64_t BankMap::countTailRead(std::int64_t first, std::int64_t count) const noexcept {
    const auto bankLess = [](const TailRead& read, std::int64_t bank) { return read.bank < bank; };
    const auto from = std::lower_bound(tailReads_.begin(), tailReads_.end(), first, bankLess);
    const auto to = std::lower_bound(from, tailReads_.end(), first + count, bankLess);
    return to - from;
}

std::int64_t BankMap::countUsed(std::int64_t first, std::int64_t count) const noexcept {
    // An empty map has no word to look at, so an empty range must leave here.
    if (count <= 0)
        return 0;
    const std::int64_t last = first + count; // one past the range
    std::size_t word = WordOf(first);
    const std::size_t lastWord = WordOf(last - 1);
    const std::int64_t lowBit = first % BanksPerWord;
    // From 1 to 64, never 0, so a range that ends on a word's edge takes that whole word. Banks 60
    // to 69 give lowBit 60 and highBit 6: four bits of the first word and six of the next.
    const std::int64_t highBit = (last - 1) % BanksPerWord + 1;
    // Within one word both limits must apply at once; the sum below would count its bits twice.
    if (word == lastWord)
        return std::popcount(words_[word] & BitsBetween(lowBit, highBit));
    std::int64_t used = std::popcount(words_[word] & BitsBetween(lowBit, 64));
    for (++word; word < lastWord; ++word)
        used += std::popcount(words_[word]);
    return used + std::popcount(words_[lastWord] & BitsBetween(0, highBit));
}

} // namespace banksift
