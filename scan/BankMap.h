#pragma once

#include "scan/LogLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace banksift {

class RomCheck;

// The verdict of every bank of a log, one bit a bank (set when used). Banks 64k to 64k + 63 share
// one word, so writers of disjoint runs of 64 banks never touch the same memory.
class BankMap {
public:
    static constexpr std::int64_t BanksPerWord = 64;

    BankMap() = default;

    // banks whole banks, all unused until marked.
    explicit BankMap(std::int64_t banks);

    // The banks of a log of length bytes, all unused until marked; the last one may be short.
    static BankMap ForLog(std::int64_t length);

    std::int64_t size() const noexcept { return banks_; }
    // The log's length in bytes: whole banks unless made for a log.
    std::int64_t length() const noexcept { return length_; }
    bool empty() const noexcept { return banks_ == 0; }

    // Where the log's flags start in its file; length() counts from there.
    const LogLayout& layout() const noexcept { return layout_; }
    void setLayout(const LogLayout& layout) { layout_ = layout; }

    // The ROM found beside the log and what it holds where banks are unused; none unless checked.
    const std::shared_ptr<const RomCheck>& rom() const noexcept { return rom_; }
    void setRom(std::shared_ptr<const RomCheck> rom) { rom_ = std::move(rom); }

    // The count banks from first, numbered from 0, as a map of their own; their length is the
    // bytes of the log they cover. The range lies within the map.
    BankMap slice(std::int64_t first, std::int64_t count) const;

    bool isUsed(std::int64_t bank) const noexcept;
    void markUsed(std::int64_t bank) noexcept;
    // Marks used every bank that other calls used; other has no more banks than this map.
    void markUsed(const BankMap& other) noexcept;

    // Used banks among the count banks from first; the range lies within the map.
    std::int64_t countUsed(std::int64_t first, std::int64_t count) const noexcept;
    std::int64_t countUsed() const noexcept { return countUsed(0, banks_); }
    std::int64_t countUnused() const noexcept { return banks_ - countUsed(); }

    // The words themselves, bank k at bit k % 64 of word k / 64; bits past size() are clear.
    const std::vector<std::uint64_t>& words() const noexcept { return words_; }

    // An unused bank with read flags in its tail, where the tail marker made it count as unused:
    // the offsets in the bank of its first and last non-zero flag.
    struct TailRead {
        std::int64_t bank;
        std::int32_t first;
        std::int32_t last;

        friend bool operator==(const TailRead&, const TailRead&) = default;
    };

    // Marks the banks of reads as read in their tails; each is unused.
    void setTailReads(std::vector<TailRead> reads);
    // In bank order.
    const std::vector<TailRead>& tailReads() const noexcept { return tailReads_; }
    bool isTailRead(std::int64_t bank) const noexcept;
    // The tail read of bank, or nothing when its tail was not read.
    const TailRead* tailRead(std::int64_t bank) const noexcept;
    // Banks read in their tails among the count banks from first.
    std::int64_t countTailRead(std::int64_t first, std::int64_t count) const noexcept;
    // The bytes of the unused banks that were never read: all of them but those past a short last
    // bank's end and a read tail's from its first read byte on.
    std::int64_t unreadBytesOfUnusedBanks() const noexcept;
    // The banks read in their tails of word, as words() holds the used ones.
    std::uint64_t tailReadBits(std::size_t word) const noexcept {
        return tailWords_.empty() ? 0 : tailWords_[word];
    }

    friend bool operator==(const BankMap&, const BankMap&) = default;

private:
    std::int64_t banks_ = 0;
    std::int64_t length_ = 0;
    LogLayout layout_;
    std::shared_ptr<const RomCheck> rom_;
    std::vector<std::uint64_t> words_;
    std::vector<TailRead> tailReads_;
    std::vector<std::uint64_t> tailWords_; // empty while no tail was read
};

} // namespace banksift
