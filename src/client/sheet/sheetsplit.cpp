/*
 * Turns held percentages into pane heights for two vertical splitters and reads percentages back
 * after a drag. The setters and userMoved check and store a share; place is the step that writes
 * sizes, so it has to run again whenever the available height changes, or the share no longer
 * holds.
 */
#include "client/sheet/sheetsplit.h"

#include <QtWidgets/QSplitter>

#include <algorithm>

namespace qel {

namespace {

constexpr int MinimumShare = 6;
constexpr int DefaultListShare = 30;

}  // namespace

SheetSplit::SheetSplit(QSplitter* listSplit, QSplitter* headSplit) : m_listSplit(listSplit), m_headSplit(headSplit) {}

// The result is cut to a whole percent, so a held share can read back one lower: 33 percent of 250
// is 82, and 82 * 100 / 250 gives 32.
int SheetSplit::shareOf(const QSplitter* s)
{
    const QList<int> sizes = s->sizes();
    int total = 0;
    for (int v : sizes)
        total += v;
    return total > 0 && !sizes.isEmpty() ? sizes.first() * 100 / total : 0;
}

bool SheetSplit::taken(int share)
{
    return share >= MinimumShare && share <= 100;
}

void SheetSplit::setListShare(int share)
{
    // Zero or less asks for the default, while 1 to 5 and values above 100 leave the earlier share
    // alone.
    share = share > 0 ? share : DefaultListShare;
    if (!taken(share))
        return;
    m_listShare = share;
    place(m_listSplit);
}

void SheetSplit::setHeadShare(int share)
{
    if (share > 0 && !taken(share))
        return;
    m_headShare = std::max(share, 0);
    place(m_headSplit);
}

int SheetSplit::listShown() const
{
    return shareOf(m_listSplit);
}

int SheetSplit::headShown() const
{
    return shareOf(m_headSplit);
}

bool SheetSplit::isSplitter(const QObject* o) const
{
    return o && (o == m_listSplit || o == m_headSplit);
}

int SheetSplit::fittedHeadHeight(int room) const
{
    // With 300 of room, 250 needed and 100 for the rows, the header gets 200. With 120 of room it
    // gets half, 60, since the rows would leave it 20.
    const int needed = m_headSplit->widget(0)->sizeHint().height();
    const int rowsLeast = m_headSplit->widget(1)->minimumSizeHint().height();
    // A window too low for both: the rows keep their least height, or half.
    return std::clamp(std::min(needed, std::max(room - rowsLeast, room / 2)), 0, room);
}

void SheetSplit::place(QSplitter* splitter)
{
    if (splitter->count() != 2 || splitter->widget(0)->isHidden() || splitter->widget(1)->isHidden())
        return;
    const int room = splitter->contentsRect().height() - splitter->handleWidth();
    if (room <= 0)
        return;
    int first = 0;
    if (splitter == m_listSplit) {
        if (m_listShare == 0)
            return;
        first = room * m_listShare / 100;
    } else {
        first = m_headShare > 0 ? room * m_headShare / 100 : fittedHeadHeight(room);
    }
    if (splitter->sizes() != QList<int>{first, room - first})
        splitter->setSizes({first, room - first});
}

int SheetSplit::userMoved(QSplitter* splitter)
{
    const int position = shareOf(splitter);
    // The user's split holds when the window changes size.
    if (taken(position))
        (splitter == m_listSplit ? m_listShare : m_headShare) = position;
    return position;
}

}  // namespace qel
