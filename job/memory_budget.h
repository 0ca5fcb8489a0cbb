// The memory that conversions running at the same time may hold: each
// asks for what its picture's header says it needs and waits until that
// much is free, so that many large pictures are not decoded at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quirelle {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t total);

    // Blocks until `bytes` are free, then holds them. A request for the
    // whole budget or more waits until nothing else is held and then runs
    // alone; while it waits, smaller requests wait behind it, so that it
    // is not passed over for ever. Returns what was taken, to be given
    // back with Release.
    std::uint64_t Acquire(std::uint64_t bytes);
    // Holds `bytes` when they are free now and less than the whole budget,
    // with no request for the whole of it waiting; else false at once.
    bool TryAcquire(std::uint64_t bytes);
    void Release(std::uint64_t taken);

    std::uint64_t total() const { return m_total; }

private:
    const std::uint64_t m_total;
    std::uint64_t m_held = 0;
    unsigned m_wholeWaiting = 0;  // requests for the whole budget that wait
    std::mutex m_mutex;
    std::condition_variable m_freed;
};

// Holds a share of the budget for a scope.
class BudgetShare {
public:
    BudgetShare(MemoryBudget& budget, std::uint64_t bytes)
        : m_budget(budget), m_taken(budget.Acquire(bytes)) {}
    ~BudgetShare() { m_budget.Release(m_taken); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

private:
    MemoryBudget& m_budget;
    std::uint64_t m_taken;
};

// The default budget: half of what the system has available, at least
// 256 MB so that one large picture can always be converted, at most 1.25 GB.
std::uint64_t DefaultMemoryBudget(std::uint64_t available);

}  // namespace quirelle
