#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace quirelle {
namespace {

// Every block starts with this record, kHeader bytes long, so that
// FreeLarge needs only the pointer it was given. The data after it stays
// aligned for any vector unit.
struct Header {
    void* mapping;       // null for a block from the heap
    std::size_t length;  // of the mapping
};
constexpr std::size_t kHeader = 64;
static_assert(sizeof(Header) <= kHeader);

constexpr std::size_t kPage = 4096;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Below this a block costs few page faults either way, and a mapping of
// its own would cost two system calls.
constexpr std::size_t kMapFrom = std::size_t{4} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

void* FromHeap(std::size_t size) {
    auto* block =
        static_cast<unsigned char*>(std::aligned_alloc(kHeader, RoundUp(kHeader + size, kHeader)));
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<Header*>(block) = Header{nullptr, 0};
    return block + kHeader;
}

}  // namespace

void* AllocateLarge(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2 - kHeader - kLargePage)
        return nullptr;
    if (size < kMapFrom)
        return FromHeap(size);
    // Mapped a large page longer than needed and used from its first
    // large-page boundary, so that all but the last part can be large
    // pages; the last part stays in small ones, so nothing beyond `size`
    // is ever resident. The rest of the mapping is never touched and costs
    // only addresses: cutting it off would take the address space's lock
    // twice more, which every thread's page faults wait for.
    const std::size_t length = RoundUp(kHeader + size, kPage);
    const std::size_t reserved = length + kLargePage;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
    if (mapped == MAP_FAILED)
        return FromHeap(size);
    auto* block = reinterpret_cast<unsigned char*>(
        RoundUp(reinterpret_cast<std::uintptr_t>(mapped), kLargePage));
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the block works as well.
    ::madvise(block, length / kLargePage * kLargePage, MADV_HUGEPAGE);
#endif
    *reinterpret_cast<Header*>(block) = Header{mapped, reserved};
    return block + kHeader;
}

void FreeLarge(void* data) {
    if (data == nullptr)
        return;
    auto* block = static_cast<unsigned char*>(data) - kHeader;
    const Header header = *reinterpret_cast<const Header*>(block);
    if (header.mapping == nullptr)
        std::free(block);
    else
        ::munmap(header.mapping, header.length);
}

}  // namespace quirelle
