#include "scan/CombinedLogs.h"

#include "scan/AlignedBuffer.h"
#include "scan/LogFile.h"
#include "scan/LogLayout.h"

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
    // A bank unused in every log whose tail was read in any: its read bytes are all of theirs.
    std::vector<BankMap::TailRead> reads;
    for (const BankMap& log : logs)
        for (const BankMap::TailRead& read : log.tailReads())
            if (!combined.isUsed(read.bank))
                reads.push_back(read);
    std::sort(reads.begin(), reads.end(),
              [](const auto& a, const auto& b) { return a.bank < b.bank; });
    std::vector<BankMap::TailRead> merged;
    for (const BankMap::TailRead& read : reads) {
        if (!merged.empty() && merged.back().bank == read.bank) {
            merged.back().first = std::min(merged.back().first, read.first);
            merged.back().last = std::max(merged.back().last, read.last);
        } else {
            merged.push_back(read);
        }
    }
    combined.setTailReads(std::move(merged));
    return combined;
}

std::shared_ptr<const FlagSource> OpenLogFlags(const std::string& path) {
    const LogLayout layout = ReadLayout(LogFile(path));
    return std::make_shared<const LogFlags>(path, layout.flagsOffset);
}

CombinedFlags::CombinedFlags(std::vector<std::shared_ptr<const FlagSource>> logs)
    : logs_(std::move(logs)) {
    for (const auto& log : logs_) {
        length_ = std::max(length_, log->length());
        if (!path_.empty())
            path_ += ", ";
        path_ += log->path();
    }
}

void CombinedFlags::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    // Each thread ORs through a scratch buffer of its own, kept for its next read.
    thread_local std::vector<unsigned char> scratch;
    std::fill(buffer.begin(), buffer.end(), 0);
    const auto end = offset + static_cast<std::int64_t>(buffer.size());
    for (const auto& log : logs_) {
        const std::int64_t within = std::min(end, log->length()) - offset;
        if (within <= 0)
            continue;
        scratch.resize(static_cast<std::size_t>(within));
        log->read(offset, scratch);
        std::transform(
            scratch.begin(), scratch.end(), buffer.begin(), buffer.begin(),
            [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a | b); });
    }
}

// Holes are where every log has one; past the first byte that may hold data, all of the rest may.
LogFile::DataRun CombinedFlags::findData(std::int64_t from) const noexcept {
    std::int64_t begin = length_;
    for (const auto& log : logs_)
        if (from < log->length())
            begin = std::min(begin, std::min(log->findData(from).begin, log->length()));
    return {begin, length_};
}

void CombinedFlags::checkUnchanged() const {
    for (const auto& log : logs_)
        log->checkUnchanged();
}

std::vector<ByteRun> FindAccessedRuns(const FlagSource& log, ByteRun within) {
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
