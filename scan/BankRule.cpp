/*
 * Decides whether a bank of flags is used. Any flag in the first 4,088 bytes makes it so; the last
 * eight bytes follow the tail rule, where a stop value can overrule other flags. IsFullBankUsed
 * runs these tests from the front and leaves at the first flag, through AVX2 where the processor
 * has it and 64-byte blocks elsewhere, with the same verdict. The public overloads bring a bank to
 * that form: a span is padded with zeros when short, and a file position is read into a buffer
 * first.
 */
#include "scan/AlignedBuffer.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define BANKSIFT_AVX2 1
#endif

namespace banksift {

namespace {

constexpr std::size_t FullBank = static_cast<std::size_t>(BankSize);
constexpr std::size_t TailOffset = FullBank - 8; // the last eight bytes are judged one by one
constexpr std::size_t BlockSize = 64;
// At 4032: 63 whole blocks lie before it, then 56 bytes up to the tail at 4088.
constexpr std::size_t LastBlockOffset = FullBank - BlockSize;

using Word = std::uint64_t;

Word LoadWord(const unsigned char* from) noexcept {
    // Copying lets the address have any alignment, which a cast to a Word pointer would not.
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

} // namespace

// A 64-byte block tested as one: wide enough to vectorise, small enough to stop early.
#if defined(__SSE2__) || defined(_M_X64)
bool IsBlockZero(const unsigned char* block) noexcept {
    const auto load = [block](int at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
    };
    const __m128i any =
        _mm_or_si128(_mm_or_si128(load(0), load(16)), _mm_or_si128(load(32), load(48)));
    // The comparison turns each zero byte into 0xFF and the mask takes one bit from each of the
    // 16, so 0xFFFF means that no byte of the block was set.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}
#else
bool IsBlockZero(const unsigned char* block) noexcept {
    const Word low =
        (LoadWord(block) | LoadWord(block + 8)) | (LoadWord(block + 16) | LoadWord(block + 24));
    const Word high = (LoadWord(block + 32) | LoadWord(block + 40)) |
                      (LoadWord(block + 48) | LoadWord(block + 56));
    return (low | high) == 0;
}
#endif

namespace {

// The seven words between the last full block and the tail.
bool IsHeadOfLastBlockZero(const unsigned char* from) noexcept {
    const Word low =
        LoadWord(from) | LoadWord(from + 8) | LoadWord(from + 16) | LoadWord(from + 24);
    const Word high = LoadWord(from + 32) | LoadWord(from + 40) | LoadWord(from + 48);
    return (low | high) == 0;
}

bool IsTailUsed(const unsigned char* tail) noexcept {
    // The order decides. A flag at 4088 or 4089 means used whatever follows; then a stop value at
    // 4090 to 4093 means unused, even with other flags beside it. A stop value at 4094 or 4095 is
    // a flag like any other and makes the bank used.
    if ((tail[0] | tail[1]) != 0)
        return true;
    if (std::find(tail + 2, tail + 6, TailStopValue) != tail + 6)
        return false;
    return std::any_of(tail + 2, tail + 8, [](unsigned char flag) { return flag != 0; });
}

#ifdef BANKSIFT_AVX2
// The blocks before the last one, 256 bytes a branch, where the processor has AVX2.
__attribute__((target("avx2"))) bool AreLeadingBlocksZeroWide(const unsigned char* bank) noexcept {
    constexpr std::size_t Stride = 4 * BlockSize;
    std::size_t offset = 0;
    // Fifteen strides of 256 bytes reach 3840; the loop after this one tests the three blocks left
    // before 4032.
    for (; offset + Stride <= LastBlockOffset; offset += Stride) {
        const auto* from = reinterpret_cast<const __m256i*>(bank + offset);
        const __m256i low = _mm256_or_si256(
            _mm256_or_si256(_mm256_loadu_si256(from), _mm256_loadu_si256(from + 1)),
            _mm256_or_si256(_mm256_loadu_si256(from + 2), _mm256_loadu_si256(from + 3)));
        const __m256i high = _mm256_or_si256(
            _mm256_or_si256(_mm256_loadu_si256(from + 4), _mm256_loadu_si256(from + 5)),
            _mm256_or_si256(_mm256_loadu_si256(from + 6), _mm256_loadu_si256(from + 7)));
        const __m256i any = _mm256_or_si256(low, high);
        // testz gives 1 when the AND of its operands is all zero, so any against itself tells
        // whether a flag was set.
        if (!_mm256_testz_si256(any, any))
            return false;
    }
    for (; offset < LastBlockOffset; offset += BlockSize) {
        if (!IsBlockZero(bank + offset))
            return false;
    }
    return true;
}

// Set during start-up. A call before that reads false and takes the block loop, which decides
// alike.
const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

bool IsFullBankUsed(const unsigned char* bank) noexcept {
#ifdef BANKSIFT_AVX2
    // This check must guard the wide function, whose instructions fault on a processor without
    // AVX2.
    if (HasAvx2) {
        if (!AreLeadingBlocksZeroWide(bank))
            return true;
        if (!IsHeadOfLastBlockZero(bank + LastBlockOffset))
            return true;
        return IsTailUsed(bank + TailOffset);
    }
#endif
    for (std::size_t offset = 0; offset < LastBlockOffset; offset += BlockSize) {
        if (!IsBlockZero(bank + offset))
            return true;
    }
    if (!IsHeadOfLastBlockZero(bank + LastBlockOffset))
        return true;
    return IsTailUsed(bank + TailOffset);
}

} // namespace

bool IsBankUsed(std::span<const unsigned char> bank) noexcept {
    // Bytes past the first 4,096 are ignored.
    if (bank.size() >= FullBank)
        return IsFullBankUsed(bank.data());
    // The padding lets the tail rule work on a short bank too: with 4,092 bytes, a stop value at
    // 4091 still counts.
    std::array<unsigned char, FullBank> padded{};
    std::copy(bank.begin(), bank.end(), padded.begin());
    return IsFullBankUsed(padded.data());
}

bool IsBankUsed(const LogFile& file, std::int64_t start) {
    const std::int64_t offset = start - 1;
    // A short last bank gets only the bytes it has: in a file of 5,000 bytes, start 4097 gives
    // offset 4096 and size 904.
    const auto size =
        static_cast<std::size_t>(std::clamp<std::int64_t>(file.length() - offset, 0, BankSize));
    const AlignedBuffer bank(FullBank);
    file.read(offset, bank.first(size));
    return IsBankUsed(std::span<const unsigned char>(bank.data(), size));
}

} // namespace banksift
