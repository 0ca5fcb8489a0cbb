// Memory for one picture's rows.
#pragma once

#include <cstddef>

namespace quirelle {

// At least `size` bytes, or null when they cannot be had. A block of a
// few megabytes or more comes from the kernel rather than the heap, in
// 2 MB pages where the kernel offers them: eight threads each filling a
// fresh picture no longer take hundreds of page faults a millisecond,
// which serialise on the process's address space, and a freed block goes
// back to the system at once instead of staying in the thread's heap
// (where the memory budget does not see it, and where the process's exit
// has to tear it down). Smaller blocks come from the heap. The memory is
// not cleared.
void* AllocateLarge(std::size_t size);

// Frees what AllocateLarge gave; null is ignored. Its signature fits
// QImage's cleanup function.
void FreeLarge(void* block);

// Owns one such block.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t size) : m_data(AllocateLarge(size)), m_size(m_data ? size : 0) {}
    ~LargeBuffer() { FreeLarge(m_data); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    explicit operator bool() const { return m_data != nullptr; }
    unsigned char* data() const { return static_cast<unsigned char*>(m_data); }
    std::size_t size() const { return m_size; }
    // Gives the block up, to be freed by FreeLarge.
    void* Release() {
        void* block = m_data;
        m_data = nullptr;
        m_size = 0;
        return block;
    }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace quirelle
