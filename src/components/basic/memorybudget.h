// What one engine's scripts may take of the machine's memory. A run measures
// the process's resident memory when it starts; arrays, records and strings
// that would take the growth since then past the limit raise error 7 "Out of
// memory" instead, so a runaway script ends and the program goes on.
#pragma once

#include <cstdint>

namespace qel::basic {

class MemoryBudget {
public:
    // A quarter of the machine's memory, at most 4 GB.
    static int64_t machineDefault();
    // The limit new engines start with (machineDefault() unless the program
    // set another, e.g. from its settings). 0 or less: no limit.
    static int64_t defaultLimit();
    static void setDefaultLimit(int64_t bytes);
    // The resident memory of the process now (0 when it cannot be read).
    static int64_t processBytes();

    int64_t limit() const noexcept { return m_limit; }
    void setLimit(int64_t bytes) noexcept { m_limit = bytes; }

    // Measures the start of an outermost run.
    void start();
    // Raises 7 when `more` bytes on top of what the run has grown by would pass the limit.
    void check(int64_t more) const;
    // Counts `bytes` about to be taken: a large request is checked at once,
    // small ones every kCheckedBytes.
    void charge(int64_t bytes)
    {
        m_pending += bytes;
        if (m_pending >= kCheckedBytes || bytes > m_limit) {
            m_pending = 0;
            check(bytes);
        }
    }
    // Called per loop turn: looks at the memory every so many turns.
    void tick()
    {
        if (--m_turns <= 0) {
            m_turns = kTurnsBetweenChecks;
            check(0);
        }
    }

    // Work whose size is known before it is made checks at once; loops of small
    // allocations are looked at every so many turns.
    static constexpr int kTurnsBetweenChecks = 1 << 16;
    // Allocations are looked at after every so many bytes counted.
    static constexpr int64_t kCheckedBytes = 1 << 20;

private:
    int64_t m_limit = defaultLimit();
    int64_t m_baseline = 0;
    int64_t m_pending = 0;
    int m_turns = kTurnsBetweenChecks;
};

// The budget of the run going on in this thread (null outside runs).
extern thread_local MemoryBudget* tl_runningBudget;

// Counts `bytes` a script is about to take against the running engine's budget.
inline void chargeMemory(int64_t bytes)
{
    if (tl_runningBudget)
        tl_runningBudget->charge(bytes);
}

}  // namespace qel::basic
