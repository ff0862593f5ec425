#pragma once

#include "scan/BankMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// The Ranges view's one line for a log with no run.
inline constexpr std::string_view NoRangesLine = "No unused banks";

// The unused banks of a map as runs in bank order, each found when it is asked for from a count of
// run starts kept for every block of words: one eighth of the map's own size.
class FreeRanges {
public:
    struct Run {
        std::int64_t first; // banks, both included
        std::int64_t last;
    };

    explicit FreeRanges(std::shared_ptr<const BankMap> banks);

    const BankMap& banks() const noexcept { return *banks_; }
    std::int64_t count() const noexcept { return startsBefore_.back(); }

    // Run r (from 0); r is below count().
    Run run(std::int64_t r) const noexcept;

    // The run that holds bank or, for a used bank, the first run after it; count() when none
    // follows.
    std::int64_t runAtOrAfter(std::int64_t bank) const noexcept;

    // The offsets of the run's first and last byte in the log; a short last bank ends at the log's
    // last byte, a bank read in its tail before its first read byte.
    std::int64_t firstByte(const Run& run) const noexcept;
    std::int64_t lastByte(const Run& run) const noexcept;

    // The bytes of every run: never a read tail's.
    std::int64_t bytes() const noexcept { return banks_->unreadBytesOfUnusedBanks(); }

    // Hexadecimal digits of every offset: as many as the log's last byte needs, at least six.
    int offsetDigits() const noexcept { return offsetDigits_; }

    // "12C-17B, 0x12C000-0x17BFFF, 320 KiB"; one label for a run of one bank. A run that ends in a
    // bank whose tail was read ends before its first read byte, and says where the read bytes are:
    // "1A-1F, 0x01A000-0x01FFF9, 23.9 KiB; tail read at 0x01FFFA-0x01FFFF".
    std::string line(std::int64_t r) const;

    // The lines of runs first to last, both included, with lineBreak between two; empty when last
    // is before first. The runs after the first are walked to, not searched for.
    std::string text(std::int64_t first, std::int64_t last, std::string_view lineBreak) const;

    // The run after at, which is not the last: walked to, not searched for.
    Run after(const Run& at) const noexcept;

private:
    void appendLine(std::string& text, const Run& at) const;

    // The first bank from bank on whose bit is set in bitsOf(word); bank lies within the map and
    // such a bank exists.
    template <typename BitsOf>
    std::int64_t nextBank(std::int64_t bank, BitsOf bitsOf) const noexcept;

    std::uint64_t unusedBits(std::size_t word) const noexcept;
    std::uint64_t throughBits(std::size_t word) const noexcept;
    std::uint64_t startBits(std::size_t word) const noexcept;
    std::uint64_t endBits(std::size_t word) const noexcept;
    std::int64_t endsBefore(std::size_t block) const noexcept;

    std::shared_ptr<const BankMap> banks_;
    std::vector<std::int64_t> startsBefore_; // at the start of every block, then the total
    int offsetDigits_;
};

} // namespace banksift
