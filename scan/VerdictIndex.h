#pragma once

#include "scan/BankMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace banksift {

// Finds the n-th used or unused bank of a map, and a bank's place among the banks of its verdict,
// from a count of used banks kept for every block of words: one eighth of the map's own size.
class VerdictIndex {
public:
    explicit VerdictIndex(std::shared_ptr<const BankMap> banks);

    const BankMap& banks() const noexcept { return *banks_; }
    std::int64_t used() const noexcept { return usedBefore_.back(); }
    std::int64_t unused() const noexcept { return banks_->size() - used(); }

    // Used banks among banks 0 to bank - 1; bank is at most the map's size.
    std::int64_t usedBefore(std::int64_t bank) const noexcept;

    // How many banks of bank's own verdict come before it.
    std::int64_t rankOf(std::int64_t bank) const noexcept;

    // The bank that is number n (from 0) among the used or the unused banks; n is below their
    // count.
    std::int64_t select(bool used, std::int64_t n) const noexcept;

private:
    std::shared_ptr<const BankMap> banks_;
    std::vector<std::int64_t> usedBefore_; // at the start of every block, then the total
};

} // namespace banksift
