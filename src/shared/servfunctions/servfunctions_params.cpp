/*
 * Translates filter arguments between record codes and IDs, and tidies or completes the parameter
 * record at a row cache's position. Both translations go through overCodes, which tests whether
 * the condition is about codes, has codePlace find the table and column, and passes them to a
 * lambda that runs the query. The record functions go by field names: "ID" in front marks a link,
 * "IDs" at the end a list. CleanParameterRecord changes the cache, whereas FillParameterCodes
 * reads the cache and updates the database itself. Exceptions in these paths are reported and end
 * as an empty text, false or a partly cleaned record.
 */
#include "shared/servfunctions/servfunctions_params.h"

#include "shared/servfunctions/servfunctions.h"
#include "shared/servfunctions/servfunctions_db.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace qel::QELServFunctions {

using namespace detail;

namespace {


// Where the codes of a condition's field live.
struct CodeColumn {
    QString table;
    QString column;
};

bool isCondition(const QString& condition, const char* c)
{
    return condition.trimmed().compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
}

// Whether a condition on a field is about codes (else its argument stays).
bool aboutCodes(const QString& field, const QString& condition)
{
    // Here the field path does not matter, because codePlace takes the codes from the list table.
    if (isCondition(condition, "IN QUERY"))
        return true;
    if (!isCondition(condition, "=") && !isCondition(condition, "<>") && !isCondition(condition, "IN")
        && !isCondition(condition, "NOT IN"))
        return false;
    // The dot is part of the test: "Article.Code" is about codes, but a field named just "Code" or
    // ending in "BarCode" is not.
    return field.endsWith(QLatin1String(".Code"), Qt::CaseInsensitive)
           || field.endsWith(QLatin1String(".DXCode"), Qt::CaseInsensitive);
}

std::optional<Db> dbOf(const ObjectPtr& cache);

// The database and the table and column of the codes; nullopt when no
// table (of the catalogue, with that column) is known.
std::optional<std::pair<Db, CodeColumn>> codePlace(const QString& field, const QString& condition,
                                                   const ObjectPtr& rowCache, const QString& listTable)
{
    std::optional<Db> db = dbOf(rowCache);
    if (!db)
        return std::nullopt;
    CodeColumn out;
    if (isCondition(condition, "IN QUERY")) {
        out.table = listTable.trimmed();
        out.column = QStringLiteral("Code");
    } else {
        const ObjectPtr params = db->newParams();
        setItem(params, QStringLiteral("Field"), Variant(field));
        // The row cache knows which table the field path leads to; the column is the path's last
        // part, so "Article.DXCode" gives "DXCode".
        out.table = call(rowCache, QStringLiteral("CallMethod"),
                         {Variant(QStringLiteral("LinkedTableName")), Variant(params), Variant(0)})
                        .toText()
                        .trimmed();
        out.column = field.mid(field.lastIndexOf(QLatin1Char('.')) + 1);
    }
    // Only a table and column of the catalogue reach the statement.
    out.table = db->tableOf(out.table);
    // Both names come from the caller's filter or the cache, so a table or column the catalogue
    // does not have ends here, and overCodes then returns an empty text.
    if (out.table.isEmpty() || !db->hasColumn(out.table, out.column))
        return std::nullopt;
    return std::make_pair(std::move(*db), out);
}

std::optional<Db> dbOf(const ObjectPtr& cache)
{
    // Without a cache or a connection there is nothing to look codes up in; the caller treats that
    // like an unknown table.
    if (!cache)
        return std::nullopt;
    const ObjectPtr c = objectOf(call(cache, QStringLiteral("Connection")));
    if (!c)
        return std::nullopt;
    return Db(c);
}

// The argument converted over the table and column of the codes: the
// argument itself when the condition is not about codes, "" when no column
// is known or a read fails.
QString overCodes(const QString& field, const QString& condition, const QString& argument, const ObjectPtr& rowCache,
                  const QString& listTable, const std::function<QString(const Db&, const CodeColumn&)>& convert)
{
    // Tested before the cache is touched, so a condition that is not about codes comes back
    // unchanged even when rowCache is null.
    if (!aboutCodes(field, condition))
        return argument;
    try {
        const auto place = codePlace(field, condition, rowCache, listTable);
        return place ? convert(place->first, place->second) : QString();
    } catch (...) {
        // The failure is reported but not passed on; a caller cannot tell it from a lookup that
        // found nothing, since both give an empty text.
        qel::reportIgnoredError();
        return QString();
    }
}

// The codes of an argument: "," separates, ",," is a comma inside a code.
// A field name and the table it stands for.
struct FieldTable {
    const char* field;
    const char* table;
};

// N is deduced from the array, so the tables need no end marker; nullptr tells the caller to
// derive the name from the field instead.
template <std::size_t N>
const char* tableFor(const FieldTable (&entries)[N], const QString& fieldName)
{
    for (const FieldTable& e : entries)
        if (fieldName.compare(QLatin1String(e.field), Qt::CaseInsensitive) == 0)
            return e.table;
    return nullptr;
}

// The table of an ID list field of a parameter record.
QString listTableOf(const QString& fieldName)
{
    // Lists the fields whose table cannot be read from their own name; several fields may share
    // one table, as the seller and receiver lists do.
    static const FieldTable kTables[] = {
        {"ArtCompanyIDs", "GRCompany"},     {"PartnerIDs", "GRCompany"},         {"SellerIDs", "GRCompany"},
        {"ReceiverIDs", "GRCompany"},       {"ArtCompanyCatIDs", "GRCompanyCat"}, {"PartnerCatIDs", "GRCompanyCat"},
        {"SellerCatIDs", "GRCompanyCat"},   {"WorkerIDs", "EREmployee"},         {"WorkerCatIDs", "EREmployeeCat"},
        {"AccountIDs", "BRAccount"},        {"ExpenseAccountIDs", "BRAccount"},  {"DocIDs", "GDocument"},
        {"SenderStoreIDs", "DRStore"},      {"SenderStoreCatIDs", "DRStoreCat"}, {"SeriesIDs", "DRStockReserve"},
        {"MissedPAccountIDs", "WRPayAccount"}, {"VacationPAccountIDs", "WRPayAccount"},
        {"ExtraPAccountIDs", "WRPayAccount"},
    };
    if (const char* t = tableFor(kTables, fieldName))
        return QLatin1String(t);
    // "GRArticleIDs" gives "GRArticle". Three characters are cut without a test, so the caller
    // must have checked the "IDs" ending; whether such a table exists is left to tableOf.
    return fieldName.left(fieldName.size() - 3);
}

// The source table of the codes of an ID list field and the prefix of its
// code fields.
std::pair<QString, QString> codeSourceOf(const QString& name)
{
    static const FieldTable kSources[] = {
        {"AccountIDs", "BRAccount"}, {"WorkerIDs", "EREmployee"},        {"PartnerIDs", "GRCompany"},
        {"SellerIDs", "GRCompany"},  {"CRCAssetsIDs", "CRCapitalAssets"}, {"ArtCompanyIDs", "GRArticle"},
        {"SenderStoreIDs", "DRStore"},
    };
    const QString stem = name.left(name.size() - 3);
    // For these fields the whole stem is the prefix, so "WorkerIDs" reads EREmployee and fills
    // "WorkerCodes".
    if (const char* t = tableFor(kSources, name))
        return {QLatin1String(t), stem};
    // Here one letter is dropped from the stem instead of two: "ABRegisterIDs" would give table
    // "ABRegister" and prefix "BRegister".
    if (name.mid(2, 8).compare(QLatin1String("Register"), Qt::CaseInsensitive) == 0)
        return {stem, name.mid(1, name.size() - 4)};
    // The general rule below would give the same prefix but the table "WRPDependent", so this case
    // is needed for the table name.
    if (name.compare(QLatin1String("WRPDependentIDs"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("WRPersonDependent"), QStringLiteral("PDependent")};
    // Drops the two leading letters as well as "IDs": "GRArticleIDs" gives table "GRArticle" and
    // prefix "Article", so the codes go to "ArticleCodes".
    return {stem, name.mid(2, name.size() - 5)};
}

// A field's name and type copied out of the cache, so that the loops and hasFieldNamed can go over
// the list repeatedly without calling the cache again.
struct FieldInfo {
    QString name;
    int32_t type = 0;
};

std::vector<FieldInfo> fieldsOf(const ObjectPtr& cache)
{
    std::vector<FieldInfo> out;
    const ObjectPtr fields = objectOf(call(cache, QStringLiteral("Fields")));
    // An empty list leaves both callers with no field to work on, which they do not treat as an
    // error.
    if (!fields)
        return out;
    for (const Variant& v : fields->enumerate())
        if (const ObjectPtr f = objectOf(v))
            out.push_back({call(f, QStringLiteral("Name")).toText(), call(f, QStringLiteral("Type")).toLongOr(0)});
    return out;
}

bool hasFieldNamed(const std::vector<FieldInfo>& fields, const QString& name)
{
    for (const FieldInfo& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

QStringList splitCodes(const QString& argument)
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] == QLatin1Char(',')) {
            // Pairs are taken from the left: "A,,B,C" gives "A,B" and "C", and in "A,,,B" the
            // first two commas belong to the code and the third separates, giving "A," and "B".
            if (i + 1 < argument.size() && argument[i + 1] == QLatin1Char(',')) {
                current += QLatin1Char(',');
                ++i;
                continue;
            }
            out << current;
            current.clear();
            continue;
        }
        current += argument[i];
    }
    // The last code has no separator after it, so it is added here without a test; "A," therefore
    // gives "A" and an empty code.
    out << current;
    return out;
}

QString ArgumentCodesToIDs(const QString& field, const QString& condition, const QString& argument,
                           const ObjectPtr& rowCache, const QString& listTable)
{
    return CodesToIDs(field, condition, argument, rowCache, listTable);
}

QString CodesToIDs(const QString& field, const QString& condition, const QString& argument, const ObjectPtr& rowCache,
                   const QString& listTable)
{
    return overCodes(field, condition, argument, rowCache, listTable, [&](const Db& db, const CodeColumn& where) {
        QStringList quoted;
        // splitCodes returns at least one element, so the IN list is not empty even for an empty
        // argument. Each code becomes a literal through sqlValue, which keeps a quote inside a
        // code from ending the literal.
        for (const QString& code : splitCodes(argument))
            quoted << sqlValue(Variant(code));
        const Rows rows = db.query(QStringLiteral("SELECT ID FROM ") + sqlName(where.table) + QStringLiteral(" WHERE ")
                                       + sqlName(where.column) + QStringLiteral(" IN (") + quoted.join(QLatin1Char(','))
                                        + QLatin1Char(')'),
                                    {QStringLiteral("ID")});
        QStringList ids;
        // The IDs follow the order of the rows, not that of the codes, and a code without a record
        // simply drops out. Even an "=" condition can yield several IDs when several codes are
        // given or records share a code.
        for (const auto& r : rows.rows)
            ids << r[0].toText();
        return ids.join(QLatin1Char(','));
    });
}

QString IDsToCodes(const QString& field, const QString& condition, const QString& argument, const ObjectPtr& rowCache,
                   const QString& listTable)
{
    return overCodes(field, condition, argument, rowCache, listTable, [&](const Db& db, const CodeColumn& where) {
        const std::vector<int32_t> ids = parseIdList(argument);
        // Returns before the query, as IN with nothing in its brackets is not valid SQL.
        if (ids.empty())
            return QString();
        const Rows rows = db.query(QStringLiteral("SELECT ID, ") + sqlName(where.column) + QStringLiteral(" AS C FROM ")
                                       + sqlName(where.table) + QStringLiteral(" WHERE ID IN (") + sqlIdList(ids)
                                        + QLatin1Char(')'),
                                    {QStringLiteral("ID"), QStringLiteral("C")});
        // Rows arrive in no promised order, so they are keyed by ID and the output loop follows
        // the argument. For "3,1,9" with 3 = "A,B", 1 = "C" and no record 9, the result is
        // "A,,B,C", which splitCodes takes apart again correctly.
        QHash<int32_t, QString> codes;
        for (const auto& r : rows.rows)
            codes.insert(r[0].toLong(), r[1].toText());
        QStringList out;
        for (int32_t i : ids)
            if (codes.contains(i))
                out << QString(codes.value(i)).replace(QLatin1Char(','), QStringLiteral(",,"));
        return out.join(QLatin1Char(','));
    });
}

void CleanParameterRecord(const ObjectPtr& cache)
{
    // Declared outside the first try so that the second one can still use the connection after a
    // failure in the cleaning.
    ObjectPtr connection;
    try {
        connection = objectOf(call(cache, QStringLiteral("Connection")));
        const Db db(connection);
        const std::vector<FieldInfo> fields = fieldsOf(cache);
        for (const FieldInfo& f : fields) {
            // The record's own ID must not be mistaken for a link by the prefix test below; fields
            // of the link type hold no ID or list to clean.
            if (f.type == LinkFieldType || f.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                continue;
            if (f.name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive) && f.name.size() > 2) {
                // A link whose record is gone.
                const QString link = f.name.mid(2);
                const int32_t value = cacheField(cache, f.name).toLongOr(0);
                // For "IDArticle" holding 42 the cache is asked for "Article.ID": anything but 42
                // means the link leads nowhere, and the field becomes 0. Without an "Article"
                // field there is nothing to compare with, so the value stays; 0 already means no
                // link.
                if (value != 0 && hasFieldNamed(fields, link)
                    && cacheField(cache, link + QStringLiteral(".ID")).toLongOr(0) != value)
                    setCacheField(cache, f.name, Variant(0));
                continue;
            }
            if (!f.name.endsWith(QLatin1String("IDs"), Qt::CaseInsensitive))
                continue;
            const std::vector<int32_t> ids = parseIdList(cacheField(cache, f.name).toText());
            const QString table = db.tableOf(listTableOf(f.name));
            // When the table is unknown, no ID can be checked, so the list is left as it is rather
            // than emptied.
            if (ids.empty() || table.isEmpty())
                continue;
            const Rows rows = db.query(QStringLiteral("SELECT ID FROM ") + sqlName(table) + QStringLiteral(" WHERE ID IN (")
                                           + sqlIdList(ids) + QLatin1Char(')'),
                                       {QStringLiteral("ID")});
            // The query only tells which IDs exist; going through the original list keeps its
            // order, so "5,3,8" without record 3 becomes 5 and 8.
            QSet<int32_t> existing;
            for (const auto& r : rows.rows)
                existing.insert(r[0].toLong());
            std::vector<int32_t> kept;
            for (int32_t i : ids)
                if (existing.contains(i))
                    kept.push_back(i);
            const QString text = sqlIdList(kept);
            // Avoids writing to the cache when nothing changed. The texts are compared, so a list
            // spelled differently from sqlIdList's form is rewritten even if no ID was dropped.
            if (text != cacheField(cache, f.name).toText())
                setCacheField(cache, f.name, Variant(text));
        }
    } catch (...) {
        qel::reportIgnoredError();
    }
    // A try of its own, so that the property is set even when the cleaning stopped halfway;
    // without a connection there is nowhere to set it.
    try {
        if (connection)
            call(connection, QStringLiteral("SetProp"),
                 {Variant(ds::connprop::CleanedReportType), call(cache, QStringLiteral("GetProp"), {Variant(ds::cacheprop::TypeName)})});
    } catch (...) {
        qel::reportIgnoredError();
    }
}

bool FillParameterCodes(const ObjectPtr& cache)
{
    try {
        const Db db(objectOf(call(cache, QStringLiteral("Connection"))));
        const QString type = call(cache, QStringLiteral("GetProp"), {Variant(ds::cacheprop::TypeName)}).toText().trimmed();
        const QString table = db.tableOf(type);
        // The type must be a table of the catalogue, because its name goes into the UPDATE at the
        // end.
        if (table.isEmpty())
            return false;
        const bool bp = table.startsWith(QLatin1String("BP"), Qt::CaseInsensitive);
        const QString shown = db.userOption(QStringLiteral("Reports"), QStringLiteral("FillParameters"), Variant(QStringLiteral("Code")))
                                  .toText()
                                  .trimmed();
        const std::vector<FieldInfo> fields = fieldsOf(cache);
        QStringList sets;
        // Collects one assignment for the final UPDATE. A column missing from the cache or the
        // table is passed over, so callers may offer optional ones such as "<prefix>CUse" without
        // testing first.
        auto set = [&](const QString& column, const Variant& value) {
            if (hasFieldNamed(fields, column) && db.hasColumn(table, column))
                sets << sqlName(column) + QStringLiteral(" = ") + sqlValue(value);
        };
        for (const FieldInfo& f : fields) {
            const QString& name = f.name;
            if (!name.endsWith(QLatin1String("IDs"), Qt::CaseInsensitive))
                continue;
            // These lists get no codes. Category lists are the exception in DPInventoryB, where
            // they are handled like the others.
            if ((name.endsWith(QLatin1String("CatIDs"), Qt::CaseInsensitive)
                 && table.compare(QLatin1String("DPInventoryB"), Qt::CaseInsensitive) != 0)
                || name.compare(QLatin1String("DocIDs"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("GRDocTypeIDs"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("SeriesIDs"), Qt::CaseInsensitive) == 0)
                continue;
            const auto [sourceName, prefix] = codeSourceOf(name);
            const QString codes = prefix + QStringLiteral("Codes");
            // Checked before any query on the source table, so a list without a field for its
            // codes costs no database access.
            if (!hasFieldNamed(fields, codes))
                continue;
            const std::vector<int32_t> ids = parseIdList(cacheField(cache, name).toText());
            const QString source = db.tableOf(sourceName);
            QStringList shownCodes;
            if (!ids.empty() && !source.isEmpty()) {
                // The code and the other fields a user may choose to print.
                QStringList columns;
                // Source tables differ in which of these columns they have, and selecting a
                // missing one would fail the whole query.
                for (const char* c : {"Code", "Name", "SurName", "DXCode"})
                    if (db.hasColumn(source, QLatin1String(c)))
                        columns << QLatin1String(c);
                QStringList select;
                for (const QString& c : columns)
                    select << sqlName(QStringLiteral("A"), c);
                if (!columns.isEmpty()) {
                    const Rows rows = db.query(QStringLiteral("SELECT A.ID, ") + select.join(QStringLiteral(", "))
                                                   + QStringLiteral(" FROM ") + sqlName(source)
                                                   + QStringLiteral(" A WHERE A.ID IN (") + sqlIdList(ids) + QLatin1Char(')'),
                                               QStringList{QStringLiteral("ID")} + columns);
                    // The user's choice counts only if the source has that column; with "SurName"
                    // chosen, a table without it still shows its Code.
                    QString pick = QStringLiteral("Code");
                    for (const QString& c : columns)
                        if (c.compare(shown, Qt::CaseInsensitive) == 0)
                            pick = c;
                    QHash<int32_t, QString> byId;
                    for (int i = 0; i < rows.count(); ++i)
                        byId.insert(rows.value(i, QStringLiteral("ID")).toLong(), rows.value(i, pick).toText());
                    // Follows the order of the list and leaves out IDs whose record was not found.
                    for (int32_t i : ids)
                        if (byId.contains(i))
                            shownCodes << byId.value(i);
                }
            }
            // An empty list clears the stored codes, and found records replace them. A list with
            // IDs of which none was found, or whose table is unknown, leaves the old codes in
            // place.
            if (ids.empty() || !shownCodes.isEmpty()) {
                if (bp)
                    set(prefix + QStringLiteral("CUse"), Variant(!shownCodes.isEmpty()));
                set(codes, Variant(shownCodes.join(QStringLiteral(", "))));
            }
        }
        // All assignments go out in one statement for the current record, so its code fields
        // change together; with nothing collected, the UPDATE would lack a SET list and is
        // skipped.
        if (!sets.isEmpty())
            db.execute(QStringLiteral("UPDATE ") + sqlName(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE ID = ") + QString::number(cacheField(cache, QStringLiteral("ID")).toLongOr(0)));
        return true;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

}  // namespace qel::QELServFunctions
