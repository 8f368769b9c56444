/*
 * Translates between an order text and the list of sort fields, leaving the splitting and the rule
 * on link paths to the grid's helpers so that both sides read an order alike.
 */
#include "client/search/ordertext.h"

#include "client/grid/gridsort.h"
#include "client/grid/shownterms.h"

#include <QtCore/QStringList>

namespace qel::search {

std::vector<OrderField> parseOrderText(const QString& text, int count)
{
    std::vector<OrderField> out;
    const QStringList parts = grid::orderParts(text);
    for (int i = 0; i < parts.size() && i < count; ++i) {
        const grid::OrderPart part = grid::splitOrderPart(parts[i]);
        out.push_back(OrderField{part.term, part.descending});
    }
    return out;
}

QString buildOrderText(const std::vector<OrderField>& fields)
{
    QStringList taken;
    QString out;
    bool pathTaken = false;
    for (const OrderField& f : fields) {
        const QString name = f.name.trimmed();
        // The first entry of a name wins together with its direction: with Code, then code
        // descending, the second is dropped and Code stays ascending.
        if (name.isEmpty() || taken.contains(name, Qt::CaseInsensitive) || !grid::orderTakesField(name, pathTaken))
            continue;
        taken << name;
        const QString item = f.descending ? name + QStringLiteral(" DESC") : name;
        out = out.isEmpty() ? item : out + QStringLiteral(", ") + item;
    }
    return out;
}

}  // namespace qel::search
