// The size of the next part of a long piece of work the grid does between
// frames (keys counted, rows put into the view): what the last part took,
// scaled to the time a pass may take, within a floor and a ceiling. A slow or
// busy machine gets smaller parts, so no pass keeps the screen waiting; a
// fast one larger parts, so the work ends in few passes. A part never grows
// to more than twice the last, so one quick measure does not overshoot.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qel::grid {

class PassSizer {
public:
    PassSizer(int first, int floor, int ceiling) { reset(first, floor, ceiling); }

    void reset(int first, int floor, int ceiling)
    {
        m_ceiling = std::max(1, ceiling);
        m_floor = std::clamp(floor, 1, m_ceiling);
        m_size = std::clamp(first, m_floor, m_ceiling);
    }
    int next() const { return m_size; }
    int floor() const { return m_floor; }
    int ceiling() const { return m_ceiling; }

    // A part of `done` units took `ns`; the next one should take about `budgetNs`.
    void took(int done, int64_t ns, int64_t budgetNs)
    {
        if (done <= 0)
            return;
        const int64_t doubled = std::min<int64_t>(int64_t(m_size) * 2, m_ceiling);
        int64_t fit = ns > 0 ? int64_t(double(done) * double(budgetNs) / double(ns)) : doubled;
        fit = std::min(fit, doubled);
        m_size = int(std::clamp<int64_t>(fit, m_floor, m_ceiling));
    }

private:
    int m_size = 1;
    int m_floor = 1;
    int m_ceiling = 1;
};

}  // namespace qel::grid
