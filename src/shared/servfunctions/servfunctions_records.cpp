/*
 * Maintains register records through SQL on the connection behind a record cache. AggregateRecord
 * checks the request and turns refusals and exceptions into an error text, while merge does the
 * work: it compares the two records, folds the source's daily balances into the target's, hands
 * the remaining references over and then may delete the source. That order matters, since the
 * balance step finds its rows by the source's ID, which is gone from them once the references have
 * moved. The other functions stand alone: they move option values, look for duplicate codes, build
 * a record's code, test category groups, swap sort numbers and run a statement in a transaction.
 */
#include "shared/servfunctions/servfunctions_records.h"

#include "components/dataserver/core/record_merge.h"
#include "components/dataserver/core/store_balance.h"
#include "shared/servfunctions/servfunctions_db.h"
#include "shared/servfunctions/servfunctions_money.h"
#include "shared/servfunctions/servfunctions_period.h"
#include "shared/servfunctions/servfunctions_stock.h"
#include "shared/uistrings.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <algorithm>
#include <optional>

namespace qel::QELServFunctions {

using namespace detail;

namespace {

// MoveSortNo directions (the commands' numbers).
constexpr int kMoveDown = 30;
constexpr int kMoveUp = 29;
// The audit log entry's kind of a merge.
constexpr int kLogAggregated = 4;

// Compares by text without regard to case or outer blanks, so "Pcs " equals "pcs". Both the merge
// checks and the search for the duplicate field in UniqueCodeError rely on this looser equality.
bool same(const Variant& a, const Variant& b)
{
    return a.toText().trimmed().compare(b.toText().trimmed(), Qt::CaseInsensitive) == 0;
}

// A refused or failed merge: the reason after the message.
struct Refusal {
    // Text number of the reason; 0 means there is none, and AggregateRecord then appends the
    // detail if it is not empty.
    int textId = 0;
    QString detail;
};

// Adds the daily balance rows of the source into the target's rows of the
// same day and partner key (and moves the rest): `key` is the merged
// record's column, `match` the columns that must agree, `sums` the columns
// added, `rowKey` the table's own key.
void mergeBalances(const Db& db, const QString& table, const QString& rowKey, const QString& key,
                   const QStringList& match, const QStringList& sums, int32_t source, int32_t target)
{
    // This order fixes the indexes used below: the row key is column 0, the merged record's key
    // column 1, the match columns start at 2 and the sums follow them.
    QStringList fields{rowKey, key};
    fields << match << sums;
    QStringList columns;
    for (const QString& f : fields)
        columns << sqlName(f);
    // Rows of both records come in one query and are told apart by column 1.
    const Rows rows = db.query(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                   + sqlName(table) + QStringLiteral(" WHERE ") + sqlName(key) + QStringLiteral(" IN (")
                                   + sqlNumber(source) + QLatin1Char(',') + sqlNumber(target) + QLatin1Char(')'),
                               fields);
    // Joins the match values as SQL literals, so that rows of source and target with the same day
    // and partner give the same string whatever the column types are.
    auto matchKey = [&](const std::vector<Variant>& r) {
        QStringList parts;
        for (int k = 0; k < match.size(); ++k)
            parts << sqlValue(r[std::size_t(2 + k)]);
        return parts.join(QLatin1Char('|'));
    };
    // Maps the match key of a target row to its index in rows, so that the pass over the source
    // rows needs no query per row.
    QHash<QString, std::size_t> targets;
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        if (rows.rows[i][1].toLongOr(0) == target)
            targets.insert(matchKey(rows.rows[i]), i);
    // Index of the first summed column: with DocDate and one partner column to match, it is 2 + 2
    // = 4.
    const std::size_t first = 2 + std::size_t(match.size());
    for (const auto& r : rows.rows) {
        if (r[1].toLongOr(0) != source)
            continue;
        const auto it = targets.constFind(matchKey(r));
        // The target has nothing for this day and partner, so the row passes over whole: its key
        // column changes and its amounts stay as they are.
        if (it == targets.constEnd()) {
            db.execute(QStringLiteral("UPDATE ") + sqlName(table) + QStringLiteral(" SET ") + sqlName(key) + QStringLiteral(" = ")
                       + sqlNumber(target) + QStringLiteral(" WHERE ") + sqlName(rowKey) + QStringLiteral(" = ") + sqlNumber(r[0].toLong()));
            continue;
        }
        // Both rows exist, so the sums are computed here from the values read and written as plain
        // numbers: a target debit of 100 and a source debit of 40 give SET ... = 140.
        const auto& t = rows.rows[*it];
        QStringList sets;
        for (std::size_t k = 0; k < std::size_t(sums.size()); ++k) {
            const money::Decimal sum = money::Decimal::fromVariant(t[first + k]) + money::Decimal::fromVariant(r[first + k]);
            sets << sqlName(sums[int(k)]) + QStringLiteral(" = ") + money::toText(sum);
        }
        db.execute(QStringLiteral("UPDATE ") + sqlName(table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE ") + sqlName(rowKey) + QStringLiteral(" = ") + sqlNumber(t[0].toLong()));
        // The source's amounts are now in the target row. Were this row kept, moveReferences would
        // later give it the target's ID and the day would count twice.
        db.execute(QStringLiteral("DELETE FROM ") + sqlName(table) + QStringLiteral(" WHERE ") + sqlName(rowKey)
                   + QStringLiteral(" = ") + sqlNumber(r[0].toLong()));
    }
}

// The columns of the merged record's table that must agree, with the reason.
struct MustAgree {
    const char* table;   // a table, or "*Cat" for every category table
    const char* column;
    // Text number that becomes the Refusal's textId when the two values differ.
    int reason;
};
// A new rule needs a line here and nothing else, as merge selects and compares the columns from
// this table. The order decides which reason is given when several columns differ.
const MustAgree kMustAgree[] = {
    {"GRArticle", "IDGRUnit", sftext::DifferentUnits},
    {"GRArticle", "QuantityType", sftext::DifferentTypes},
    {"*Cat", "Category", sftext::DifferentCategories},
};

// With "*Cat" the part after the star is compared with the end of the name: "GRArticleCat"
// matches, "GRArticleCatRel" does not. Without a star the whole name must match; case is ignored
// either way.
bool appliesTo(const MustAgree& m, const QString& table)
{
    const QString t = QLatin1String(m.table);
    if (t.startsWith(QLatin1Char('*')))
        return table.endsWith(t.mid(1), Qt::CaseInsensitive);
    return table.compare(t, Qt::CaseInsensitive) == 0;
}

// The merge itself; raises or returns the refusal.
std::optional<Refusal> merge(const ObjectPtr& cache, int32_t source, int32_t target, bool deleteSource)
{
    // The cache supplies the connection and, through its type, the table. The table name goes into
    // SQL below, so it must be one the catalogue knows.
    Db db(cacheConnection(cache));
    const QString table = db.tableOf(cacheType(cache));
    if (table.isEmpty() || !db.isTable(table))
        return Refusal{sftext::RecordNotFound, {}};
    // Both records, with what must agree.
    QStringList columns{QStringLiteral("ID"), QStringLiteral("Code")};
    // Runs parallel to the columns from index 2 on: checks[k] belongs to column 2 + k, after ID
    // and Code. A rule whose column the table lacks is left out of both lists.
    std::vector<const MustAgree*> checks;
    for (const MustAgree& m : kMustAgree)
        if (appliesTo(m, table) && db.hasColumn(table, QLatin1String(m.column))) {
            checks.push_back(&m);
            columns << QLatin1String(m.column);
        }
    QStringList select;
    for (const QString& c : columns)
        select << sqlName(c);
    const Rows rows = db.query(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                   + sqlName(table) + QStringLiteral(" WHERE ID IN (") + sqlNumber(source) + QLatin1Char(',')
                                   + sqlNumber(target) + QLatin1Char(')'),
                               columns);
    // -1 marks a record not found. A row that is not the source must be the target, because the
    // query asks for these two IDs and AggregateRecord has already dealt with equal ones.
    int src = -1;
    int tgt = -1;
    for (int i = 0; i < rows.count(); ++i)
        (rows.rows[std::size_t(i)][0].toLong() == source ? src : tgt) = i;
    if (src < 0 || tgt < 0)
        return Refusal{sftext::RecordNotFound, {}};
    // For an article with both columns, k = 0 compares IDGRUnit and k = 1 QuantityType; the first
    // difference ends the merge with its reason.
    for (std::size_t k = 0; k < checks.size(); ++k)
        if (!same(rows.rows[std::size_t(src)][2 + k], rows.rows[std::size_t(tgt)][2 + k]))
            return Refusal{checks[k]->reason, {}};
    // Both codes are kept for the log entry, which is written after the source may have been
    // deleted.
    const QString sourceCode = rows.rows[std::size_t(src)][1].toText();
    const QString targetCode = rows.rows[std::size_t(tgt)][1].toText();

    const bool article = table.compare(QLatin1String("GRArticle"), Qt::CaseInsensitive) == 0;
    const bool store = table.compare(QLatin1String("DRStore"), Qt::CaseInsensitive) == 0;
    const bool bank = table.compare(QLatin1String("GRBankAccount"), Qt::CaseInsensitive) == 0;
    const bool cash = table.compare(QLatin1String("VRCashDesk"), Qt::CaseInsensitive) == 0;

    // The refusals are all returned above, before anything is written. From here on a failure
    // leaves by exception and skips the commit at the end.
    Transaction tx(db);
    if (article) {
        // The source's kit definition does not pass to the target.
        db.execute(QStringLiteral("DELETE FROM GRArtCompletionRow WHERE IDGRArtCompletion IN "
                                  "(SELECT ID FROM GRArtCompletion WHERE IDGRArticle = ")
                   + sqlNumber(source) + QLatin1Char(')'));
        // The rows had to go first, since their DELETE finds them through this header. Both must
        // precede moveReferences, which would otherwise give the source's kit to the target.
        db.execute(QStringLiteral("DELETE FROM GRArtCompletion WHERE IDGRArticle = ") + sqlNumber(source));
    }
    if (article || store) {
        // The same balance table serves both merges with the roles exchanged: for an article the
        // rows match by day and store, for a store by day and article.
        const QString key = article ? QStringLiteral("IDGRArticle") : QStringLiteral("IDDRStore");
        const QString other = article ? QStringLiteral("IDDRStore") : QStringLiteral("IDGRArticle");
        // Has to run before moveReferences. Once the source's ID has been replaced, its rows could
        // not be told from the target's and a day would keep separate rows for both.
        mergeBalances(db, QStringLiteral("DBalanceStore"), QStringLiteral("ID"), key, {QStringLiteral("DocDate"), other},
                      {QStringLiteral("DebitQFlow"), QStringLiteral("CreditQFlow"), QStringLiteral("DebitFlowBase"),
                       QStringLiteral("CreditFlowBase"), QStringLiteral("DebitFlowRef"), QStringLiteral("CreditFlowRef")},
                      source, target);
        // Current balances are dropped instead of added up, because UpdateCurrentBalance rebuilds
        // the target's rows at the end from the movements and daily balances.
        db.execute(QStringLiteral("DELETE FROM DCurBalanceStore WHERE ") + sqlName(key) + QStringLiteral(" = ") + sqlNumber(source));
    }
    // In these two tables the column ID holds the bank account or cash desk, and RowID identifies
    // the row itself. Amounts match by day and currency, so different currencies are not added
    // together.
    if (bank || cash)
        mergeBalances(db, bank ? QStringLiteral("VBalanceBank") : QStringLiteral("VBalanceCash"), QStringLiteral("RowID"),
                      QStringLiteral("ID"), {QStringLiteral("DocDate"), QStringLiteral("IDGRCurrency")},
                      {QStringLiteral("DebitFlow"), QStringLiteral("DebitFlowBase"), QStringLiteral("DebitFlowRef"),
                       QStringLiteral("CreditFlow"), QStringLiteral("CreditFlowBase"), QStringLiteral("CreditFlowRef")},
                      source, target);

    // Everything else that refers to the source, and the ID options that
    // hold it, refer to the target: the server does it for a user who may
    // change and delete records of the register.
    ds::moveReferences(cache, source, target);
    // Stored options may just have received the target's ID, so the server is told to read them
    // anew.
    call(db.connection(), QStringLiteral("RunFunction"), {Variant(QStringLiteral("ResetOptions")), Variant(db.newParams())});
    // Comes after the references have moved, so that nothing handed over still points to the
    // deleted record. Without the "Delete" parameter the source stays, stripped of its references.
    if (deleteSource)
        db.execute(QStringLiteral("DELETE FROM ") + sqlName(table) + QStringLiteral(" WHERE ID = ") + sqlNumber(source));
    // Every merge is written to the audit log.
    call(db.connection(), QStringLiteral("WriteLog"),
         {Variant(kLogAggregated), Variant(table), Variant(source),
          Variant(table + (deleteSource ? QStringLiteral(" Aggregated/Deleted (into: ") : QStringLiteral(" Aggregated (into: "))
                  + targetCode + QLatin1Char(')')),
          Variant(sourceCode), Variant(0)});
    // Must follow the move of the references: the stock is recomputed by the target's ID, and the
    // source's movements count towards it once they carry that ID. It stays before the commit, so
    // that the new balances belong to the same transaction.
    if (article || store)
        UpdateCurrentBalance(db.connection(), article ? QStringLiteral("IDGRArticle") : QStringLiteral("IDDRStore"), target);
    tx.commit();
    return std::nullopt;
}

// Common body of the two batch functions. Success is reported after the commit; an exception from
// opening, executing or committing is reported and becomes false, so callers learn of a failure
// through the result alone.
bool runInTransaction(const ObjectPtr& connection, const QString& sql, int options)
{
    try {
        if (sql.trimmed().isEmpty())
            return false;
        Db db(connection);
        Transaction tx(db);
        db.execute(sql, options);
        tx.commit();
        return true;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

}  // namespace

bool AggregateRecord(const ObjectPtr& cache, int32_t source, const ObjectPtr& params)
{
    // Starts with the language of the user interface, so that a message can be built even if the
    // connection cannot be asked for its own.
    int language = UIStrings::UILanguage();
    // Builds the error text and returns false, so a caller can write "return fail(...)". A text
    // number takes precedence over a detail; with neither, the general message stands alone.
    auto fail = [&](int reason, const QString& detail) {
        QString text = GetText(sftext::CannotMerge, {}, language);
        if (reason)
            text += QStringLiteral(" - ") + GetText(reason, {}, language);
        else if (!detail.isEmpty())
            text += QStringLiteral(" - ") + detail;
        // Storing the text may itself fail, for instance when the exception being handled came
        // from params. That must not escape from the handlers below, which call this too.
        try {
            setItem(params, QStringLiteral("ErrText"), Variant(text));
        } catch (...) {
            qel::reportIgnoredError();
        }
        return false;
    };
    try {
        if (cache)
            if (ObjectPtr c = cacheConnection(cache)) {
                // The connection's language replaces the interface's if it is a valid one, that
                // is, not below lang::English.
                const int l = Db(c).language();
                if (l >= lang::English)
                    language = l;
            }
        const int32_t target = itemOf(params, QStringLiteral("TargetID")).toLongOr(0);
        if (!cache || source == 0 || target == 0)
            return fail(0, {});
        // Nothing to merge counts as success. It also keeps equal IDs away from merge, which tells
        // the two rows apart by their IDs.
        if (source == target)
            return true;
        if (const std::optional<Refusal> r = merge(cache, source, target, itemOf(params, QStringLiteral("Delete")).isTrue()))
            return fail(r->textId, r->detail);
        return true;
    } catch (const Error& e) {
        // The error's own description follows the general message; exceptions of other types give
        // that message alone.
        return fail(0, e.description());
    } catch (...) {
        return fail(0, {});
    }
}

// The data server's core holds these two functions as hooks and so can run a merge or a stock
// update without calling this library directly.
void registerServerMethods()
{
    ds::setRecordMerge(&AggregateRecord);
    ds::setStoreBalanceUpdate(&UpdateCurrentBalance);
}

// Works in two steps: the option list says which options hold an ID of this table, then those
// options are changed where their value is the old ID.
bool ResetIDOptions(const ObjectPtr& connection, const QString& table, int32_t oldId, int32_t newId)
{
    try {
        const QString t = table.trimmed();
        if (t.isEmpty() || oldId == 0)
            return false;
        Db db(connection);
        const Rows defs = db.query(QStringLiteral("SELECT Category, Name FROM QELOptionList WHERE TableName = ") + sqlValue(Variant(t))
                                       + QStringLiteral(" AND Type = 'ID'"),
                                   {QStringLiteral("Category"), QStringLiteral("Name")});
        // Option values are texts, so the IDs are compared and written as such: moving 17 to 42
        // turns '17' into '42', and a new ID of 0 leaves an empty value.
        const QString value = newId == 0 ? QString() : sqlNumber(newId);
        Transaction tx(db);
        // Category and Name must both match as well as the value, because the same number in
        // another option may be the ID of a record in a different table.
        for (const auto& d : defs.rows)
            for (const QString& options : {QStringLiteral("QELUserOption"), QStringLiteral("QELOption")})
                db.execute(QStringLiteral("UPDATE ") + options + QStringLiteral(" SET OptValue = ") + sqlValue(Variant(value))
                           + QStringLiteral(" WHERE OptValue = ") + sqlValue(Variant(sqlNumber(oldId)))
                           + QStringLiteral(" AND Category = ") + sqlValue(d[0]) + QStringLiteral(" AND Name = ")
                           + sqlValue(d[1]));
        tx.commit();
        // Follows the commit, so that the server rereads values that are already final.
        call(connection, QStringLiteral("RunFunction"), {Variant(QStringLiteral("ResetOptions")), Variant(db.newParams())});
        return true;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

// Asks for a duplicate of any code field with one query, then finds out from the row returned
// which field it was. An empty result means unique, but also no current record, no known table or
// an error.
QString UniqueCodeError(const ObjectPtr& cache)
{
    try {
        if (!cache || call(cache, QStringLiteral("EOF")).isTrue() || call(cache, QStringLiteral("BOF")).isTrue())
            return QString();
        Db db(cacheConnection(cache));
        const QString table = db.tableOf(cacheType(cache));
        if (table.isEmpty())
            return QString();
        struct CodeField {
            const char* name;
            int caption;
        };
        // The order decides which field is named when a record clashes in several: Code before
        // DXCode before QELIndex.
        static const CodeField kFields[] = {{"Code", sftext::CodeCaption},
                                            {"DXCode", sftext::DXCodeCaption},
                                            {"QELIndex", sftext::IndexCaption}};
        QStringList names;
        QStringList conditions;
        std::vector<Variant> values;
        std::vector<int> captions;
        for (const CodeField& f : kFields) {
            const QString name = QLatin1String(f.name);
            // The value comes from the cache and the comparison runs in the table, so a field has
            // to exist in both.
            if (!cacheHasField(cache, name) || !db.hasColumn(table, name))
                continue;
            const Variant v = cacheField(cache, name);
            // Code always counts; the others where they hold something.
            if (name != QLatin1String("Code") && v.toText().isEmpty())
                continue;
            // names, conditions, values and captions grow together; index k means the same field
            // in each, and also in the columns of the result.
            names << name;
            conditions << sqlName(name) + QStringLiteral(" = ") + sqlValue(Variant(v.toText()));
            values.push_back(v);
            captions.push_back(f.caption);
        }
        if (names.isEmpty())
            return QString();
        QStringList select;
        for (const QString& n : names)
            select << sqlName(n);
        QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sqlName(table)
                      + QStringLiteral(" WHERE (") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        // A saved row would find itself in the table and has to be left out by its ID. A new row
        // is not stored yet, so there is nothing to leave out.
        if (!call(cache, QStringLiteral("GetProp"), {Variant(ds::cacheprop::NewRow)}).isTrue())
            sql += QStringLiteral(" AND ID <> ") + sqlNumber(cacheField(cache, QStringLiteral("ID")).toLongOr(0));
        const Rows found = db.query(sql, names);
        if (found.empty())
            return QString();
        const int language = db.language() >= lang::English ? db.language() : UIStrings::UILanguage();
        // The conditions were joined by OR, so a hit does not say which field matched. Comparing
        // the first row found with the cache's values, field by field, gives the name for the
        // message.
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (!same(found.rows[0][k], values[k]))
                continue;
            // The database's translation of the field name is preferred; the built-in caption
            // serves where there is none.
            QString caption = db.translate(names[int(k)]);
            if (caption.isEmpty())
                caption = GetText(captions[k], {}, language);
            return GetText(sftext::MustBeUnique, {}, language) + QStringLiteral(" - ") + caption;
        }
        return QString();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

QString RecordCode(const ObjectPtr& cache, const QString& quotedCode)
{
    QString out;
    try {
        // Upper case here lets the type be compared with the literals below, whatever its spelling
        // in the cache. The same form is the name under which the option DXCode is read.
        const QString type = cacheType(cache).toUpper();
        Db db(cacheConnection(cache));
        // Reads the field that the option DXCode names for this type, or the fallback if the
        // option is blank. For a bank account without the option that is the field Name.
        auto named = [&](const char* fallback) {
            const QString name = db.option(QStringLiteral("DXCode"), type, Variant(QLatin1String(fallback))).toText().trimmed();
            return cacheField(cache, name.isEmpty() ? QLatin1String(fallback) : name).toText();
        };
        // Drops the first and last character after trimming: 'AB' in quotes gives AB. Two
        // characters or fewer hold no code between quotes and give an empty string, which callers
        // treat as not given.
        auto unquoted = [&]() -> QString {
            const QString q = quotedCode.trimmed();
            return q.size() > 2 ? q.mid(1, q.size() - 2) : QString();
        };
        if (type == QLatin1String("GRBANKACCOUNT"))
            return named("Name");
        if (type == QLatin1String("GRCOMPCONTPERSON")) {
            if (!unquoted().isEmpty())
                return unquoted();
            // The parts are joined without a separator: company code C10 and surname Miller give
            // C10Miller.
            if (cacheField(cache, QStringLiteral("IDGRCompany")).toLongOr(0) != 0) {
                out = cacheField(cache, QStringLiteral("GRCompany.DXCode")).toText();
                return out + cacheField(cache, QStringLiteral("SurName")).toText();
            }
            out = cacheField(cache, QStringLiteral("SurName")).toText();
            return out + cacheField(cache, QStringLiteral("FirstName")).toText();
        }
        if (type == QLatin1String("DRSTOCKRESERVE")) {
            if (!unquoted().isEmpty())
                return unquoted();
            // Without an article the code is the serial number field alone.
            if (cacheField(cache, QStringLiteral("IDGRArticle")).toLongOr(0) != 0)
                out = cacheField(cache, QStringLiteral("GRArticle.DXCode")).toText();
            return out + named("SerialNo");
        }
        // An index with another beginning is not used; control then falls through to the general
        // case at the end.
        if (type == QLatin1String("GRREPORT") || type == QLatin1String("QELFORMS")) {
            const QString index = cacheField(cache, QStringLiteral("QELIndex")).toText().trimmed();
            if (index.startsWith(QLatin1String("QEL"), Qt::CaseInsensitive))
                return index;
        }
        return named("Code");
    } catch (...) {
        qel::reportIgnoredError();
        return out;
    }
}

// Looks for a relation that stands in the way and reports whether there is none. Errors are not
// caught here, unlike in most functions of this unit, so the caller has to expect exceptions.
bool CategoryGroupFree(const ObjectPtr& connection, const QString& prefix, int32_t record, int32_t category)
{
    Db db(connection);
    const QString t = prefix.trimmed();
    // For the prefix GRArticle this gives GRArticleCat, GRArticleCatRel and the relation's columns
    // IDGRArticle and IDGRArticleCat.
    const QString cat = t + QStringLiteral("Cat");
    const QString rel = t + QStringLiteral("CatRel");
    const QString recordColumn = QStringLiteral("ID") + t;
    const QString categoryColumn = QStringLiteral("ID") + cat;
    // Names derived from the caller's text are checked against the catalogue before they are put
    // into a statement.
    if (t.isEmpty() || !db.isTable(cat) || !db.isTable(rel) || !db.hasColumn(cat, QStringLiteral("Category"))
        || !db.hasColumn(rel, recordColumn) || !db.hasColumn(rel, categoryColumn))
        raise(err::InvalidProcedureCall);
    const QString relRecord = sqlName(QStringLiteral("REL"), recordColumn);
    const QString relCategory = sqlName(QStringLiteral("REL"), categoryColumn);
    // C is a category the record already has, CNew the one asked for. If record 5 has category 7
    // of group "Colour", asking for 8 of "Colour" finds that relation and gives false. The NOT
    // part leaves out the relation to the asked category itself, so asking for 7 again is no
    // conflict. Categories with an empty group do not exclude one another.
    const Rows r = db.query(QStringLiteral("SELECT REL.ID FROM ") + sqlName(cat) + QStringLiteral(" C, ") + sqlName(cat)
                                + QStringLiteral(" CNew, ") + sqlName(rel) + QStringLiteral(" REL WHERE ") + relRecord
                                + QStringLiteral(" = ") + sqlNumber(record) + QStringLiteral(" AND C.ID = ") + relCategory
                                + QStringLiteral(" AND CNew.ID = ") + sqlNumber(category)
                                + QStringLiteral(" AND CNew.Category = C.Category AND CNew.Category <> '' AND NOT (")
                                + relRecord + QStringLiteral(" = ") + sqlNumber(record) + QStringLiteral(" AND ") + relCategory
                                + QStringLiteral(" = ") + sqlNumber(category) + QLatin1Char(')'),
                            {QStringLiteral("ID")});
    return r.empty();
}

Variant MoveSortNo(const ObjectPtr& params)
{
    const ObjectPtr cache = objectOf(itemOf(params, QStringLiteral("OB")));
    const int direction = itemOf(params, QStringLiteral("Direction")).toLongOr(0);
    if (!cache || (direction != kMoveDown && direction != kMoveUp))
        return Variant();
    const bool down = direction == kMoveDown;
    // Moving down needs a current row before the end, moving up one after the beginning; otherwise
    // there is nothing to move.
    if (call(cache, down ? QStringLiteral("EOF") : QStringLiteral("BOF")).isTrue())
        return Variant();
    const Variant first = call(cache, QStringLiteral("Bookmark"));
    const Variant firstNo = cacheField(cache, QStringLiteral("SortNo"));
    call(cache, down ? QStringLiteral("MoveNext") : QStringLiteral("MovePrevious"));
    // The current row has no neighbour in this direction. The cache has already stepped off it, so
    // the bookmark puts it back before returning Empty.
    if (call(cache, QStringLiteral("EOF")).isTrue() || call(cache, QStringLiteral("BOF")).isTrue()) {
        cache->set(QStringLiteral("Bookmark"), first);
        return Variant();
    }
    const Variant second = call(cache, QStringLiteral("Bookmark"));
    const Variant secondNo = cacheField(cache, QStringLiteral("SortNo"));

    // Both rows are saved together or not at all.
    const ObjectPtr connection = cacheConnection(cache);
    // A cache without a connection has no transaction to open; its rows are swapped all the same.
    std::optional<Transaction> tx;
    if (connection)
        tx.emplace(Db(connection));
    // The cache still stands on the neighbour, so that row is written first. With 10 on the
    // current row and 20 on the neighbour, the neighbour gets 10 here and the first row gets 20
    // after the bookmark returns to it.
    setCacheField(cache, QStringLiteral("SortNo"), firstNo);
    call(cache, QStringLiteral("Update"));
    cache->set(QStringLiteral("Bookmark"), first);
    setCacheField(cache, QStringLiteral("SortNo"), secondNo);
    call(cache, QStringLiteral("Update"));
    if (tx)
        tx->commit();

    // Setting Order to its present value makes this cache sort again with the new numbers; the
    // bookmark is set after that, as sorting may change the position. Other cache types are
    // refreshed instead.
    if (call(cache, QStringLiteral("TypeName")).toText() == QLatin1String("QELObjCache")) {
        cache->call(QStringLiteral("SetProp"), {Variant(ds::cacheprop::KeepBookmark), second});
        cache->set(QStringLiteral("Order"), call(cache, QStringLiteral("Order")));
        cache->set(QStringLiteral("Bookmark"), second);
    } else {
        call(cache, QStringLiteral("Refresh"), {Variant(-1), Variant(0), Variant(-1)});
    }
    return Variant(true);
}

bool ExecuteDeleteInBatches(const ObjectPtr& connection, const QString& sql, int options)
{
    return runInTransaction(connection, sql, options);
}

// Takes the same path as a deletion. The statement runs whole, and neither the key field nor the
// batch size affects it, so a caller must not count on partial commits.
bool ExecuteUpdateInBatches(const ObjectPtr& connection, const QString& sql, int options, const QString& /*keyField*/,
                            int /*batchSize*/)
{
    return runInTransaction(connection, sql, options);
}

}  // namespace qel::QELServFunctions
