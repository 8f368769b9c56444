// The grid refreshes asked for while a script runs: a refresh and a row
// refresh queue, each grid at most once per queue, posted after the script
// handler returned (the refreshes before the row refreshes).
#pragma once

#include "client/document/dochooks.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qel {

class RefreshSchedule {
public:
    void addRefresh(RefreshTarget& grid) { enqueue(m_refresh, grid); }
    void addRowRefresh(RefreshTarget& grid) { enqueue(m_rowRefresh, grid); }
    // Posts both queues and empties them; a grid gone meanwhile is skipped.
    void post();
    void clear();
    int32_t count() const { return int32_t(m_refresh.size() + m_rowRefresh.size()); }

private:
    using Queue = std::vector<std::pair<uint64_t, std::weak_ptr<RefreshTarget>>>;
    static void enqueue(Queue& queue, RefreshTarget& grid);
    static void postQueue(Queue& queue, int message);

    Queue m_refresh;
    Queue m_rowRefresh;
};

}  // namespace qel
