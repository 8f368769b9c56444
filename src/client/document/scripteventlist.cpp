/*
 * Holds the controls by weak reference, so registering does not prolong their life; live() returns
 * shared pointers, which keep them alive while the caller walks its copy.
 */
#include "client/document/scripteventlist.h"

#include <algorithm>

namespace qel {

void ScriptEventList::add(const std::shared_ptr<ScriptDocEvents>& sink)
{
    if (!sink)
        return;
    for (const auto& w : m_sinks)
        if (w.lock() == sink)
            return;
    m_sinks.push_back(sink);
}

void ScriptEventList::remove(const ScriptDocEvents* sink)
{
    // Expired entries go too, so a null sink just purges those.
    std::erase_if(m_sinks, [sink](const std::weak_ptr<ScriptDocEvents>& w) {
        const auto alive = w.lock();
        return !alive || alive.get() == sink;
    });
}

std::vector<std::shared_ptr<ScriptDocEvents>> ScriptEventList::live() const
{
    std::vector<std::shared_ptr<ScriptDocEvents>> out;
    for (const auto& w : m_sinks)
        if (auto s = w.lock())
            out.push_back(std::move(s));
    return out;
}

}  // namespace qel
