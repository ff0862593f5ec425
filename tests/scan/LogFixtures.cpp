/*
 * Builds repeatable logs and works out a log's bank map one bank at a time, as a plain result to
 * compare scans with. RandomLog draws up to three flags for each bank, while BankByBank asks
 * IsBankUsed about each bank and notes where the flags of unused ones lie. Neither keeps state
 * between calls.
 */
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
            // The last bank may be short: in a log of 4100 bytes the second bank has offsets 0 to
            // 3 alone, and flags drawn beyond them are dropped.
            if (bank + offset < length)
                log[bank + offset] = value;
        }
    }
    return log;
}

BankMap BankByBank(const std::vector<unsigned char>& log) {
    BankMap map = BankMap::ForLog(static_cast<std::int64_t>(log.size()));
    std::vector<BankMap::TailRead> tailReads;
    for (std::int64_t bank = 0; bank < map.size(); ++bank) {
        const auto from = static_cast<std::size_t>(bank * BankSize);
        const auto bytes =
            std::span(log).subspan(from, std::min<std::size_t>(BankSize, log.size() - from));
        if (IsBankUsed(bytes)) {
            map.markUsed(bank);
            continue;
        }
        // An unused bank with any read flag has them in its tail alone.
        const auto first = std::find_if(bytes.begin(), bytes.end(), [](auto f) { return f != 0; });
        // Empty banks get no entry, so tailReads lists, in rising bank order, just the unused
        // banks that hold a flag.
        if (first == bytes.end())
            continue;
        const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](auto f) { return f != 0; });
        // The reverse iterator is turned back into an offset: a last flag at 4092 is 4093 steps
        // from rend, hence the minus one.
        tailReads.push_back({bank, static_cast<std::int32_t>(first - bytes.begin()),
                             static_cast<std::int32_t>(bytes.rend() - last - 1)});
    }
    map.setTailReads(std::move(tailReads));
    return map;
}

} // namespace banksift::test
