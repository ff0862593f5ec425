#include "scan/FreeSpace.h"

#include "scan/AlignedBuffer.h"
#include "scan/FreeSpaceText.h"
#include "scan/HelperThreads.h"
#include "scan/HexOffset.h"
#include "scan/PassControl.h"
#include "scan/RomReport.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BANKSIFT_FREE_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define BANKSIFT_FREE_AVX2 1
#endif

namespace banksift {

namespace {

// What a worker reads and judges at once; every bank size divides it, so no run crosses it.
constexpr std::size_t PassPiece = PieceSize;
constexpr std::size_t BanksPerPiece = PassPiece / BankSize;
constexpr std::int64_t SmallestRun = FreeRunSizes.front();
static_assert(FreeBlockSize % static_cast<std::int64_t>(PassPiece) == 0);
static_assert(PassPiece % static_cast<std::size_t>(FreeBankSizes.back()) == 0);
static_assert(FreeBlockSize == StretchSize, "progress is told of the same stretches as the scan's");
static_assert(static_cast<std::int64_t>(PassPiece) == FreePieceSize);
// The shortest run size found from whole zero blocks: a run that holds only two has at most
// 2 * 64 + 2 * 63 bytes.
constexpr int FirstLongSize = FirstLongFreeRunSize;
constexpr std::size_t LongRunSize = FreeRunSizes[FirstLongSize];
static_assert(LongRunSize > 2 * 64 + 2 * 63);

// Bit i set where bytes[i] is zero, for the first count bytes (up to 64); the bits past count are
// clear, as if those bytes were read.
std::uint64_t ZeroMask(const unsigned char* bytes, std::size_t count) noexcept {
#ifdef BANKSIFT_FREE_SSE2
    if (count == 64) {
        const __m128i zero = _mm_setzero_si128();
        const auto part = [&](int at) {
            return static_cast<std::uint64_t>(
                       static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), zero))))
                   << at;
        };
        return part(0) | part(16) | part(32) | part(48);
    }
#endif
    std::uint64_t mask = 0;
    for (std::size_t at = 0; at < count; ++at)
        mask |= static_cast<std::uint64_t>(bytes[at] == 0) << at;
    return mask;
}

#ifdef BANKSIFT_FREE_AVX2
// The masks of blocks whole 64-byte blocks, two loads a block, where the processor has AVX2.
__attribute__((target("avx2"))) void ZeroMasksWide(const unsigned char* bytes, std::size_t blocks,
                                                   std::uint64_t* masks) noexcept {
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t block = 0; block < blocks; ++block) {
        const auto* from = reinterpret_cast<const __m256i*>(bytes + block * 64);
        const auto low = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(from), zero)));
        const auto high = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(from + 1), zero)));
        masks[block] = (std::uint64_t{high} << 32) | low;
    }
}

const bool FreeHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// The masks of every 64 bytes of bytes, the last one cut to the bytes there are.
void ZeroMasks(std::span<const unsigned char> bytes, std::uint64_t* masks) noexcept {
    const std::size_t whole = bytes.size() / 64;
    std::size_t block = 0;
#ifdef BANKSIFT_FREE_AVX2
    if (FreeHasAvx2) {
        ZeroMasksWide(bytes.data(), whole, masks);
        block = whole;
    }
#endif
    for (; block < whole; ++block)
        masks[block] = ZeroMask(bytes.data() + block * 64, 64);
    if (const std::size_t rest = bytes.size() % 64; rest != 0)
        masks[whole] = ZeroMask(bytes.data() + whole * 64, rest);
}

} // namespace

#ifdef BANKSIFT_FREE_AVX2
namespace {
__attribute__((target("avx2"))) void ZeroBlocksWide(const unsigned char* bytes, std::size_t blocks,
                                                    std::uint64_t* words) noexcept {
    for (std::size_t word = 0; word * 64 < blocks; ++word) {
        const std::size_t count = std::min<std::size_t>(64, blocks - word * 64);
        std::uint64_t bits = 0;
        for (std::size_t bit = 0; bit < count; ++bit) {
            const auto* from = reinterpret_cast<const __m256i*>(bytes + (word * 64 + bit) * 64);
            const __m256i any =
                _mm256_or_si256(_mm256_loadu_si256(from), _mm256_loadu_si256(from + 1));
            bits |= std::uint64_t{static_cast<unsigned>(_mm256_testz_si256(any, any))} << bit;
        }
        words[word] = bits;
    }
}
} // namespace
#endif

void ZeroBlocks(const unsigned char* bytes, std::size_t blocks, std::uint64_t* words) noexcept {
#ifdef BANKSIFT_FREE_AVX2
    if (FreeHasAvx2) {
        ZeroBlocksWide(bytes, blocks, words);
        return;
    }
#endif
    for (std::size_t word = 0; word * 64 < blocks; ++word) {
        const std::size_t count = std::min<std::size_t>(64, blocks - word * 64);
        std::uint64_t bits = 0;
        for (std::size_t bit = 0; bit < count; ++bit)
            bits |= std::uint64_t{IsBlockZero(bytes + (word * 64 + bit) * 64)} << bit;
        words[word] = bits;
    }
}

namespace {

// Bit i set where bits i to i + SmallestRun - 1 of mask all are: where a long enough run starts.
std::uint64_t LongRunStarts(std::uint64_t mask) noexcept {
    static_assert(SmallestRun == 16);
    mask &= mask >> 1;
    mask &= mask >> 2;
    mask &= mask >> 4;
    return mask & (mask >> 8);
}

// A run of zero flags within a piece: from begin up to, not including, end.
struct ZeroRun {
    std::uint32_t begin;
    std::uint32_t end;
};

// The zero runs of a piece long enough to count, and which of its 4 KiB banks the rule counts as
// used; the piece starts on a bank's first byte.
struct PieceRuns {
    std::array<bool, BanksPerPiece> used{};

    // The runs the last find found, in order.
    std::span<const ZeroRun> runs() const noexcept { return {room_.data(), count_}; }

    // Finds the runs of at least SmallestRun bytes or, when longOnly, at least those that may
    // reach LongRunSize; the banks are judged either way.
    void find(std::span<const unsigned char> piece, bool longOnly) {
        count_ = 0;
        if (longOnly)
            findLong(piece);
        else
            findAll(piece);
        judgeBanks(piece);
        banks_ = (piece.size() + BankSize - 1) / BankSize;
    }

    // The banks of the piece last found judged by used instead, the first being firstBank.
    void judgeBanksBy(const BankVerdict& used, std::int64_t firstBank) {
        for (std::size_t bank = 0; bank < banks_; ++bank)
            this->used[bank] = used(firstBank + static_cast<std::int64_t>(bank));
    }

private:
    // The next slot is always written, and taken when found says so.
    void write(std::size_t begin, std::size_t end, bool found) noexcept {
        room_[count_] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
        count_ += found ? 1 : 0;
    }

    // A run of LongRunSize bytes holds three whole 64-byte blocks of zeros: only the runs of such
    // blocks are looked at, and each is widened by the zero bytes next to it.
    void findLong(std::span<const unsigned char> piece) {
        const std::size_t size = piece.size();
        const std::size_t blocks = size / 64; // a last part block is never a whole zero one
        const std::size_t words = (size + BankSize - 1) / BankSize;
        zeroBlocks_.fill(0);
        ZeroBlocks(piece.data(), blocks, zeroBlocks_.data());
        // Where three zero blocks in a row start; the word past the last is all clear.
        const auto threes = [this](std::size_t word) {
            const std::uint64_t here = zeroBlocks_[word];
            const std::uint64_t next = zeroBlocks_[word + 1];
            return here & ((here >> 1) | (next << 63)) & ((here >> 2) | (next << 62));
        };
        for (std::size_t at = 0;;) {
            std::size_t word = at / 64;
            if (word >= words)
                break;
            std::uint64_t starts = threes(word) & (~std::uint64_t{0} << (at % 64));
            while (starts == 0 && ++word < words)
                starts = threes(word);
            if (starts == 0)
                break;
            const std::size_t first =
                word * 64 + static_cast<std::size_t>(std::countr_zero(starts));
            std::size_t endWord = first / 64;
            std::uint64_t ends = ~zeroBlocks_[endWord] & (~std::uint64_t{0} << (first % 64));
            while (ends == 0)
                ends = ~zeroBlocks_[++endWord];
            const std::size_t last =
                endWord * 64 + static_cast<std::size_t>(std::countr_zero(ends));
            // The blocks next to the run are not all zero, or are the piece's end.
            std::size_t begin = first * 64;
            if (first > 0)
                begin -= static_cast<std::size_t>(
                    std::countl_one(ZeroMask(piece.data() + begin - 64, 64)));
            std::size_t end = last * 64;
            if (end < size)
                end += static_cast<std::size_t>(std::countr_one(
                    ZeroMask(piece.data() + end, std::min<std::size_t>(64, size - end))));
            write(begin, end, true);
            at = last;
        }
    }

    void findAll(std::span<const unsigned char> piece) {
        const std::size_t size = piece.size();
        ZeroMasks(piece, masks_.data());
        // A run open at a block's end goes on into the next; within a block only runs long enough
        // are walked, found from where their first SmallestRun bytes start.
        std::size_t runStart = 0;
        bool inRun = false;
        for (std::size_t block = 0; block < size; block += 64) {
            const std::uint64_t zeros = masks_[block / 64];
            if (zeros == ~std::uint64_t{0}) {
                if (!inRun)
                    runStart = block;
                inRun = true;
                continue;
            }
            // The zeros the block starts with end the open run, or are one of their own.
            const auto lead = static_cast<std::size_t>(std::countr_one(zeros));
            if (!inRun)
                runStart = block;
            write(runStart, block + lead,
                  block + lead - runStart >= static_cast<std::size_t>(SmallestRun));
            // Past the last block's bytes counts as read: no run is left open there.
            const auto trail = static_cast<std::size_t>(std::countl_one(zeros));
            const std::uint64_t inside =
                zeros & (~std::uint64_t{0} << lead) & (~std::uint64_t{0} >> trail);
            // Between a bit that is not set and another, 62 bits hold at most three runs of 16:
            // each is written, and counted only when it is there, so that no branch guesses. A
            // run starts at the first of a group of starts, and ends 16 bytes after its last.
            const std::uint64_t starts = LongRunStarts(inside);
            std::uint64_t firsts = starts & ~(starts << 1);
            std::uint64_t lasts = (starts & ~(starts >> 1)) << (SmallestRun - 1);
            // The top bit, never a run's start, keeps the count of zeros from asking about none.
            constexpr std::uint64_t Top = std::uint64_t{1} << 63;
            const auto take = [&] {
                write(block + static_cast<std::size_t>(std::countr_zero(firsts | Top)),
                      block + static_cast<std::size_t>(std::countr_zero(lasts | Top)) + 1,
                      firsts != 0);
                firsts &= firsts - 1;
                lasts &= lasts - 1;
            };
            take();
            take();
            take();
            inRun = trail != 0;
            runStart = block + 64 - trail;
        }
        write(runStart, size, inRun && size - runStart >= static_cast<std::size_t>(SmallestRun));
        zeroBlocks_.fill(0);
        for (std::size_t block = 0; block < size / 64; ++block)
            zeroBlocks_[block / 64] |= std::uint64_t{masks_[block] == ~std::uint64_t{0}}
                                       << (block % 64);
    }

    // A bank whose first read byte comes before its tail is used, one with none is not; the rule
    // itself decides the rest, and a short last bank.
    void judgeBanks(std::span<const unsigned char> piece) {
        constexpr std::size_t BlocksPerBank = BankSize / 64;
        static_assert(BlocksPerBank == 64 && (BlocksPerBank - 1) * 64 < BankSize - 8);
        const std::size_t size = piece.size();
        for (std::size_t bank = 0; bank * BankSize < size; ++bank) {
            const std::size_t from = bank * BankSize;
            const std::size_t bytes = std::min<std::size_t>(BankSize, size - from);
            const std::uint64_t zeros = zeroBlocks_[bank];
            if (bytes == BankSize && zeros == ~std::uint64_t{0})
                used[bank] = false;
            else if (bytes == BankSize &&
                     std::countr_one(zeros) < static_cast<int>(BlocksPerBank) - 1)
                used[bank] = true;
            else
                used[bank] = IsBankUsed(piece.subspan(from, bytes));
        }
    }

    // A piece holds at most one run in every SmallestRun + 1 bytes, and one more; then the slots
    // that a block may write past the last run.
    std::array<ZeroRun, PassPiece / (SmallestRun + 1) + 1 + 3> room_{};
    std::size_t count_ = 0;
    std::size_t banks_ = 0; // in the piece last found
    std::array<std::uint64_t, PassPiece / 64> masks_{};
    // Which 64-byte blocks are all zero, a word a 4 KiB bank, and a clear word past the last.
    std::array<std::uint64_t, BanksPerPiece + 1> zeroBlocks_{};
};

} // namespace

void FillLongRunsOf(std::span<const std::span<const unsigned char>> logs,
                    std::span<unsigned char> piece) noexcept {
    constexpr std::size_t Blocks = PassPiece / 64;
    // What is known of each block, with three blocks on each side that hold flags.
    enum : unsigned char { Unknown, Zero, Set };
    constexpr std::size_t Edge = 3;
    std::array<unsigned char, Blocks + 2 * Edge> known{};
    known.fill(Unknown);
    std::fill_n(known.begin(), Edge, Set);
    std::fill_n(known.end() - Edge, Edge, Set);
    const auto at = [&known](std::size_t block) -> unsigned char& { return known[block + Edge]; };
    const auto learn = [&](std::size_t block) {
        for (const auto& log : logs)
            if (!IsBlockZero(log.data() + block * 64))
                return at(block) = Set;
        return at(block) = Zero;
    };
    static_assert(LongRunSize > 2 * 64 + 2 * 63, "a long run holds three whole blocks");
    for (std::size_t block = 2; block < Blocks; block += 3)
        learn(block);
    // The zero blocks in a row with one of those, up to the blocks that end the row.
    for (std::size_t probe = 2; probe < Blocks; probe += 3) {
        if (at(probe) != Zero)
            continue;
        for (std::size_t block = probe; block-- > 0 && at(block) == Unknown;)
            if (learn(block) == Set)
                break;
        for (std::size_t block = probe + 1; block < Blocks && at(block) == Unknown; ++block)
            if (learn(block) == Set)
                break;
    }
    const auto rowOfThree = [&](std::size_t first) {
        return at(first) == Zero && at(first + 1) == Zero && at(first + 2) == Zero;
    };
    for (std::size_t block = 0; block < Blocks; ++block) {
        unsigned char* const into = piece.data() + block * 64;
        if (at(block) == Zero) {
            std::memset(into, 0, 64);
        } else if ((block >= 3 && rowOfThree(block - 3)) || rowOfThree(block + 1)) {
            // Next to a long run: the bytes it may widen by, and a bank's tail.
            std::memcpy(into, logs.front().data() + block * 64, 64);
            for (const auto& log : logs.subspan(1))
                OrFlags({into, 64}, log.subspan(block * 64, 64));
        } else {
            std::memset(into, 0xFF, 64);
        }
    }
}

namespace {

// Where a piece of the log at offset of size bytes is split besides its banks: partEnd's place
// in it, or NoSplit when it is not inside.
constexpr std::size_t NoSplit = ~std::size_t{0};
std::size_t SplitIn(std::int64_t partEnd, std::int64_t offset, std::size_t size) noexcept {
    return partEnd > offset && partEnd < offset + static_cast<std::int64_t>(size)
               ? static_cast<std::size_t>(partEnd - offset)
               : NoSplit;
}

// Calls take(begin, end) for each part of run that lies within one bank of bankSize bytes and on
// one side of split.
template <typename Take>
void SplitAtBanks(const ZeroRun& run, std::size_t bankSize, std::size_t split, Take take) {
    for (std::size_t at = run.begin; at < run.end;) {
        std::size_t end = std::min<std::size_t>(run.end, (at / bankSize + 1) * bankSize);
        if (at < split && split < end)
            end = split;
        take(at, end);
        at = end;
    }
}

// How many of the run sizes a run of size bytes reaches.
int SizesReached(std::size_t size) noexcept {
    static_assert(FreeRunSizes == std::array<std::int64_t, 5>{16, 64, 256, 1024, 4096});
    return int{size >= 16} + int{size >= 64} + int{size >= 256} + int{size >= 1024} +
           int{size >= 4096};
}

// Bytes from begin to end that lie in banks the rule counts as used; the banks wholly inside are
// empty, so only the first and the last can be.
std::size_t InUsedBanks(std::size_t begin, std::size_t end, const PieceRuns& piece) noexcept {
    const std::size_t first = begin / BankSize;
    const std::size_t last = (end - 1) / BankSize;
    if (first == last)
        return piece.used.at(first) ? end - begin : 0;
    return (piece.used.at(first) ? (first + 1) * BankSize - begin : 0) +
           (piece.used.at(last) ? end - last * BankSize : 0);
}

// What the pass adds up for one block.
struct BlockTally {
    std::array<std::int64_t, FreeSpaceChoices> runs{};
    std::array<std::int64_t, FreeSpaceChoices> bytes{};
    std::array<std::int64_t, FreeSpaceChoices> bytesInUsedBanks{};

    // Each run part is counted once under the largest size it reaches, then summed downwards. A
    // run within one 4 KiB bank, as most are, lies within one bank of every size: it is judged
    // once and counted for all of them. split is as SplitAtBanks takes it, at a 4 KiB boundary.
    void add(const PieceRuns& piece, std::size_t split) {
        // Runs within one bank, counted under every size they reach, so that each count stays
        // in a register rather than in a slot that the next run may add to again.
        std::array<std::int64_t, FreeRunSizes.size()> withinRuns{};
        std::array<std::int64_t, FreeRunSizes.size()> withinBytes{};
        std::array<std::int64_t, FreeRunSizes.size()> withinUsed{};
        for (const ZeroRun& run : piece.runs()) {
            const std::size_t size = run.end - run.begin;
            if (run.begin / BankSize == (run.end - 1) / BankSize) {
                const auto length = static_cast<std::int64_t>(size);
                const std::int64_t inUsed = piece.used[run.begin / BankSize] ? length : 0;
#pragma GCC unroll 5
                for (std::size_t at = 0; at < FreeRunSizes.size(); ++at) {
                    const std::int64_t reaches = length >= FreeRunSizes[at] ? 1 : 0;
                    withinRuns[at] += reaches;
                    withinBytes[at] += reaches * length;
                    withinUsed[at] += reaches * inUsed;
                }
                continue;
            }
            for (std::size_t bank = 0; bank < FreeBankSizes.size(); ++bank) {
                const auto bankSize = static_cast<std::size_t>(FreeBankSizes.at(bank));
                const std::size_t slot = bank * FreeRunSizes.size();
                SplitAtBanks(run, bankSize, split, [&](std::size_t begin, std::size_t end) {
                    const int reached = SizesReached(end - begin);
                    if (reached == 0)
                        return;
                    const std::size_t at = slot + static_cast<std::size_t>(reached - 1);
                    runs.at(at) += 1;
                    bytes.at(at) += static_cast<std::int64_t>(end - begin);
                    bytesInUsedBanks.at(at) +=
                        static_cast<std::int64_t>(InUsedBanks(begin, end, piece));
                });
            }
        }
        for (std::size_t bank = 0; bank < FreeBankSizes.size(); ++bank)
            for (std::size_t size = 0; size < FreeRunSizes.size(); ++size) {
                const std::size_t at = bank * FreeRunSizes.size() + size;
                // Under the largest size reached alone, as sumDownwards expects.
                const bool largest = size + 1 == FreeRunSizes.size();
                runs.at(at) += withinRuns.at(size) - (largest ? 0 : withinRuns.at(size + 1));
                bytes.at(at) += withinBytes.at(size) - (largest ? 0 : withinBytes.at(size + 1));
                bytesInUsedBanks.at(at) +=
                    withinUsed.at(size) - (largest ? 0 : withinUsed.at(size + 1));
            }
    }

    void sumDownwards() {
        for (std::size_t bank = 0; bank < FreeBankSizes.size(); ++bank)
            for (std::size_t size = FreeRunSizes.size() - 1; size-- > 0;) {
                const std::size_t at = bank * FreeRunSizes.size() + size;
                runs.at(at) += runs.at(at + 1);
                bytes.at(at) += bytes.at(at + 1);
                bytesInUsedBanks.at(at) += bytesInUsedBanks.at(at + 1);
            }
    }
};

// Reads one block piece by piece, each by read(offset, bytes), calling judge(piece runs, offset of
// the piece) for each; only the runs that may reach LongRunSize when longOnly.
template <typename Read, typename Judge>
void WalkBlock(std::int64_t length, std::int64_t block, const AlignedBuffer& buffer,
               PieceRuns& piece, bool longOnly, Read read, Judge judge) {
    const std::int64_t begin = block * FreeBlockSize;
    const std::int64_t end = std::min(begin + FreeBlockSize, length);
    for (std::int64_t at = begin; at < end; at += static_cast<std::int64_t>(PassPiece)) {
        const auto bytes =
            buffer.first(static_cast<std::size_t>(std::min<std::int64_t>(PassPiece, end - at)));
        read(at, bytes);
        piece.find(bytes, longOnly);
        judge(piece, at);
    }
}

} // namespace

// The workers of one pass and what they share; each block is read and counted by the worker that
// took it, and written to its own slot of the index.
class FreeSpacePass {
public:
    FreeSpacePass(FreeSpaceIndex& index, const ScanProgress& progress, bool sparse,
                  const PieceRead& read, const BankVerdict& used)
        : index_(index), control_(progress, index.length()), sparse_(sparse), read_(read),
          used_(used) {}

    // Takes blocks until none is left or the pass stops; never throws.
    void work() noexcept {
        try {
            const AlignedBuffer buffer(PassPiece);
            PieceRuns piece;
            std::array<FreeSpaceTotals, FreeSpaceChoices> totals{};
            const auto blocks = index_.blocks();
            while (!control_.stopped()) {
                const std::int64_t block = next_.fetch_add(1, std::memory_order_relaxed);
                if (block >= blocks)
                    break;
                const BlockTally tally = count(block, buffer, piece);
                FreeSpaceIndex::BlockCounts& counts =
                    index_.blocks_[static_cast<std::size_t>(block)];
                for (std::size_t slot = 0; slot < FreeSpaceChoices; ++slot) {
                    if (static_cast<int>(slot % FreeRunSizes.size()) < index_.countedFrom_)
                        continue; // not all of those runs were found
                    counts.runs.at(slot) = static_cast<std::uint16_t>(tally.runs.at(slot));
                    counts.bytes.at(slot) = static_cast<std::uint32_t>(tally.bytes.at(slot));
                    totals.at(slot).runs += tally.runs.at(slot);
                    totals.at(slot).bytes += tally.bytes.at(slot);
                    totals.at(slot).bytesInUsedBanks += tally.bytesInUsedBanks.at(slot);
                }
                const std::int64_t begin = block * FreeBlockSize;
                if (!control_.finish(std::min(begin + FreeBlockSize, index_.length()) - begin))
                    break;
            }
            const std::lock_guard lock(mutex_);
            for (std::size_t slot = 0; slot < FreeSpaceChoices; ++slot) {
                index_.totals_.at(slot).runs += totals.at(slot).runs;
                index_.totals_.at(slot).bytes += totals.at(slot).bytes;
                index_.totals_.at(slot).bytesInUsedBanks += totals.at(slot).bytesInUsedBanks;
            }
        } catch (...) {
            control_.fail(std::current_exception());
        }
    }

    // After every worker has been joined: rethrows the first failure; false when progress stopped.
    bool completed() const { return control_.completed(); }

private:
    BlockTally count(std::int64_t block, const AlignedBuffer& buffer, PieceRuns& piece) {
        const std::int64_t begin = block * FreeBlockSize;
        const std::int64_t end = std::min(begin + FreeBlockSize, index_.length());
        // A block wholly in a hole is all zero, and so is every other such block of its size.
        // The block where the graphics start is split there, unlike the others.
        const bool split =
            SplitIn(index_.partEnd_, begin, static_cast<std::size_t>(end - begin)) != NoSplit;
        if (sparse_ && !split && inHole(begin, end)) {
            const std::lock_guard lock(mutex_);
            auto& known = end - begin == FreeBlockSize ? emptyBlock_ : emptyLastBlock_;
            if (!known) {
                known.emplace();
                const AlignedBuffer zeros(PassPiece);
                std::memset(zeros.data(), 0, zeros.size());
                for (std::int64_t at = begin; at < end;
                     at += static_cast<std::int64_t>(PassPiece)) {
                    piece.find(zeros.first(static_cast<std::size_t>(
                                   std::min<std::int64_t>(PassPiece, end - at))),
                               longOnly());
                    known->add(piece, NoSplit);
                }
                known->sumDownwards();
            }
            return *known;
        }
        BlockTally tally;
        const auto readPiece = [this](std::int64_t at, std::span<unsigned char> bytes) {
            if (read_)
                read_(at, bytes);
            else
                ReadFlags(index_.source(), at, bytes, sparse_);
        };
        WalkBlock(index_.length(), block, buffer, piece, longOnly(), readPiece,
                  [&](PieceRuns& runs, std::int64_t at) {
                      if (used_)
                          runs.judgeBanksBy(used_, at / BankSize);
                      tally.add(runs, SplitIn(index_.partEnd_, at, PassPiece));
                  });
        tally.sumDownwards();
        return tally;
    }

    bool longOnly() const noexcept { return index_.countedFrom_ >= FirstLongSize; }

    // Whether begin to end lies wholly in a hole. The last hole found is kept, so that the blocks
    // inside it are not asked about one by one.
    bool inHole(std::int64_t begin, std::int64_t end) {
        {
            const std::lock_guard lock(mutex_);
            if (begin >= holeBegin_ && end <= holeEnd_)
                return true;
        }
        const std::int64_t data = index_.source().findData(begin).begin;
        if (data < end)
            return false;
        const std::lock_guard lock(mutex_);
        holeBegin_ = begin;
        holeEnd_ = data;
        return true;
    }

    FreeSpaceIndex& index_;
    PassControl control_;
    const bool sparse_;
    const PieceRead& read_;
    const BankVerdict& used_;
    std::atomic<std::int64_t> next_{0};

    std::mutex mutex_; // guards what follows and the index's totals
    std::int64_t holeBegin_ = 0;
    std::int64_t holeEnd_ = 0;
    std::optional<BlockTally> emptyBlock_;
    std::optional<BlockTally> emptyLastBlock_;
};

FreeSpaceIndex::FreeSpaceIndex(std::shared_ptr<const FlagSource> source)
    : source_(std::move(source)),
      blocks_(static_cast<std::size_t>((source_->length() + FreeBlockSize - 1) / FreeBlockSize)) {}

std::optional<FreeSpaceIndex> FreeSpaceIndex::Build(std::shared_ptr<const FlagSource> source,
                                                    const ScanProgress& progress, int workers,
                                                    int fromSize, const PieceRead& read,
                                                    std::int64_t partEnd, const BankVerdict& used) {
    FreeSpaceIndex index(std::move(source));
    // Look-ups later open the logs for themselves; none stays open while the report is shown.
    const struct Release {
        const FlagSource& source;
        ~Release() { source.release(); }
    } release{index.source()};
    index.countedFrom_ = fromSize >= FirstLongSize ? FirstLongSize : 0;
    index.partEnd_ = partEnd;
    if (index.length() == 0)
        return index;
    const LogFile::DataRun first = index.source().findData(0);
    const bool sparse = first.begin > 0 || first.end < index.length();
    FreeSpacePass pass(index, progress, sparse, read, used);
    const int threads = workers > 0 ? workers : ScanWorkerCount(index.length());
    {
        // The threads that started, and this one, do the rest.
        HelperThreads helpers;
        helpers.start(threads - 1, [&pass](int) { pass.work(); });
        pass.work();
    }
    if (!pass.completed())
        return std::nullopt;
    return index;
}

namespace {

// Sets what the ROM holds at each run, from one read of its bytes from the first run to the last.
// A ROM that changed since it was checked, or that cannot be read, leaves the runs unchecked: their
// lines give ROM offsets alone.
void NoteRomBytes(const RomCheck& check, std::vector<FreeRun>& runs) {
    if (runs.empty())
        return;
    const RomLayout& layout = *check.layout();
    try {
        const LogFile rom(check.path());
        if (rom.stamp() != check.stamp())
            return;
        const std::int64_t from = layout.romOffset(runs.front().first);
        const std::int64_t to = std::min(rom.length(), layout.romOffset(runs.back().last) + 1);
        std::vector<unsigned char> bytes(
            static_cast<std::size_t>(std::max<std::int64_t>(0, to - from)));
        if (!bytes.empty())
            rom.read(from, bytes);
        for (FreeRun& run : runs)
            run.rom =
                RomBytesIn(bytes, from, layout.romOffset(run.first), layout.romOffset(run.last));
    } catch (const ScanError&) {
        // the lines then say nothing of the ROM's bytes
    }
}

} // namespace

std::vector<FreeRun> ReadBlockRuns(const FreeSpaceIndex& index, std::int64_t block,
                                   FreeSpaceChoice choice) {
    const FlagSource& source = index.source();
    source.checkUnchanged();
    const AlignedBuffer buffer(PassPiece);
    PieceRuns piece;
    std::vector<FreeRun> found;
    found.reserve(static_cast<std::size_t>(index.runsIn(block, choice)));
    const auto bankSize = static_cast<std::size_t>(choice.bankSize());
    const auto minSize = static_cast<std::size_t>(choice.minSize());
    const bool longOnly = choice.size >= FirstLongSize;
    const auto readPiece = [&source](std::int64_t at, std::span<unsigned char> bytes) {
        ReadFlags(source, at, bytes, true);
    };
    WalkBlock(source.length(), block, buffer, piece, longOnly, readPiece,
              [&](const PieceRuns& runs, std::int64_t at) {
                  const std::size_t split = SplitIn(index.partEnd(), at, PassPiece);
                  for (const ZeroRun& run : runs.runs())
                      SplitAtBanks(run, bankSize, split, [&](std::size_t begin, std::size_t end) {
                          if (end - begin >= minSize)
                              found.push_back({at + static_cast<std::int64_t>(begin),
                                               at + static_cast<std::int64_t>(end) - 1});
                      });
              });
    // Flags differ from those counted: the log was written to within its last write time's grain.
    if (static_cast<std::int64_t>(found.size()) != index.runsIn(block, choice))
        throw ScanError(ScanError::Operation::Read, source.path(),
                        "The log has changed since its free space was counted");
    return found;
}

FreeSpaceRuns::FreeSpaceRuns(std::shared_ptr<const FreeSpaceIndex> index, FreeSpaceChoice choice,
                             std::shared_ptr<const RomCheck> rom)
    : index_(std::move(index)), choice_(choice), offsetDigits_(OffsetDigits(index_->length())),
      columns_(index_->length(), rom.get()) {
    if (rom && rom->hasRom()) {
        romDigits_ = OffsetDigits(rom->layout()->romOffset(index_->length()));
        rom_ = std::move(rom);
    }
    runsBefore_.reserve(static_cast<std::size_t>(index_->blocks()) + 1);
    std::int64_t runs = 0;
    for (std::int64_t block = 0; block < index_->blocks(); ++block) {
        runsBefore_.push_back(runs);
        runs += index_->runsIn(block, choice_);
    }
    runsBefore_.push_back(runs);
}

std::int64_t FreeSpaceRuns::blockOf(std::int64_t r) const noexcept {
    // The last block whose runs before are at most r, and which holds runs.
    const auto after = std::upper_bound(runsBefore_.begin(), runsBefore_.end(), r);
    return static_cast<std::int64_t>(after - runsBefore_.begin()) - 1;
}

FreeSpaceRuns::BlockRuns FreeSpaceRuns::keptBlockRuns(std::int64_t block) const {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [block](const auto& kept) { return kept.first == block; });
    return found == kept_.end() ? nullptr : found->second;
}

FreeSpaceRuns::BlockRuns FreeSpaceRuns::blockRuns(std::int64_t block) const {
    if (BlockRuns kept = keptBlockRuns(block))
        return kept;
    std::vector<FreeRun> read = ReadBlockRuns(*index_, block, choice_);
    if (rom_)
        NoteRomBytes(*rom_, read);
    auto runs = std::make_shared<const std::vector<FreeRun>>(std::move(read));
    const std::lock_guard lock(mutex_);
    if (kept_.size() >= KeptBlocks)
        kept_.erase(kept_.begin());
    kept_.emplace_back(block, runs);
    return runs;
}

FreeRun FreeSpaceRuns::run(std::int64_t r) const {
    const std::int64_t block = blockOf(r);
    return blockRuns(block)->at(static_cast<std::size_t>(r - runsBefore(block)));
}

std::int64_t FreeSpaceRuns::runAtOrAfter(std::int64_t offset,
                                         const std::vector<FreeRun>& runs) const noexcept {
    const std::int64_t block = std::clamp<std::int64_t>(BlockAt(offset), 0, index_->blocks());
    if (block >= index_->blocks())
        return count();
    const auto found =
        std::lower_bound(runs.begin(), runs.end(), offset,
                         [](const FreeRun& run, std::int64_t at) { return run.last < at; });
    return runsBefore(block) + static_cast<std::int64_t>(found - runs.begin());
}

std::int64_t FreeSpaceRuns::bytesInBlocks(std::int64_t fromBlock,
                                          std::int64_t toBlock) const noexcept {
    std::int64_t bytes = 0;
    for (std::int64_t block = fromBlock; block < toBlock; ++block)
        bytes += index_->bytesIn(block, choice_);
    return bytes;
}

std::optional<FreeSpaceTotals>
FreeSpaceRuns::totalsIn(std::int64_t begin, std::int64_t end,
                        const std::function<BlockRuns(std::int64_t)>& runsOf) const {
    FreeSpaceTotals totals;
    end = std::min(end, index_->length());
    for (std::int64_t block = BlockAt(begin); begin < end && block <= BlockAt(end - 1); ++block) {
        const std::int64_t from = block * FreeBlockSize;
        const std::int64_t to = std::min(from + FreeBlockSize, index_->length());
        if (index_->runsIn(block, choice_) == 0)
            continue;
        if (begin <= from && to <= end) {
            totals.runs += index_->runsIn(block, choice_);
            totals.bytes += index_->bytesIn(block, choice_);
            continue;
        }
        const BlockRuns runs = runsOf(block);
        if (!runs)
            return std::nullopt;
        for (const FreeRun& run : *runs) {
            if (run.first >= begin && run.first < end)
                ++totals.runs;
            totals.bytes +=
                std::max<std::int64_t>(0, std::min(run.last + 1, end) - std::max(run.first, begin));
        }
    }
    return totals;
}

template <typename Write>
std::string FreeSpaceRuns::write(std::int64_t first, std::int64_t last, std::string_view lineBreak,
                                 bool breakAfterLast, const std::function<bool(std::int64_t)>& goOn,
                                 Write writeRun) const {
    std::string text;
    if (last < first)
        return text;
    for (std::int64_t block = blockOf(first), r = first; r <= last; ++block) {
        if (goOn && !goOn(r - first))
            return {};
        if (index_->runsIn(block, choice_) == 0)
            continue;
        const BlockRuns runs = blockRuns(block);
        const std::int64_t before = runsBefore(block);
        for (; r <= last && r - before < static_cast<std::int64_t>(runs->size()); ++r) {
            writeRun(text, (*runs)[static_cast<std::size_t>(r - before)]);
            if (r < last || breakAfterLast)
                text += lineBreak;
        }
    }
    return text;
}

std::string FreeSpaceRuns::text(std::int64_t first, std::int64_t last, std::string_view lineBreak,
                                const std::function<bool(std::int64_t)>& goOn) const {
    return write(first, last, lineBreak, false, goOn,
                 [this](std::string& text, const FreeRun& run) { appendLine(text, run); });
}

std::string FreeSpaceRuns::csvRows(std::int64_t first, std::int64_t last,
                                   std::string_view lineBreak,
                                   const std::function<bool(std::int64_t)>& goOn) const {
    return write(first, last, lineBreak, true, goOn,
                 [this](std::string& text, const FreeRun& run) { appendCsvRow(text, run); });
}

void FreeSpaceRuns::appendLine(std::string& text, const FreeRun& run) const {
    FreeSpaceText::AppendLine(text, run, choice_.bankSize(), offsetDigits_);
    if (!rom_)
        return;
    // Graphics are said so on each line: never room for code.
    if (const std::string parts = PartsOf(*rom_, run.first, run.last); !parts.empty())
        text += ", in " + parts;
    AppendRomSpan(text, *rom_, run.first, run.last, romDigits_, run.rom);
}

void FreeSpaceRuns::appendCsvRow(std::string& text, const FreeRun& run) const {
    columns_.appendCsvRow(text, record(run));
}

std::string FreeSpaceRuns::csvHead(std::string_view logPath, std::string_view lineBreak) const {
    return columns_.csvHead(logPath, lineBreak);
}

RunRecord FreeSpaceRuns::record(const FreeRun& run) const {
    RunRecord record;
    record.first = run.first;
    record.last = run.last;
    record.firstBank = record.lastBank = run.first / choice_.bankSize();
    record.bankSize = choice_.bankSize();
    record.rom = run.rom;
    if (rom_)
        record.part = PartsOf(*rom_, run.first, run.last);
    return record;
}

std::optional<PaddingTotals>
FreeSpaceRuns::paddingTotals(const std::function<bool(std::int64_t)>& goOn) const {
    PaddingTotals totals;
    if (!rom_)
        return totals;
    for (std::int64_t block = 0; block < index_->blocks(); ++block) {
        if (goOn && !goOn(block))
            return std::nullopt;
        if (index_->runsIn(block, choice_) == 0)
            continue;
        // Read apart from the kept blocks, which hold those the view shows.
        BlockRuns runs = keptBlockRuns(block);
        if (!runs) {
            std::vector<FreeRun> read = ReadBlockRuns(*index_, block, choice_);
            NoteRomBytes(*rom_, read);
            runs = std::make_shared<const std::vector<FreeRun>>(std::move(read));
        }
        for (const FreeRun& run : *runs)
            totals.add(*rom_->layout(), run.first, run.last, run.rom);
    }
    return totals;
}

} // namespace banksift
