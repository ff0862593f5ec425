/*
 * Serves a log's flags to the free-space code and ORs the flags of several logs together. Reads go
 * through a shared open file until it is released; after that each call opens the log again and
 * compares its stamp with the one taken at construction. ReadFlags sits on top of any source and
 * turns holes into zeros without reading them.
 */
#include "scan/FlagSource.h"

#include "scan/ScanError.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BANKSIFT_OR_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define BANKSIFT_OR_AVX2 1
#endif

namespace banksift {

namespace {

#ifdef BANKSIFT_OR_AVX2
// The whole 32-byte parts, where the processor has AVX2; returns how many bytes it ORed.
__attribute__((target("avx2"))) std::size_t OrWide(unsigned char* into, const unsigned char* from,
                                                   std::size_t size) noexcept {
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        auto* to = reinterpret_cast<__m256i*>(into + at);
        _mm256_storeu_si256(
            to, _mm256_or_si256(_mm256_loadu_si256(to),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at))));
    }
    return at;
}

const bool OrHasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

void ReadFlags(const FlagSource& source, std::int64_t offset, std::span<unsigned char> buffer,
               bool holes) {
    if (!holes) {
        source.read(offset, buffer);
        return;
    }
    // Each turn zeroes the gap before the next data run, reads the run, and goes on from its end.
    // For a 100-byte buffer at offset 0 and data at 40 to 60, bytes 0 to 39 are zeroed, 40 to 59
    // read, and the search resumes at 60.
    const std::int64_t end = offset + static_cast<std::int64_t>(buffer.size());
    for (std::int64_t at = offset; at < end;) {
        const LogFile::DataRun data = source.findData(at);
        const std::int64_t dataBegin = std::clamp(data.begin, at, end);
        // At least one byte past dataBegin, so an empty run cannot stall the loop; with no data
        // before end, both bounds become end and nothing is read.
        const std::int64_t dataEnd = std::clamp(std::max(data.end, dataBegin + 1), dataBegin, end);
        std::fill(buffer.begin() + (at - offset), buffer.begin() + (dataBegin - offset), 0);
        if (dataBegin < dataEnd)
            source.read(dataBegin, buffer.subspan(static_cast<std::size_t>(dataBegin - offset),
                                                  static_cast<std::size_t>(dataEnd - dataBegin)));
        at = dataEnd;
    }
}

void OrFlags(std::span<unsigned char> into, std::span<const unsigned char> from) noexcept {
    std::size_t at = 0;
#ifdef BANKSIFT_OR_AVX2
    if (OrHasAvx2)
        at = OrWide(into.data(), from.data(), from.size());
#endif
#ifdef BANKSIFT_OR_SSE2
    // Takes up where the wide loop stopped: of 56 bytes, AVX2 does 32, this loop 16 and the last
    // loop 8.
    for (; at + 16 <= from.size(); at += 16) {
        auto* to = reinterpret_cast<__m128i*>(into.data() + at);
        _mm_storeu_si128(
            to, _mm_or_si128(_mm_loadu_si128(to),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.data() + at))));
    }
#endif
    for (; at < from.size(); ++at)
        into[at] = static_cast<unsigned char>(into[at] | from[at]);
}

LogFlags::LogFlags(std::string path, std::int64_t flagsOffset)
    : flagsOffset_(flagsOffset), file_(std::make_shared<const LogFile>(std::move(path))) {
    // Copied out of the file because length(), path() and the check on reopening need them after
    // release().
    path_ = file_->path();
    stamp_ = file_->stamp();
}

// The caller shares ownership, so a release() during a read does not close the file under it.
std::shared_ptr<const LogFile> LogFlags::file() const {
    {
        const std::lock_guard lock(mutex_);
        if (file_)
            return file_;
    }
    // Not stored in file_, so the log closes again once the caller lets go.
    auto reopened = std::make_shared<const LogFile>(path_);
    if (reopened->stamp() != stamp_)
        throw ScanError(ScanError::Operation::Read, path_,
                        "The log has changed since its free space was counted");
    return reopened;
}

void LogFlags::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    file()->read(offset + flagsOffset_, buffer);
}

LogFile::DataRun LogFlags::findData(std::int64_t from) const noexcept {
    try {
        const LogFile::DataRun data = file()->findData(from + flagsOffset_);
        // Back from file offsets to flag offsets: with flags starting at 16, file data 0 to 4096
        // becomes 0 to 4080.
        return {std::max<std::int64_t>(0, data.begin - flagsOffset_),
                std::max<std::int64_t>(0, data.end - flagsOffset_)};
    } catch (const std::exception&) {
        return {from, length()}; // all may hold data; the read that follows gives the reason
    }
}

void LogFlags::checkUnchanged() const {
    if (file()->stamp() != stamp_)
        throw ScanError(ScanError::Operation::Read, path_,
                        "The log has changed since its free space was counted");
}

void LogFlags::release() const noexcept {
    const std::lock_guard lock(mutex_);
    file_.reset();
}

} // namespace banksift
