#include "client/search/quickfindcondition.h"

#include "client/document/cellvalue.h"
#include "client/grid/gridlookup.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"
#include "shared/textutil.h"

namespace qel::search {

QuickFindCondition quickFindCondition(const QString& field, int fieldType, const QString& typed)
{
    QuickFindCondition c;
    const QString text = typed.trimmed();
    if (text.isEmpty() || field.isEmpty())
        return c;
    if (datatype::isNumber(fieldType) || datatype::isDate(fieldType)) {
        // Part of a number or a date is neither: the value itself is compared.
        const grid::Condition equal = grid::searchCondition(field, fieldType, grid::SearchType::Equal, text);
        if (!equal.ok())
            c.error = equal.error;
        else
            c.text = equal.text;
        return c;
    }
    // Two blanks make one (a single pass from the left), then every blank
    // left stands for any text: "a   b" is a, any, any, b.
    QString words = text;
    words.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QString any(QuickFindWildcard);
    QString pattern = any;
    const QStringList parts = words.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pattern += any;
        pattern += text::EscapeLikePattern(parts[i]);
    }
    pattern += any;
    c.text = field + QStringLiteral(" LIKE ") + text::SQLQuote(pattern);
    return c;
}

int quickFindFieldType(const ds::CachePtr& rows, const QString& field)
{
    if (!rows || field.trimmed().isEmpty())
        return 0;
    const int i = rows->fieldIndex(field);
    if (i >= 0)
        return rows->fieldDefs()[std::size_t(i)].daoType;
    try {
        // A link path ("Partner.Name"): the linked field's type.
        const ds::ParamsPtr params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("Field"), field);
        return int(rows->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant()).toLongOr(0));
    } catch (const Error&) {
        return 0;   // no such field
    }
}

QString withinFilter(const QString& base, const QString& condition)
{
    if (base.trimmed().isEmpty())
        return condition;
    if (condition.isEmpty())
        return base;
    return QLatin1Char('(') + base + QStringLiteral(") AND (") + condition + QLatin1Char(')');
}

}  // namespace qel::search
