#include "LogFixtures.h"

#include "scan/BankScan.h"

#include <algorithm>
#include <random>
#include <span>

namespace banksift::test {

std::vector<unsigned char> RandomLog(std::size_t length, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<unsigned char> log(length, 0);
    for (std::size_t bank = 0; bank < length; bank += BankSize) {
        const int flags = std::uniform_int_distribution<int>(0, 3)(random);
        for (int i = 0; i < flags; ++i) {
            const std::size_t offset =
                percent(random) < 80
                    ? std::uniform_int_distribution<std::size_t>(4084, 4095)(random)
                    : std::uniform_int_distribution<std::size_t>(0, 4095)(random);
            const auto value = percent(random) < 50
                                   ? TailStopValue
                                   : static_cast<unsigned char>(
                                         std::uniform_int_distribution<int>(1, 255)(random));
            if (bank + offset < length)
                log[bank + offset] = value;
        }
    }
    return log;
}

BankMap BankByBank(const std::vector<unsigned char>& log) {
    BankMap map = BankMap::ForLog(static_cast<std::int64_t>(log.size()));
    for (std::int64_t bank = 0; bank < map.size(); ++bank) {
        const auto from = static_cast<std::size_t>(bank * BankSize);
        if (IsBankUsed(
                std::span(log).subspan(from, std::min<std::size_t>(BankSize, log.size() - from))))
            map.markUsed(bank);
    }
    return map;
}

} // namespace banksift::test
