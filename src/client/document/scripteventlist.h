// The controls that answer the scripts' requests of a window ("Doc"'s
// events): held weakly, in the order registered, each once.
#pragma once

#include "client/document/dochooks.h"

#include <memory>
#include <vector>

namespace qel {

class ScriptEventList {
public:
    // A control registered twice is kept once; null is ignored.
    void add(const std::shared_ptr<ScriptDocEvents>& sink);
    // Removes the control, and every control gone meanwhile.
    void remove(const ScriptDocEvents* sink);
    // The controls still alive, in order.
    std::vector<std::shared_ptr<ScriptDocEvents>> live() const;
    void clear() { m_sinks.clear(); }

private:
    std::vector<std::weak_ptr<ScriptDocEvents>> m_sinks;
};

}  // namespace qel
