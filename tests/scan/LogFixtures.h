#pragma once

#include "scan/BankMap.h"

#include <cstdint>
#include <vector>

namespace banksift::test {

// Mostly empty banks whose few flags crowd into the tail, where the rule has its turns; the same
// seed gives the same log.
std::vector<unsigned char> RandomLog(std::size_t length, std::uint32_t seed);

// Each bank decided on its own by the single-threaded rule.
BankMap BankByBank(const std::vector<unsigned char>& log);

} // namespace banksift::test
