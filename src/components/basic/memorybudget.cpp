/*
 * Caps how far a script run may make the process grow. start() notes the resident size as a
 * baseline, charge() and tick() decide when to look again, and check() compares a new reading with
 * that baseline and raises the error. Each reading opens and parses a file under /proc, so the
 * checks are spaced out by bytes counted and by loop turns.
 */
#include "components/basic/memorybudget.h"

#include "platform/error.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qel::basic {

namespace {

std::atomic<int64_t> g_defaultLimit{-1};   // -1: the machine's default

}  // namespace

thread_local MemoryBudget* tl_runningBudget = nullptr;

int64_t MemoryBudget::machineDefault()
{
    constexpr int64_t kMostByDefault = int64_t(4) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMostByDefault;
    return std::min(int64_t(pages) * pageSize / 4, kMostByDefault);
}

int64_t MemoryBudget::defaultLimit()
{
    const int64_t set = g_defaultLimit.load(std::memory_order_relaxed);
    return set < 0 ? machineDefault() : set;
}

void MemoryBudget::setDefaultLimit(int64_t bytes)
{
    // Negative values become 0, meaning no limit, because a negative number in the store stands
    // for "nothing set" and would bring machineDefault() back.
    g_defaultLimit.store(std::max<int64_t>(bytes, 0), std::memory_order_relaxed);
}

int64_t MemoryBudget::processBytes()
{
    // statm: total program size, then the resident set, in pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = 0;
    long long size = 0;
    long long resident = 0;
    if (std::sscanf(text, "%lld %lld", &size, &resident) != 2)
        return 0;
    return int64_t(resident) * sysconf(_SC_PAGESIZE);
}

void MemoryBudget::start()
{
    m_turns = kTurnsBetweenChecks;
    m_pending = 0;
    m_baseline = m_limit > 0 ? processBytes() : 0;
}

void MemoryBudget::check(int64_t more) const
{
    if (m_limit <= 0)
        return;
    if (more > m_limit)
        raise(err::OutOfMemory);
    const int64_t now = processBytes();
    // A reading of 0 means the size is unknown, and then growth is not judged.
    if (now > 0 && now - m_baseline + more > m_limit)
        raise(err::OutOfMemory);
}

}  // namespace qel::basic
