/*
 * Turns the criterion rows into SQL text in two layers: condition() strings the pieces from term()
 * into the WHERE part, and statement() puts the column list, row limit and order around it. Field
 * names go through the resolver first, so the column spelling it returns is written, not the name
 * as listed. With a group and no caller's filter the condition uses the aliases A and R, which
 * exist only in the FROM clause of statement(); groupJoin carries that choice across. Errors come
 * back in the result structs, with the text or sql left empty.
 */
#include "client/search/advsearchquery.h"

#include "client/document/cellvalue.h"
#include "client/search/advsearchtexts.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <memory>

namespace qel::search {

namespace {

// Only plain identifiers are ever written into a statement: the structure's
// names are such, and anything else is refused before it is written.
bool isIdentifier(const QString& name)
{
    // QChar::isLetterOrNumber alone would accept a letter such as "é", hence the limit to codes
    // below 128. "_Code2" passes, "2Code" and "A.B" do not.
    if (name.isEmpty() || name.size() > 128 || name[0].isDigit())
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}

// An unopened record cache of the type with its fields described (asking it
// a field's type builds the description from the structure).
ds::CachePtr probeOf(const ds::CachePtr& anyOfServer, const QString& type)
{
    // A null probe makes the resolver answer nullopt for the name, so the user gets the "not a
    // field" message.
    if (!anyOfServer || !anyOfServer->Server())
        return nullptr;
    const ds::CachePtr probe = ds::cacheOf(Variant(anyOfServer->Server()->NewRecords(type)));
    if (!probe)
        return nullptr;
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    // The answer to this question is dropped; the call is made for the description it builds,
    // which fieldIndex() and fieldDefs() are read from later.
    params->setItem(QStringLiteral("Field"), QStringLiteral("ID"));
    probe->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant());
    return probe;
}

// The trailing space pairs with the one term() leaves after each piece, so the parts can be
// appended as they are. Blank would come out as OR, so condition() stops at a blank connector
// before calling this.
QString keyword(AdvJoin join)
{
    return join == AdvJoin::And ? QStringLiteral("AND ") : QStringLiteral("OR ");
}

}  // namespace

AdvFieldResolver structureResolver(const ds::CachePtr& anyOfServer, const QString& objectType)
{
    // The probes of the types met, kept while the resolver lives.
    auto probes = std::make_shared<QHash<QString, ds::CachePtr>>();
    // Captured by value, so the resolver can outlive this call; copies of the function share one
    // probe map through the shared pointer.
    return [anyOfServer, objectType, probes](const QString& name) -> std::optional<AdvField> {
        const auto probe = [&](const QString& type) -> ds::CachePtr {
            const QString key = type.toLower();
            // A null probe is stored as well, so a type that gave none is not asked for again. The
            // key is lower-cased so that spellings differing in case share a probe.
            if (!probes->contains(key))
                probes->insert(key, probeOf(anyOfServer, type));
            return probes->value(key);
        };
        const QStringList parts = name.trimmed().split(QLatin1Char('.'));
        AdvField field;
        field.name = name.trimmed();
        ds::CachePtr at = probe(objectType);
        try {
            // Each part is looked up in the type reached so far. For "GRUnit.Code" the first pass
            // records the link IDGRUnit to GRUnit and moves to that type's probe; the second finds
            // the column Code and returns.
            for (int i = 0; at && i < parts.size(); ++i) {
                const int fi = at->fieldIndex(parts[i].trimmed());
                if (fi < 0)
                    return std::nullopt;
                const ds::FieldDef& f = at->fieldDefs()[std::size_t(fi)];
                if (i == parts.size() - 1) {
                    // The last part must be a column, so a path that stops on a link is refused;
                    // the parts before it must be reference links.
                    if (f.kind != ds::FieldKind::Column || !isIdentifier(f.name))
                        return std::nullopt;
                    field.column = f.name;
                    field.dataType = f.daoType;
                    return field;
                }
                if (f.kind != ds::FieldKind::Link || f.link != ds::LinkKind::Reference || !isIdentifier(f.linkColumn)
                    || !isIdentifier(f.linkedType))
                    return std::nullopt;
                field.links.push_back({f.linkColumn, f.linkedType});
                at = probe(f.linkedType);
            }
        } catch (const Error&) {
            reportIgnoredError();   // a type the server cannot describe: no such field
        }
        return std::nullopt;
    };
}

AdvSearchQuery::AdvSearchQuery(AdvSearch search, AdvFieldResolver resolve)
    : m_search(std::move(search)), m_resolve(std::move(resolve))
{
}

std::optional<int> AdvSearchQuery::parseTop(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    int n = t.toInt(&ok);
    if (!ok)
        n = QLocale().toInt(t, &ok);   // with the user's digit grouping ("1 000")
    // A typed 0 is refused rather than read as "no limit"; only an empty text gives that.
    if (!ok || n < 1 || n > MaxRows)
        return std::nullopt;
    return n;
}

bool AdvSearchQuery::joined() const
{
    return m_search.detailed && m_search.group != 0 && m_search.callerFilter.isEmpty();
}

QString AdvSearchQuery::valueOf(const AdvField& field, const QString& qualifier) const
{
    // A column of the type itself needs no subquery, just the alias if there is one.
    if (!field.isPath())
        return qualifier + field.column;
    // The value a path leads to, read through each linked row in turn
    // (Sn: the linked table at depth n).
    QString key = (qualifier.isEmpty() ? m_search.objectType + QLatin1Char('.') : qualifier) + field.links[0].keyColumn;
    // Each pass wraps the key built so far in one more subquery. "GRUnit.Code" with the qualifier
    // "A." becomes (SELECT S1.Code FROM GRUnit S1 WHERE S1.ID = A.IDGRUnit). The outer key is
    // always qualified, since a bare name could be taken for a column of the linked table.
    for (std::size_t i = 0; i < field.links.size(); ++i) {
        const QString alias = QStringLiteral("S%1").arg(i + 1);
        // A link in the middle yields the key of the next link; the last one yields the column
        // wanted.
        const QString column = i + 1 < field.links.size() ? field.links[i + 1].keyColumn : field.column;
        key = QStringLiteral("(SELECT ") + alias + QLatin1Char('.') + column + QStringLiteral(" FROM ")
              + field.links[i].table + QLatin1Char(' ') + alias + QStringLiteral(" WHERE ") + alias
              + QStringLiteral(".ID = ") + key + QLatin1Char(')');
    }
    return key;
}

// False with an empty error means the row has no match chosen and is merely dropped; false with an
// error is a message for the user. The output is written only on success.
bool AdvSearchQuery::term(const AdvCriterion& row, const QString& qualifier, QString* out, QString* error) const
{
    const std::optional<AdvField> field = m_resolve ? m_resolve(row.field) : std::nullopt;
    if (!field) {
        *error = UIStrings::GetUIString(advtext::NotAField, {Variant(row.field.trimmed()), Variant(m_search.objectType)});
        return false;
    }
    const QString s = row.text.trimmed();
    QString piece;
    // A data type of 0, the default of AdvField, is compared as text.
    if (datatype::isText(field->dataType) || field->dataType == 0) {
        switch (row.match) {
        // The star is added after escaping, so the typed text "a*" stays literal and only the
        // added star works as a wildcard.
        case AdvMatch::Begins: piece = QStringLiteral(" LIKE ") + text::SQLQuote(text::EscapeLikePattern(s) + QLatin1Char('*')); break;
        case AdvMatch::Contains:
            piece = QStringLiteral(" LIKE ")
                    + text::SQLQuote(QLatin1Char('*') + text::EscapeLikePattern(s) + QLatin1Char('*'));
            break;
        case AdvMatch::Equal: piece = QStringLiteral(" = ") + text::SQLQuote(s); break;
        case AdvMatch::Like: piece = QStringLiteral(" LIKE ") + text::SQLQuote(text::EscapeLikePattern(s)); break;
        case AdvMatch::None: return false;
        }
    } else {
        // Checked before the conversion, so a row without a match never raises a message about its
        // text.
        if (row.match == AdvMatch::None)
            return false;
        // A number, a date or Yes/No is the value itself, whatever the row
        // asks: a part of a number is no number.
        const cellvalue::Typed t = cellvalue::convertTyped(field->dataType, s);
        // A conversion that succeeds but yields null is refused too, because "= null" would meet
        // no row.
        if (!t.ok() || t.value.isNull()) {
            const bool date = datatype::isDate(field->dataType);
            *error = cellvalue::misfitText(t.ok() ? (date ? cellvalue::Misfit::Date : cellvalue::Misfit::Number)
                                                  : t.misfit);
            return false;
        }
        QString literal;
        // Dates get a date literal and Yes/No becomes -1 or 0. Other values have a decimal comma
        // turned into a dot, as SQL reads a comma as a separator.
        if (datatype::isDate(field->dataType))
            literal = QELServFunctions::FormatDateLiteral(t.value, true);
        else if (field->dataType == datatype::Boolean)
            literal = t.value.isTrue() ? QStringLiteral("-1") : QStringLiteral("0");
        else
            literal = QELServFunctions::DecimalCommaToDot(t.value);
        piece = QStringLiteral(" = ") + literal;
    }
    piece += QLatin1Char(' ');
    if (!field->isPath()) {
        *out = qualifier + field->column + piece;
        return true;
    }
    // A path: the linked rows that meet the piece, named by their IDs.
    QString inner = field->column + piece;
    // Works from the last link outwards, so each table's test ends up inside the one that points
    // to it. "Code = 5" under GRUnit becomes "IDGRUnit IN (SELECT ID FROM GRUnit WHERE Code = 5
    // )". The qualifier goes only on the outermost key.
    for (std::size_t i = field->links.size(); i-- > 0;) {
        inner = field->links[i].keyColumn + QStringLiteral(" IN (SELECT ID FROM ") + field->links[i].table
                + QStringLiteral(" WHERE ") + inner + QLatin1Char(')');
    }
    *out = qualifier + inner + QLatin1Char(' ');
    return true;
}

AdvCondition AdvSearchQuery::condition() const
{
    AdvCondition c;
    if (m_search.rows.empty())
        return c;
    const AdvCriterion& first = m_search.rows.front();
    // The first row decides whether there is a search at all: without it the condition is empty,
    // with no error, even if later rows are filled.
    if (first.text.trimmed().isEmpty() || first.field.trimmed().isEmpty())
        return c;
    const QString& t = m_search.objectType;
    // The type's name is written into table and column names below, so it is checked before any
    // text is built.
    if (!isIdentifier(t)) {
        c.error = UIStrings::GetUIString(advtext::NotAField, {Variant(first.field), Variant(t)});
        return c;
    }
    QString prefix, qualifier;
    const bool group = m_search.detailed && m_search.group != 0;
    // For type GRUnit and group 7 the joined prefix is "(R.IDGRUnitCAT=7 AND R.IDGRUnit=A.ID) AND
    // (". The bracket left open is closed after the last row; it keeps an "or" between rows from
    // reaching outside the group.
    if (group) {
        const QString g = QString::number(m_search.group);
        if (m_search.callerFilter.isEmpty()) {
            c.groupJoin = true;
            qualifier = QStringLiteral("A.");
            prefix = QStringLiteral(" (R.ID") + t + QStringLiteral("CAT=") + g + QStringLiteral(" AND R.ID") + t
                     + QStringLiteral("=A.ID) AND (");
        } else {
            // The type's own rows: those the relation table puts in the group.
            prefix = QStringLiteral(" (ID IN (SELECT ID") + t + QStringLiteral(" FROM ") + t
                     + QStringLiteral("CATREL WHERE ID") + t + QStringLiteral("CAT=") + g + QStringLiteral(")) AND (");
        }
    }
    QString piece, error;
    // A first row without a match leaves the condition empty and without an error, so errorRow
    // stays -1.
    if (!term(first, qualifier, &piece, &error)) {
        c.error = error;
        c.errorRow = c.error.isEmpty() ? -1 : 0;
        c.groupJoin = false;
        return c;
    }
    QString text = prefix + QLatin1Char(' ') + piece;
    if (m_search.detailed) {
        // The first unusable row ends the loop, so a blank row 2 drops row 3 as well. Rows are
        // joined without brackets, so "a OR b AND c" is read as a OR (b AND c).
        for (std::size_t r = 1; r < m_search.rows.size() && r < 3; ++r) {
            const AdvCriterion& row = m_search.rows[r];
            if (row.join == AdvJoin::Blank || row.text.trimmed().isEmpty() || row.field.trimmed().isEmpty())
                break;
            if (!term(row, qualifier, &piece, &error)) {
                // An error discards the rows already built, since c.text is not set yet; a row
                // without a match only ends the list.
                if (!error.isEmpty()) {
                    c.error = error;
                    c.errorRow = int(r);
                    return c;
                }
                break;
            }
            text += keyword(row.join) + piece;
        }
    }
    if (group)
        text += QLatin1Char(')');
    c.text = text;
    return c;
}

AdvStatement AdvSearchQuery::statement() const
{
    AdvStatement s;
    const AdvCondition c = condition();
    // An empty condition gives an empty sql with ok() still true, so a caller has to look at sql
    // as well as the error.
    if (!c.ok() || c.text.trimmed().isEmpty()) {
        s.error = c.error;
        s.errorRow = c.errorRow;
        return s;
    }
    const QString qualifier = c.groupJoin ? QStringLiteral("A.") : QString();
    // Sets s.error itself, so the code below can simply return s. errorRow stays -1, as no
    // criterion row is at fault.
    const auto resolved = [&](const QString& name) -> std::optional<AdvField> {
        std::optional<AdvField> f = m_resolve ? m_resolve(name) : std::nullopt;
        if (!f)
            s.error = UIStrings::GetUIString(advtext::NotAField, {Variant(name.trimmed()), Variant(m_search.objectType)});
        return f;
    };
    QStringList items;
    for (const QString& listed : m_search.fields) {
        if (listed.trimmed().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;   // the key comes with every row anyway
        const std::optional<AdvField> f = resolved(listed);
        if (!f)
            return s;
        // A subquery has no column name of its own, so it gets the one resultField() gives, by
        // which the hits are read back.
        if (f->isPath())
            items << valueOf(*f, qualifier) + QStringLiteral(" AS ") + resultField(listed, true);
        else
            items << qualifier + f->column;
    }
    const std::optional<AdvField> order = resolved(m_search.orderField);
    if (!order)
        return s;
    const QString top = m_search.top > 0 ? QStringLiteral(" TOP %1 ").arg(m_search.top) : QString();
    const QString& t = m_search.objectType;
    // The listed fields as listed (joined by ","), the key beside them.
    const QString listed = items.join(QLatin1Char(','));
    // Every column is qualified here because two tables are joined. Fields "ID" and "Code" with
    // top 50 give "SELECT  TOP 50 A.ID, A.Code FROM GRUnit A, GRUnitCATREL R WHERE ...".
    if (c.groupJoin) {
        s.sql = QStringLiteral("SELECT ") + top + QStringLiteral("A.ID") + (listed.isEmpty() ? QString() : QString(QStringLiteral(", ") + listed))
                + QStringLiteral(" FROM ") + t + QStringLiteral(" A, ") + t + QStringLiteral("CATREL R WHERE ") + c.text
                + QStringLiteral(" ORDER BY ") + valueOf(*order, qualifier);
    } else {
        s.sql = QStringLiteral("SELECT ") + top + (listed.isEmpty() ? QString() : QString(listed + QStringLiteral(", ")))
                + QStringLiteral("ID FROM ") + t + QStringLiteral(" WHERE ") + c.text + QStringLiteral(" ORDER BY ")
                + valueOf(*order, qualifier);
    }
    return s;
}

// Both sides are bracketed so that an "or" in one cannot swallow the other. Under a caller's
// filter the condition must not be empty, or the text would end in "AND ()".
QString AdvSearchQuery::filter(const AdvCondition& condition) const
{
    if (m_search.callerFilter.isEmpty())
        return condition.text;
    return QLatin1Char('(') + m_search.callerFilter + QStringLiteral(") AND (") + condition.text + QLatin1Char(')');
}

QString AdvSearchQuery::resultField(const QString& listed, bool fromStatement) const
{
    const QString name = listed.trimmed();
    if (!fromStatement || !name.contains(QLatin1Char('.')))
        return name;
    // A path's value is named after its place in the list ("P2").
    for (int i = 0; i < m_search.fields.size(); ++i)
        if (m_search.fields[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("P%1").arg(i + 1);
    return name;
}

}  // namespace qel::search
