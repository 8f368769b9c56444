// The server functions of a record cache's object type (Execute): the
// functions the structure names for the type, and for a document those of
// the generic document, run on the records the parameters name ("ID" 1..n, or
// "Filter": a condition within the rows the user sees). Every read and write
// goes through the user's rights (TypeAccess), all of one call in one
// transaction level, so a refusal or failure leaves nothing half-made.
//
// Built: CloneDocument (a copy of a document with its rows) and the
// follow-up documents Create<Type> (an order's consignment note or invoice, a
// receipt's purchase invoice, an invoice's cash or bank voucher), each linked
// to its source document through GDocRel. The ID of the last document made is
// the answer and the parameters' "ReturnID". ChangeFiscalYear of the document
// series: the series of the closing year go on in the new one from number 1.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/document_numbers.h"

#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/core/session.h"

#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>

namespace qel::ds {

namespace {

const QString GenericDocument = QStringLiteral("GDocument");
const QString DocumentLinks = QStringLiteral("GDocRel");

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The follow-up documents: the function, the source types it is run on and
// the type it makes. A payment voucher is an outgoing one for a purchase.
struct FollowUp {
    QLatin1String function;
    const char* sources;   // the source types, separated by ","
    const char* target;
    bool payment;
    bool outgoing;
};

constexpr FollowUp kFollowUps[] = {
    {cachefunc::CreateConsignmD, "SDOrder,SDInvoice", "SDConsignmD", false, false},
    {cachefunc::CreateReceiptD, "PDOrder,PDInvoice", "PDReceiptD", false, false},
    {cachefunc::CreateSDInvoice, "SDOrder,SDConsignmD", "SDInvoice", false, false},
    {cachefunc::CreatePDInvoice, "PDOrder,PDReceiptD", "PDInvoice", false, false},
    {cachefunc::CreateCashInCome, "SDInvoice", "VDCash", true, false},
    {cachefunc::CreateBankInCome, "SDInvoice", "VDBank", true, false},
    {cachefunc::CreateCashOutGo, "PDInvoice", "VDCash", true, true},
    {cachefunc::CreateBankOutGo, "PDInvoice", "VDBank", true, true},
};

// Follow-up documents that the program knows but does not make yet.
constexpr QLatin1String kNotYetMade[] = {QLatin1String("CreateAPInvoice"), QLatin1String("CreateWDAccount"),
                                         QLatin1String("CreateWDHoldBack"), QLatin1String("CreateCDAmortizing")};

const FollowUp* followUpOf(const QString& function, const QString& sourceType)
{
    for (const FollowUp& f : kFollowUps)
        if (same(function, f.function))
            for (const QString& source : QString::fromLatin1(f.sources).split(QLatin1Char(',')))
                if (same(source, sourceType))
                    return &f;
    return nullptr;
}

// The shared columns a new document does not take from its source: its
// number, its states and who made it start afresh.
bool startsAfresh(const QString& column)
{
    static const char* const kFresh[] = {"ID",        "DocName",     "RefType",  "DocNo",   "DocState",
                                         "DealState", "BookState",   "IsCertified", "IDQELUser",
                                         "record_state", "SourceDocNo"};
    for (const char* name : kFresh)
        if (same(column, QLatin1String(name)))
            return true;
    return false;
}

// A column that a copy may write to the target: there, not the key, not the
// server's own.
bool copyable(const TypeAccess& target, const QString& name)
{
    const LiveColumn* c = target.column(name);
    return c && c->column.type != ColumnType::Id && !c->column.has(colflag::ReadOnly);
}

// The records of the call: the IDs of "ID" (its entries 1..n, or one value),
// else those of "Filter" among the rows the user sees; each must be a row of
// the type that the user sees.
std::vector<int32_t> recordsOf(const TypeAccess& source, const ParamsPtr& params)
{
    std::vector<int32_t> ids;
    if (!params)
        return ids;
    if (const ParamsPtr list = params->child(QStringLiteral("ID")); list && !list->items().empty()) {
        for (const ParamsPtr& item : list->items())
            if (const int32_t id = item->Value().toLongOr(0); id != 0)
                ids.push_back(id);
    } else if (const int32_t id = params->Item(QStringLiteral("ID")).toLongOr(0); id != 0) {
        ids.push_back(id);
    } else if (params->Exists(QStringLiteral("Filter"))) {
        Session& s = source.session();
        const QString filter = params->text(QStringLiteral("Filter")).trimmed();
        const WhereClause w = filter.isEmpty() ? source.visibleRows() : source.visibleRows(filter);
        const ResultSet rs = s.query(QStringLiteral("SELECT ") + source.keySql() + QStringLiteral(" FROM ") +
                                         s.q(source.table().name) + w.text() + QStringLiteral(" ORDER BY ") +
                                         source.keySql(),
                                     w.binds);
        for (const auto& row : rs.rows)
            ids.push_back(row.front().toInt());
        return ids;
    }
    for (int32_t id : ids)
        if (!source.visible(id))
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(source.type().name).arg(id));
    return ids;
}

// The column names of a live table, in its order.
QStringList columnsOf(const LiveTable& t)
{
    QStringList names;
    for (const LiveColumn& c : t.columns)
        names << c.column.name;
    return names;
}

// One row of the source as the user sees it: column name -> value.
struct SourceRow {
    QStringList columns;
    std::vector<Variant> values;
    Variant value(const QString& name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (same(columns[i], name))
                return values[std::size_t(i)];
        return Variant();
    }
};

SourceRow readHead(const TypeAccess& source, int32_t id)
{
    Session& s = source.session();
    SourceRow row;
    row.columns = columnsOf(source.table());
    QStringList quoted;
    for (const QString& name : row.columns)
        quoted << s.q(name);
    const auto stored = source.current(id, quoted);
    if (!stored)
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(source.type().name).arg(id));
    for (int i = 0; i < row.columns.size(); ++i)
        row.values.push_back(s.value((*stored)[std::size_t(i)], source.table().columns[std::size_t(i)].column.type));
    return row;
}

// The owned rows link of a document's own table (not those of the shared part).
const RowsLink* ownRows(const Session& s, const QString& tableName)
{
    const Table* t = s.schema->table(tableName);
    if (!t)
        return nullptr;
    for (const RowsLink& link : t->rows)
        if (link.owned)
            return &link;
    return nullptr;
}

std::vector<SourceRow> readRows(Session& s, const RowsLink& link, int32_t headId)
{
    const TypeAccess rows(s, link.table, right::Read);
    WhereClause w = rows.visibleRows();
    w.addOwn(s.q(link.column) + QStringLiteral(" = ?"), {QVariant(headId)});
    const QStringList names = columnsOf(rows.table());
    QStringList quoted;
    for (const QString& name : names)
        quoted << s.q(name);
    const bool sorted = rows.column(QStringLiteral("SortNo")) != nullptr;
    const ResultSet rs = s.query(QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                     s.q(rows.table().name) + w.text() + QStringLiteral(" ORDER BY ") +
                                     (sorted ? s.q(QStringLiteral("SortNo")) + QStringLiteral(", ") : QString()) +
                                     rows.keySql(),
                                 w.binds);
    std::vector<SourceRow> out;
    for (const auto& stored : rs.rows) {
        SourceRow row;
        row.columns = names;
        for (std::size_t i = 0; i < stored.size(); ++i)
            row.values.push_back(s.value(stored[i], rows.table().columns[i].column.type));
        out.push_back(std::move(row));
    }
    return out;
}

// Copies the source's rows to the new head: every column both tables have,
// the link column pointing at the new head.
void copyRows(Session& s, const QString& sourceTable, const QString& targetTable, int32_t sourceId, int32_t targetId)
{
    const RowsLink* from = ownRows(s, sourceTable);
    const RowsLink* to = ownRows(s, targetTable);
    if (!from || !to)
        return;
    const std::vector<SourceRow> rows = readRows(s, *from, sourceId);
    if (rows.empty())
        return;
    const TypeAccess writer(s, to->table, right::Add);
    for (const SourceRow& row : rows) {
        QStringList fields{to->column};
        std::vector<Variant> values{Variant::fromLong(targetId)};
        for (int i = 0; i < row.columns.size(); ++i) {
            const QString& name = row.columns[i];
            if (same(name, from->column) || same(name, to->column) || !copyable(writer, name))
                continue;
            fields << name;
            values.push_back(row.values[std::size_t(i)]);
        }
        writer.insert(fields, values);
    }
}

// The head of a new document: the fields and values it is inserted with.
struct NewHead {
    QStringList fields;
    std::vector<Variant> values;
    void set(const QString& name, const Variant& value)
    {
        for (int i = 0; i < fields.size(); ++i)
            if (same(fields[i], name)) {
                values[std::size_t(i)] = value;
                return;
            }
        fields << name;
        values.push_back(value);
    }
    Variant value(const QString& name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (same(fields[i], name))
                return values[std::size_t(i)];
        return Variant();
    }
};

// The totals of a head that follow its rows; a payment's come from what it pays.
bool isTotal(const QString& column)
{
    static const char* const kTotals[] = {"TotalAmount",          "TotalAmountBase",     "TotalAmountRef",
                                          "VatAmount",            "ApproxDifference",    "ApproxDifferenceBase",
                                          "ApproxDifferenceRef"};
    for (const char* name : kTotals)
        if (same(column, QLatin1String(name)))
            return true;
    return false;
}

// A new document of the target type with the source's head columns that it
// has (those that start afresh left out; a follow-up of another kind takes
// the document type of its own kind, a payment none of the source's totals),
// dated today, then `own` (the caller's values), numbered by its document
// type's series like a document saved in its window.
int32_t newDocument(Session& s, const SourceRow& head, const QString& targetType, bool sameKind, bool payment,
                    const NewHead& own = {})
{
    const TypeAccess writer(s, targetType, right::Add);
    NewHead h;
    for (int i = 0; i < head.columns.size(); ++i) {
        const QString& name = head.columns[i];
        if (startsAfresh(name) || same(name, QStringLiteral("DocDate")) || !copyable(writer, name))
            continue;
        if ((!sameKind && same(name, QStringLiteral("IDGRDocType"))) || (payment && isTotal(name)))
            continue;
        h.set(name, head.values[std::size_t(i)]);
    }
    const double today = dateFromDateTime(QDateTime(QDate::currentDate(), QTime()));
    if (copyable(writer, QStringLiteral("DocDate")))
        h.set(QStringLiteral("DocDate"), Variant::fromDate(today));
    for (int i = 0; i < own.fields.size(); ++i)
        h.set(own.fields[i], own.values[std::size_t(i)]);
    DocumentNumber number;
    if (copyable(writer, QStringLiteral("DocNo"))) {
        const DocumentNumbers numbers(s);
        const int32_t kind =
            numbers.documentType(targetType, h.value(QStringLiteral("IDGRDocType")), h.value(QStringLiteral("IsOutGo")).isTrue());
        number = numbers.next(targetType, kind, today);
        if (kind != 0 && copyable(writer, QStringLiteral("IDGRDocType")))
            h.set(QStringLiteral("IDGRDocType"), Variant::fromLong(kind));
        if (!number.number.isEmpty())
            h.set(QStringLiteral("DocNo"), Variant(number.number));
    }
    const int32_t id = writer.insert(h.fields, h.values);
    DocumentNumbers(s).take(number);
    return id;
}

// The exchange rate of a document's head (1 when it has none).
double rateOf(const SourceRow& head)
{
    const Variant rate = head.value(QStringLiteral("ExchangeRate"));
    return rate.isNumeric() && rate.toDouble() != 0 ? rate.toDouble() : 1.0;
}

// The totals a follow-up's head takes from the rows copied to it, as a
// document window sums its rows: the amounts with their VAT, the VAT only
// where the new document's rows carry it (a consignment note's do not).
// Without rows the source's totals stand.
NewHead totalsOfCopiedRows(Session& s, const SourceRow& head, const QString& sourceTable, const QString& targetTable,
                           int32_t sourceId)
{
    NewHead own;
    const RowsLink* from = ownRows(s, sourceTable);
    const RowsLink* to = ownRows(s, targetTable);
    const LiveTable* targetRows = to ? s.liveTable(to->table) : nullptr;
    if (!from || !targetRows)
        return own;
    const bool withVat = targetRows->find(QStringLiteral("VatAmount")) != nullptr;
    const std::vector<SourceRow> rows = readRows(s, *from, sourceId);
    if (rows.empty())
        return own;   // nothing to sum: the source's totals stand
    int64_t amount = 0, vat = 0;
    for (const SourceRow& row : rows) {
        amount += row.value(QStringLiteral("Amount")).toCurrency().raw;
        if (withVat)
            vat += row.value(QStringLiteral("VatAmount")).toCurrency().raw;
    }
    const double rate = rateOf(head);
    const int64_t total = amount + vat;
    own.set(QStringLiteral("TotalAmount"), Variant(Currency{total}));
    own.set(QStringLiteral("VatAmount"), Variant(Currency{vat}));
    own.set(QStringLiteral("TotalAmountBase"), Variant(Currency{static_cast<int64_t>(std::llround(double(total) * rate))}));
    return own;
}

// The link (GDocRel, under the generic document's rights) of a follow-up
// document to the document it was made from. The caller read the source as
// the user and made the new document with his add right; the link is the
// server's own part of that work, in the same transaction, so a user who
// may read the source and add the new type needs no right on the generic
// document. Both rights are asked again here, so this path writes no link
// the user could not have made himself. A database that holds the rights
// itself takes the row through the owner's view that checks the same.
void linkDocuments(Session& s, int32_t previous, const QString& previousType, int32_t next, const QString& nextType)
{
    if (!TypeAccess(s, previousType, right::Read).visible(previous))
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(previousType).arg(previous));
    const TypeAccess adding(s, nextType, right::Add);
    if (s.serverHoldsRights) {
        pg::linkDocuments(s, previous, previousType, next, nextType);
        return;
    }
    s.exec(QStringLiteral("INSERT INTO ") + s.q(DocumentLinks) + QStringLiteral(" (") + s.q(QStringLiteral("IDPrevDoc")) +
               QStringLiteral(", ") + s.q(QStringLiteral("IDNextDoc")) + QStringLiteral(", ") +
               s.q(QStringLiteral("PrevDocName")) + QStringLiteral(", ") + s.q(QStringLiteral("NextDocName")) +
               QStringLiteral(") VALUES (?, ?, ?, ?)"),
           {QVariant(previous), QVariant(next), QVariant(previousType), QVariant(nextType)});
}

// Deletes the payment rows of an invoice the user sees, and each voucher
// left without rows by that.
void removePayments(Session& s, int32_t invoiceId)
{
    const TypeAccess rows(s, QStringLiteral("VDVoucherRow"), right::Delete);
    WhereClause w = rows.visibleRows();
    w.addOwn(s.q(QStringLiteral("IDSourceDoc")) + QStringLiteral(" = ?"), {QVariant(invoiceId)});
    const ResultSet found = s.query(QStringLiteral("SELECT ") + rows.keySql() + QStringLiteral(", ") +
                                        s.q(QStringLiteral("IDVDVoucher")) + QStringLiteral(" FROM ") +
                                        s.q(rows.table().name) + w.text(),
                                    w.binds);
    std::vector<int32_t> vouchers;
    for (const auto& row : found.rows) {
        rows.remove(row[0].toInt());
        const int32_t voucher = row[1].toInt();
        if (std::find(vouchers.begin(), vouchers.end(), voucher) == vouchers.end())
            vouchers.push_back(voucher);
    }
    if (vouchers.empty())
        return;
    const TypeAccess heads(s, QStringLiteral("VDVoucher"), right::Delete);
    for (int32_t voucher : vouchers) {
        const ResultSet left = s.query(QStringLiteral("SELECT COUNT(*) FROM ") + s.q(rows.table().name) +
                                           QStringLiteral(" WHERE ") + s.q(QStringLiteral("IDVDVoucher")) +
                                           QStringLiteral(" = ?"),
                                       {QVariant(voucher)});
        if (!left.rows.empty() && left.rows.front().front().toInt() == 0)
            heads.remove(voucher);
    }
}

// The payment of an invoice: a voucher with one row for the invoice, of the
// amount given ("Amount"), else the invoice's total; the row holds it in the
// invoice's currency (DocAmount) and in the base currency (AmountBase, by the
// invoice's rate). With "Overwrite" the payment replaces the invoice's
// earlier payment rows (deleted under the user's delete right, vouchers
// left without rows with them).
int32_t newPayment(Session& s, const SourceRow& invoice, int32_t invoiceId, const FollowUp& f, const ParamsPtr& params)
{
    if (params && params->Item(QStringLiteral("Overwrite")).isTrue())
        removePayments(s, invoiceId);
    const Variant total = invoice.value(QStringLiteral("TotalAmount"));
    const Variant given = params ? params->Item(QStringLiteral("Amount")) : Variant();
    const Currency amount = (given.isEmpty() || given.isNull() ? total : given).toCurrency();
    const double rate = rateOf(invoice);
    const Variant base = Variant(Currency{static_cast<int64_t>(std::llround(double(amount.raw) * rate))});
    // The head says what was paid: the amount, in the base currency too, no VAT.
    NewHead own;
    own.set(QStringLiteral("IsOutGo"), Variant(f.outgoing));
    own.set(QStringLiteral("TotalAmount"), Variant(amount));
    own.set(QStringLiteral("TotalAmountBase"), base);
    const int32_t voucher = newDocument(s, invoice, QLatin1String(f.target), false, true, own);
    const TypeAccess rows(s, QStringLiteral("VDVoucherRow"), right::Add);
    rows.insert({QStringLiteral("IDVDVoucher"), QStringLiteral("IDSourceDoc"), QStringLiteral("IsOutGo"),
                 QStringLiteral("Amount"), QStringLiteral("AmountBase"), QStringLiteral("DocAmount"),
                 QStringLiteral("SortNo")},
                {Variant::fromLong(voucher), Variant::fromLong(invoiceId), Variant(f.outgoing), Variant(amount), base,
                 Variant(amount), Variant::fromLong(1)});
    return voucher;
}

// The function as the structure names it for the type (or, for a
// document, for the generic document); nullptr when it has none.
const FunctionInfo* declaredFunction(const Session& s, const QString& type, const QString& name)
{
    const auto find = [&](const QString& typeName) -> const FunctionInfo* {
        const ObjectType* t = s.findObjectType(typeName);
        if (!t)
            return nullptr;
        for (const FunctionInfo& f : t->functions)
            if (same(f.name, name))
                return &f;
        return nullptr;
    };
    if (const FunctionInfo* own = find(type))
        return own;
    const ObjectType* t = s.findObjectType(type);
    const Table* table = t ? s.schema->table(t->table) : nullptr;
    if (table && !table->idFrom.isEmpty())
        return find(table->idFrom);
    return nullptr;
}

// The document series of a new fiscal year: every series that ends within
// the closing year (from BeginDate, before EndDate, the new year's end) gets
// a series for the new year, from the day after its end to EndDate, with the
// same code, name, kind and prefix, numbered from 1. A series made before for
// that day is not made again. Answers how many were made.
int32_t changeFiscalYear(Session& s, const QString& type, const ParamsPtr& params)
{
    const Variant begin = params ? params->Item(QStringLiteral("BeginDate")) : Variant();
    const Variant end = params ? params->Item(QStringLiteral("EndDate")) : Variant();
    if (!begin.isDate() || !end.isDate() || std::floor(end.toDate()) < std::floor(begin.toDate()))
        fail(err::BadArgument, QStringLiteral("ChangeFiscalYear needs BeginDate and EndDate, the end not before the begin"));
    const double first = std::floor(begin.toDate());
    const double last = std::floor(end.toDate());
    const TypeAccess series(s, type, right::Add);
    const WhereClause w = series.visibleRows();
    const ResultSet rs = s.query(QStringLiteral("SELECT ") + series.keySql() + QStringLiteral(" FROM ") +
                                     s.q(series.table().name) + w.text() + QStringLiteral(" ORDER BY ") + series.keySql(),
                                 w.binds);
    std::vector<SourceRow> rows;
    for (const auto& row : rs.rows)
        rows.push_back(readHead(series, row.front().toInt()));
    const auto day = [](const Variant& v) { return v.isDate() && !v.isNull() ? std::floor(v.toDate()) : -1.0; };
    const auto madeBefore = [&](const SourceRow& r, double from) {
        for (const SourceRow& other : rows)
            if (day(other.value(QStringLiteral("BeginDate"))) == from
                && same(other.value(QStringLiteral("Code")).toText(), r.value(QStringLiteral("Code")).toText()))
                return true;
        return false;
    };
    int32_t made = 0;
    TxLevel tx(s);
    const QStringList fields{QStringLiteral("Code"),     QStringLiteral("Name"),    QStringLiteral("IDGRDocType"),
                             QStringLiteral("Prefix"),   QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                             QStringLiteral("NextNo")};
    for (const SourceRow& r : rows) {
        const double ends = day(r.value(QStringLiteral("EndDate")));
        if (ends < first || ends >= last || madeBefore(r, ends + 1))
            continue;
        series.insert(fields, {r.value(QStringLiteral("Code")), r.value(QStringLiteral("Name")),
                               r.value(QStringLiteral("IDGRDocType")), r.value(QStringLiteral("Prefix")),
                               Variant::fromDate(ends + 1), Variant::fromDate(last), Variant::fromLong(1)});
        ++made;
    }
    tx.commit();
    return made;
}

}  // namespace

QStringList QELObjCache::functionNames()
{
    QStringList names{cachefunc::CloneDocument, cachefunc::ChangeFiscalYear};
    for (const FollowUp& f : kFollowUps)
        names << f.function;
    return names;
}

Variant QELObjCache::Execute(const ParamsPtr& params, const QString& name)
{
    const std::shared_ptr<Session> session = this->session();
    if (!session)
        fail(err::NotConnected);
    Session& s = *session;
    const QString type = TypeName();
    const QString function = name.trimmed();
    // Refusals come before anything is read or written, in the user's words.
    const auto refuse = [&](int32_t number, FunctionRefusal why, const QString& what) {
        throw Error(number, errorSource(), functionRefusalText(s.language, why, function, what));
    };
    for (const QLatin1String& later : kNotYetMade)
        if (same(function, later))
            refuse(err::UnknownOperation, FunctionRefusal::NotAvailable, type);
    if (!declaredFunction(s, type, function))
        refuse(err::UnknownOperation, FunctionRefusal::NotOfType, type);
    if (same(function, cachefunc::ChangeFiscalYear))
        return Variant::fromLong(changeFiscalYear(s, type, params));
    const bool clone = same(function, cachefunc::CloneDocument);
    const FollowUp* followUp = clone ? nullptr : followUpOf(function, type);
    if (!clone && !followUp)
        refuse(err::UnknownOperation, FunctionRefusal::NotAvailable, type);
    if (followUp && !s.findObjectType(QLatin1String(followUp->target)))
        refuse(err::UnknownObjectType, FunctionRefusal::TypeMissing, QLatin1String(followUp->target));

    const TypeAccess source(s, type, right::Read);
    const std::vector<int32_t> ids = recordsOf(source, params);
    int32_t made = 0;
    TxLevel tx(s);
    for (int32_t id : ids) {
        const SourceRow head = readHead(source, id);
        if (clone) {
            // A copy of the same kind as the row (the generic document's row
            // names its own table).
            QString kind = head.value(QStringLiteral("DocName")).toText();
            if (kind.isEmpty() || !s.findObjectType(kind))
                kind = head.value(QStringLiteral("RefType")).toText();
            if (kind.isEmpty() || !s.findObjectType(kind) || same(kind, GenericDocument))
                kind = type;
            const SourceRow whole = same(kind, type) ? head : readHead(TypeAccess(s, kind, right::Read), id);
            made = newDocument(s, whole, kind, true, false);
            copyRows(s, s.objectType(kind).table, s.objectType(kind).table, id, made);
            continue;
        }
        const QString target = QLatin1String(followUp->target);
        made = followUp->payment
                   ? newPayment(s, head, id, *followUp, params)
                   : newDocument(s, head, target, false, false,
                                 totalsOfCopiedRows(s, head, source.table().name, s.objectType(target).table, id));
        if (!followUp->payment)
            copyRows(s, source.table().name, s.objectType(target).table, id, made);
        linkDocuments(s, id, type, made, target);
    }
    tx.commit();
    if (params)
        params->setItem(QStringLiteral("ReturnID"), Variant::fromLong(made));
    return Variant::fromLong(made);
}

}  // namespace qel::ds
