#include "scan/CombinedLogs.h"

#include "scan/AlignedBuffer.h"
#include "scan/LogFile.h"

#include <algorithm>

namespace banksift {

BankMap CombineBanks(std::span<const BankMap> logs) {
    std::int64_t length = 0;
    for (const BankMap& log : logs)
        length = std::max(length, log.length());
    BankMap combined = BankMap::ForLog(length);
    // A shorter log reads as never accessed past its end, so its verdicts count as they stand.
    for (const BankMap& log : logs)
        combined.markUsed(log);
    return combined;
}

std::int64_t CombinedLength(std::span<const LogFile* const> logs) noexcept {
    std::int64_t length = 0;
    for (const LogFile* log : logs)
        length = std::max(length, log->length());
    return length;
}

std::vector<ByteRun> FindAccessedRuns(const LogFile& log, ByteRun within) {
    std::vector<ByteRun> runs;
    const std::int64_t end = std::min(within.last + 1, log.length());
    if (within.first >= end)
        return runs;
    const auto chunk = static_cast<std::int64_t>(ReadChunkSize);
    const AlignedBuffer buffer(static_cast<std::size_t>(std::min(chunk, end - within.first)));
    for (std::int64_t at = within.first; at < end;) {
        const auto size = static_cast<std::size_t>(std::min(chunk, end - at));
        log.read(at, buffer.first(size));
        const unsigned char* const begin = buffer.data();
        const unsigned char* const stop = begin + size;
        const auto isSet = [](unsigned char flag) { return flag != 0; };
        for (const unsigned char* from = std::find_if(begin, stop, isSet); from != stop;) {
            const unsigned char* to = std::find(from, stop, 0);
            const ByteRun run{at + (from - begin), at + (to - begin) - 1};
            // A run that goes on from the chunk before is one run.
            if (!runs.empty() && runs.back().last + 1 == run.first)
                runs.back().last = run.last;
            else
                runs.push_back(run);
            from = std::find_if(to, stop, isSet);
        }
        at += static_cast<std::int64_t>(size);
    }
    return runs;
}

} // namespace banksift
