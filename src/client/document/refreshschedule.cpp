#include "client/document/refreshschedule.h"

#include "client/document/docconst.h"
#include "platform/error.h"

namespace qel {

void RefreshSchedule::enqueue(Queue& queue, RefreshTarget& grid)
{
    // One grid at most once per queue, keyed by its identity.
    const auto key = uint64_t(reinterpret_cast<uintptr_t>(&grid));
    for (const auto& e : queue)
        if (e.first == key && !e.second.expired())
            return;
    queue.emplace_back(key, grid.ref());
}

void RefreshSchedule::postQueue(Queue& queue, int message)
{
    Queue taken;
    taken.swap(queue);
    for (const auto& e : taken) {
        try {
            if (RefreshTarget* g = e.second.lock().get())
                g->PostMsg(message);
        } catch (...) {
            // A grid that cannot take its message is left for its next refresh.
            qel::reportIgnoredError();
        }
    }
}

void RefreshSchedule::post()
{
    postQueue(m_refresh, doc::gridmsg::Refresh);
    postQueue(m_rowRefresh, doc::gridmsg::RefreshRow);
}

void RefreshSchedule::clear()
{
    m_refresh.clear();
    m_rowRefresh.clear();
}

}  // namespace qel
