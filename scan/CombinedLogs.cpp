#include "scan/CombinedLogs.h"

#include "scan/AlignedBuffer.h"
#include "scan/FileView.h"
#include "scan/HelperThreads.h"
#include "scan/LogFile.h"
#include "scan/LogLayout.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <mutex>

namespace banksift {

namespace {

// This thread's scratch buffer of at least size bytes, kept for its next call. It starts on a
// page: the system copies out of its cache into such a buffer much faster.
std::span<unsigned char> Scratch(std::size_t size) {
    thread_local std::unique_ptr<AlignedBuffer> buffer;
    if (!buffer || buffer->size() < size)
        buffer = std::make_unique<AlignedBuffer>(size);
    return buffer->first(size);
}

} // namespace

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
    std::fill(buffer.begin(), buffer.end(), 0);
    const auto end = offset + static_cast<std::int64_t>(buffer.size());
    for (const auto& log : logs_) {
        const std::int64_t within = std::min(end, log->length()) - offset;
        if (within <= 0)
            continue;
        const std::span<unsigned char> scratch = Scratch(static_cast<std::size_t>(within));
        log->read(offset, scratch);
        OrFlags(buffer, scratch);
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

void CombinedFlags::release() const noexcept {
    for (const auto& log : logs_)
        log->release();
}

namespace {

// One log of a report read in one pass, and what the pass decides of it.
struct PassLog {
    std::shared_ptr<const LogFlags> flags;
    std::int64_t flagsOffset = 0;
    bool holes = false;
    BankMap banks;
    std::vector<BankMap::TailRead> tailReads; // guarded by the pass's lock
    std::unique_ptr<const LogFile> file;      // open for its view alone
    std::unique_ptr<FileView> view;
    std::span<const unsigned char> viewed; // the flags on the view, when there is one
};

// Views of every log, when each has one; a log with holes would fault its holes' pages in.
bool ViewAll(std::vector<PassLog>& logs) {
    for (PassLog& log : logs) {
        if (log.holes)
            return false;
        if (log.flags->length() == 0)
            continue;
        log.file = std::make_unique<const LogFile>(log.flags->path());
        if (log.file->length() != log.flagsOffset + log.flags->length())
            return false; // written again since its layout was read
        log.view = std::make_unique<FileView>(*log.file);
        if (log.view->empty())
            return false;
        log.viewed = log.view->bytes().subspan(static_cast<std::size_t>(log.flagsOffset));
    }
    return true;
}

// Unmaps what the views mapped, each of threads a part of every log: unmapping 4 GiB takes one
// thread longer than reading it took all of them.
void DropViews(const std::vector<PassLog>& logs, int threads) {
    const auto drop = [&logs, threads](int part) {
        for (const PassLog& log : logs) {
            if (!log.view)
                continue;
            const std::span<const unsigned char> bytes = log.view->bytes();
            const std::size_t share = bytes.size() / static_cast<std::size_t>(threads) + 1;
            const std::size_t from = std::min(bytes.size(), share * static_cast<std::size_t>(part));
            log.view->drop(bytes.subspan(from, std::min(share, bytes.size() - from)));
        }
    };
    // What no helper drops goes with the views.
    HelperThreads helpers;
    helpers.start(threads - 1, [&drop](int helper) { drop(helper + 1); });
    drop(0);
}

// A log that is shorter now than when it was viewed, or the first one.
const std::string& ShrunkLog(const std::vector<PassLog>& logs) {
    for (const PassLog& log : logs)
        if (log.file && log.file->stamp().length < log.file->length())
            return log.flags->path();
    return logs.front().flags->path();
}

} // namespace

std::optional<LogsReport> ScanLogs(const std::vector<std::string>& paths,
                                   const ScanProgress& progress, int fromSize, int workers,
                                   LogsReading reading) {
    static_assert(FreePieceSize % (BankSize * BankMap::BanksPerWord) == 0,
                  "each piece's verdicts fill whole words of a map, so workers never share one");
    std::vector<PassLog> logs;
    std::vector<std::shared_ptr<const FlagSource>> sources;
    logs.reserve(paths.size());
    for (const std::string& path : paths) {
        const LogLayout layout = ReadLayout(LogFile(path));
        PassLog& log = logs.emplace_back();
        log.flags = std::make_shared<const LogFlags>(path, layout.flagsOffset);
        log.flagsOffset = layout.flagsOffset;
        const LogFile::DataRun data = log.flags->findData(0);
        log.holes = data.begin > 0 || data.end < log.flags->length();
        log.banks = BankMap::ForLog(log.flags->length());
        log.banks.setLayout(layout);
        sources.push_back(log.flags);
    }
    std::mutex mutex;
    const auto keep = [&mutex](PassLog& log, const std::vector<BankMap::TailRead>& found) {
        if (found.empty())
            return;
        const std::lock_guard lock(mutex);
        log.tailReads.insert(log.tailReads.end(), found.begin(), found.end());
    };
    // Each worker reads a log's piece into its scratch buffer, but the first that reaches the
    // piece's end, read in place; the piece holds the OR of them all.
    const PieceRead read = [&logs, &keep](std::int64_t offset, std::span<unsigned char> piece) {
        thread_local std::vector<BankMap::TailRead> found;
        const auto end = offset + static_cast<std::int64_t>(piece.size());
        bool filled = false;
        for (PassLog& log : logs) {
            const std::int64_t within = std::min(end, log.flags->length()) - offset;
            if (within <= 0)
                continue;
            const bool inPlace = !filled && within == end - offset;
            const std::span<unsigned char> bytes =
                inPlace ? piece : Scratch(static_cast<std::size_t>(within));
            ReadFlags(*log.flags, offset, bytes, log.holes);
            found.clear();
            DecideBanks(bytes, offset / BankSize, log.banks, found);
            keep(log, found);
            if (!inPlace) {
                if (!filled)
                    std::fill(piece.begin(), piece.end(), 0);
                OrFlags(piece, bytes);
            }
            filled = true;
        }
        if (!filled)
            std::fill(piece.begin(), piece.end(), 0);
    };
    // On views nothing is copied: each log's banks are decided on its own bytes, and the piece is
    // filled from the views, a whole piece counted from the long runs reading only what they need.
    const bool longOnly = fromSize >= FirstLongFreeRunSize;
    const PieceRead viewedRead = [&logs, &keep, longOnly](std::int64_t offset,
                                                          std::span<unsigned char> piece) {
        thread_local std::vector<std::vector<BankMap::TailRead>> found;
        thread_local std::vector<std::span<const unsigned char>> pieces;
        // Room made before the views are read: a read cut short leaves without unwinding.
        found.resize(logs.size());
        for (auto& tailReads : found) {
            tailReads.clear();
            tailReads.reserve(FreePieceSize / BankSize);
        }
        pieces.clear();
        pieces.reserve(logs.size());
        auto visit = [&] {
            bool whole = longOnly && piece.size() == static_cast<std::size_t>(FreePieceSize);
            for (std::size_t i = 0; i < logs.size(); ++i) {
                const std::int64_t within =
                    std::min(offset + static_cast<std::int64_t>(piece.size()),
                             logs[i].flags->length()) -
                    offset;
                if (within <= 0)
                    continue;
                const auto bytes = logs[i].viewed.subspan(static_cast<std::size_t>(offset),
                                                          static_cast<std::size_t>(within));
                DecideBanks(bytes, offset / BankSize, logs[i].banks, found[i]);
                whole = whole && bytes.size() == piece.size();
                pieces.push_back(bytes);
            }
            if (whole && !pieces.empty()) {
                FillLongRunsOf(pieces, piece);
                return;
            }
            std::fill(piece.begin(), piece.end(), 0);
            for (const auto& bytes : pieces)
                OrFlags(piece, bytes);
        };
        if (!ReadViewed(visit))
            throw ScanError::Shrunk(ShrunkLog(logs));
        for (std::size_t i = 0; i < logs.size(); ++i)
            keep(logs[i], found[i]);
    };
    const bool viewed = reading == LogsReading::Views && !logs.empty() && ViewAll(logs);
    // Free bytes lie in a used bank when any log's rule says so, as the combined banks say, not
    // as the rule over the piece counted says. The worker asking has just decided the piece's
    // banks in every log.
    const BankVerdict used = [&logs](std::int64_t bank) {
        return std::any_of(logs.begin(), logs.end(), [bank](const PassLog& log) {
            return bank < log.banks.size() && log.banks.isUsed(bank);
        });
    };
    std::optional<FreeSpaceIndex> freeSpace =
        FreeSpaceIndex::Build(std::make_shared<const CombinedFlags>(std::move(sources)), progress,
                              workers, fromSize, viewed ? viewedRead : read, 0, used);
    if (!freeSpace)
        return std::nullopt;
    if (viewed)
        DropViews(logs, workers > 0 ? workers : ScanWorkerCount(freeSpace->length()));
    // A view reads zeros where its file shrank within its last page.
    if (viewed)
        for (const PassLog& log : logs)
            if (log.file && log.file->stamp().length < log.file->length())
                throw ScanError::Shrunk(log.flags->path());
    std::vector<BankMap> banks;
    banks.reserve(logs.size());
    for (PassLog& log : logs) {
        log.banks.setTailReads(std::move(log.tailReads));
        banks.push_back(std::move(log.banks));
    }
    return LogsReport{std::move(banks), std::move(*freeSpace)};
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
