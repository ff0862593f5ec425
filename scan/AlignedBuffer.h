#pragma once

#include <cstddef>
#include <span>

namespace banksift {

// Bytes that start on a page boundary: the kernel copies into such a buffer several times faster
// than into one that starts a few bytes past it. Not zeroed.
class AlignedBuffer {
public:
    static constexpr std::size_t Alignment = 4096;

    explicit AlignedBuffer(std::size_t size);
    ~AlignedBuffer();

    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    unsigned char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // The first count bytes; count is at most size().
    std::span<unsigned char> first(std::size_t count) const noexcept { return {data_, count}; }

private:
    unsigned char* data_;
    std::size_t size_;
};

} // namespace banksift
