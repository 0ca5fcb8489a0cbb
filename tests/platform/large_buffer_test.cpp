/*
 * Tests blocks below and above the mapping size: that they can be written to their last byte,
 * start on a 64-byte boundary, return their memory when freed and can change owner. The return of
 * memory is judged by the process's resident size, read before allocation, after filling and after
 * freeing.
 */
#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

namespace quirelle {
namespace {

// Resident memory of this process, in bytes.
std::uint64_t Resident() {
    // The second field counts resident pages; the first, the total size, is read only to get past
    // it.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, pages = 0;
    statm >> size >> pages;
    return pages * 4096;
}

TEST(LargeBuffer, SmallAndLargeBlocksHoldTheirBytesAndAreAligned) {
    // Either side of the size from which blocks are mapped, and a size
    // that is no whole number of pages.
    for (const std::size_t size : {std::size_t{1}, std::size_t{100000}, std::size_t{4} << 20,
                                   (std::size_t{13} << 20) + 12345}) {
        SCOPED_TRACE(size);
        LargeBuffer buffer(size);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer.size(), size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % 64, 0u);
        std::memset(buffer.data(), 0xA5, size);
        EXPECT_EQ(buffer.data()[0], 0xA5);
        EXPECT_EQ(buffer.data()[size - 1], 0xA5);
    }
}

TEST(LargeBuffer, AFreedLargeBlockGoesBackToTheSystem) {
    constexpr std::size_t kSize = std::size_t{64} << 20;
    const std::uint64_t before = Resident();
    void* block = AllocateLarge(kSize);
    ASSERT_NE(block, nullptr);
    // Untouched pages do not count as resident, so the block has to be written before it is
    // measured.
    std::memset(block, 1, kSize);
    EXPECT_GE(Resident(), before + kSize / 2);
    FreeLarge(block);
    // The 8 MiB of slack allows for other allocations, yet is far below the 64 MiB that a kept
    // block would show.
    EXPECT_LT(Resident(), before + (std::size_t{8} << 20));
}

TEST(LargeBuffer, ReleasedBlockIsFreedByItsTaker) {
    LargeBuffer buffer(std::size_t{8} << 20);
    ASSERT_TRUE(buffer);
    // After Release the buffer is empty and the caller must free the block.
    void* block = buffer.Release();
    EXPECT_FALSE(buffer);
    EXPECT_EQ(buffer.size(), 0u);
    FreeLarge(block);
    FreeLarge(nullptr);
}

TEST(LargeBuffer, ASizeNoBlockCanHaveGivesNone) {
    EXPECT_FALSE(LargeBuffer(std::numeric_limits<std::size_t>::max()));
    // So near the top of the range, rounding the size up to a multiple of 64 would wrap round to
    // 0.
    EXPECT_EQ(AllocateLarge(std::numeric_limits<std::size_t>::max() - 10), nullptr);
}

}  // namespace
}  // namespace quirelle
