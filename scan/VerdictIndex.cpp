/*
 * Answers rank and select questions over the bits of a bank map. The constructor stores a running
 * count of used banks at each block's start; usedBefore adds the words and bits from there up to a
 * bank, rankOf builds on it, and select searches the same counts.
 */
#include "scan/VerdictIndex.h"

#include "scan/BlockIndex.h"

#include <bit>

namespace banksift {

using BlockIndex::BanksPerBlock;
using BlockIndex::WordsPerBlock;

VerdictIndex::VerdictIndex(std::shared_ptr<const BankMap> banks) : banks_(std::move(banks)) {
    const std::vector<std::uint64_t>& words = banks_->words();
    // Room for a last, partly filled block and for the total.
    usedBefore_.reserve(words.size() / WordsPerBlock + 2);
    std::int64_t used = 0;
    for (std::size_t word = 0; word < words.size(); ++word) {
        if (word % WordsPerBlock == 0)
            usedBefore_.push_back(used);
        used += std::popcount(words[word]);
    }
    usedBefore_.push_back(used);
}

std::int64_t VerdictIndex::usedBefore(std::int64_t bank) const noexcept {
    // The map's end is a valid argument but may have no word to read, so the total answers it.
    if (bank >= banks_->size())
        return used();
    const std::vector<std::uint64_t>& words = banks_->words();
    const auto word = static_cast<std::size_t>(bank / BankMap::BanksPerWord);
    const std::size_t block = word / WordsPerBlock;
    std::int64_t used = usedBefore_[block];
    for (std::size_t w = block * WordsPerBlock; w < word; ++w)
        used += std::popcount(words[w]);
    const auto bit = static_cast<int>(bank % BankMap::BanksPerWord);
    // The mask keeps the bits below the bank's own: bit 3 gives binary 111.
    return used + std::popcount(words[word] & ((std::uint64_t{1} << bit) - 1));
}

std::int64_t VerdictIndex::rankOf(std::int64_t bank) const noexcept {
    const std::int64_t used = usedBefore(bank);
    return banks_->isUsed(bank) ? used : bank - used;
}

std::int64_t VerdictIndex::select(bool used, std::int64_t n) const noexcept {
    // Banks of the wanted verdict before block b; the zero bits past the map's end come last of
    // all.
    const auto before = [&](std::size_t block) {
        return used ? usedBefore_[block]
                    : static_cast<std::int64_t>(block) * BanksPerBlock - usedBefore_[block];
    };
    const std::vector<std::uint64_t>& words = banks_->words();
    // The last entry is the total and starts no block, hence the minus one.
    return BlockIndex::SelectBank(usedBefore_.size() - 1, n, before, [&](std::size_t word) {
        return used ? words[word] : ~words[word];
    });
}

} // namespace banksift
