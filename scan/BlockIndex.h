#pragma once

#include "scan/BankMap.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// What the indexes over a bank map share: a count kept for every block of its words, and the
// search for the n-th set bit from those counts.
namespace banksift::BlockIndex {

inline constexpr std::size_t WordsPerBlock = 8;
inline constexpr std::int64_t BanksPerBlock = WordsPerBlock * BankMap::BanksPerWord;

// The position of the set bit that is number n (from 0) of word; word has more than n set bits.
inline int SelectBit(std::uint64_t word, std::int64_t n) noexcept {
    for (; n > 0; --n)
        word &= word - 1;
    return std::countr_zero(word);
}

// The bank of set bit number n (from 0) of bitsOf(word) over all words, where before(block)
// counts the set bits of the blocks before block, of which there are blocks; that bit exists.
template <typename Before, typename BitsOf>
std::int64_t SelectBank(std::size_t blocks, std::int64_t n, Before before, BitsOf bitsOf) noexcept {
    std::size_t low = 0;
    std::size_t high = blocks; // the answer lies in the last block whose count before is at most n
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (before(middle) <= n)
            low = middle;
        else
            high = middle;
    }
    std::int64_t left = n - before(low);
    for (std::size_t word = low * WordsPerBlock;; ++word) {
        const std::uint64_t bits = bitsOf(word);
        const int count = std::popcount(bits);
        if (left < count)
            return static_cast<std::int64_t>(word) * BankMap::BanksPerWord + SelectBit(bits, left);
        left -= count;
    }
}

} // namespace banksift::BlockIndex
