#include "job/memory_budget.h"

#include <algorithm>

namespace quirelle {

MemoryBudget::MemoryBudget(std::uint64_t total) : m_total(std::max<std::uint64_t>(total, 1)) {}

std::uint64_t MemoryBudget::Acquire(std::uint64_t bytes) {
    const std::uint64_t taken = std::min(bytes, m_total);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (taken == m_total) {
        ++m_wholeWaiting;
        m_freed.wait(lock, [&] { return m_held == 0; });
        --m_wholeWaiting;
    } else {
        m_freed.wait(lock, [&] { return m_wholeWaiting == 0 && m_held + taken <= m_total; });
    }
    m_held += taken;
    return taken;
}

bool MemoryBudget::TryAcquire(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bytes >= m_total || m_wholeWaiting != 0 || m_held + bytes > m_total)
        return false;
    m_held += bytes;
    return true;
}

void MemoryBudget::Release(std::uint64_t taken) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held -= std::min(taken, m_held);
    }
    m_freed.notify_all();
}

std::uint64_t DefaultMemoryBudget(std::uint64_t available) {
    constexpr std::uint64_t kFloor = 256ull * 1024 * 1024;
    // Room for three conversions of 100-megapixel PNGs at once, which
    // keeps a run of them within 1.5 GB; past that more room buys little
    // speed but lets a run crowd out the rest of the desktop.
    constexpr std::uint64_t kCeiling = 1280ull * 1024 * 1024;
    return std::clamp(available / 2, kFloor, kCeiling);
}

}  // namespace quirelle
