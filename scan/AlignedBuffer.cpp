#include "scan/AlignedBuffer.h"

#include <algorithm>
#include <new>

namespace banksift {

// Aligned operator new rather than aligned_alloc, which the Windows C runtime lacks.
AlignedBuffer::AlignedBuffer(std::size_t size)
    : data_(static_cast<unsigned char*>(
          ::operator new (std::max<std::size_t>(size, 1), std::align_val_t{Alignment}))),
      size_(size) {}

AlignedBuffer::~AlignedBuffer() {
    ::operator delete (data_, std::align_val_t{Alignment});
}

} // namespace banksift
