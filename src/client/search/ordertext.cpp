#include "client/search/ordertext.h"

#include "client/grid/gridsort.h"

#include <QtCore/QStringList>

namespace qel::search {

namespace {
// Cuts a word ending (" DESC", " ASC") off the text; false when it has none.
bool cutEnding(QString& text, QLatin1String ending)
{
    if (!text.endsWith(ending, Qt::CaseInsensitive))
        return false;
    text.chop(ending.size());
    text = text.trimmed();
    return true;
}
}  // namespace

std::vector<OrderField> parseOrderText(const QString& text, int count)
{
    std::vector<OrderField> out;
    if (text.trimmed().isEmpty())
        return out;
    const QStringList parts = text.split(QLatin1Char(','));
    for (int i = 0; i < parts.size() && i < count; ++i) {
        OrderField f;
        f.name = parts[i].trimmed();
        if (cutEnding(f.name, QLatin1String(" DESC")))
            f.descending = true;
        else
            cutEnding(f.name, QLatin1String(" ASC"));
        out.push_back(f);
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
        if (name.isEmpty() || taken.contains(name, Qt::CaseInsensitive) || !grid::orderTakesField(name, pathTaken))
            continue;
        taken << name;
        const QString item = f.descending ? name + QStringLiteral(" DESC") : name;
        out = out.isEmpty() ? item : out + QStringLiteral(", ") + item;
    }
    return out;
}

}  // namespace qel::search
