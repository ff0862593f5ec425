#include "scan/AlignedBuffer.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace banksift {
namespace {

// The kernel's copy into a buffer a few bytes past a page boundary is several times slower.
TEST(AlignedBufferTest, StartsOnAPageBoundaryAtEverySize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                   std::size_t{4097}, std::size_t{1} << 20}) {
        const AlignedBuffer first(size);
        const AlignedBuffer second(size); // a second one must not fall back into a page's middle
        for (const AlignedBuffer* buffer : {&first, &second}) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->data()) % 4096, 0u)
                << size << " bytes";
            EXPECT_EQ(buffer->size(), size);
        }
        EXPECT_NE(first.data(), second.data());
    }
}

} // namespace
} // namespace banksift
