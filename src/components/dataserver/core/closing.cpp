/*
 * Decides what a write of a table is checked against for closed periods, and words the refusal. A
 * fixed list maps document tables to areas; checkOf() combines it with the columns of the table
 * and the owned links of the schema, giving a check of the row's own dates, a check through its
 * head, or none. No closing date is looked up here, so the results depend on the arguments alone.
 */
#include "components/dataserver/core/closing.h"

namespace qel::ds::closing {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

bool same(const QString& a, const QString& b)
{
    return a.compare(b, CI) == 0;
}

// The table of a link of one document to the next: no part of either.
const QString kDocumentLinks = QStringLiteral("GDocRel");

}  // namespace

const std::vector<Area>& areas()
{
    static const std::vector<Area> list = {
        {QStringLiteral("Store"),
         {QStringLiteral("DDCostInvD"), QStringLiteral("DDMovement"), QStringLiteral("PDReceiptD"),
          QStringLiteral("SDConsignmD")}},
        {QStringLiteral("Bank"), {QStringLiteral("VDVoucher")}},
        {QStringLiteral("Purchase"), {QStringLiteral("PDOrder"), QStringLiteral("PDInvoice")}},
        {QStringLiteral("Sales"), {QStringLiteral("SDInvoice"), QStringLiteral("SDOrder")}},
        {QStringLiteral("CapitalAssets"), {QStringLiteral("CADocument")}},
        {QStringLiteral("BookingOrder"), {QStringLiteral("BDBookingO")}},
        {QStringLiteral("Wages"), {QStringLiteral("WDocument")}},
    };
    return list;
}

QString areaOfTable(const QString& table)
{
    for (const Area& a : areas())
        for (const QString& t : a.tables)
            if (same(t, table))
                return a.name;
    return QString();
}

Check checkOf(const Table& table, const Schema& schema)
{
    Check c;
    // A check of the row's own dates needs both columns. A table that lacks one falls through to
    // the search for heads below and may still come out as Rows.
    const bool dated = table.column(QStringLiteral("DocDate")) && table.column(QStringLiteral("DealDate"));
    if (same(table.name, bookingTable()) && dated) {
        c.kind = Check::Kind::Own;
        c.area = bookingArea();
        return c;
    }
    if (same(table.name, documentTable()) && dated && table.column(QStringLiteral("RefType"))) {
        c.kind = Check::Kind::Own;
        return c;
    }
    if (const QString area = areaOfTable(table.name); !area.isEmpty() && dated) {
        c.kind = Check::Kind::Own;
        c.area = area;
        return c;
    }
    // Leaves before the heads are searched, since an owned link from a document would otherwise
    // turn this table into Rows.
    if (same(table.name, kDocumentLinks))
        return c;
    // Rows owned by a document (or a booking): the heads' areas.
    for (const Table& head : schema.tables()) {
        QStringList headAreas;
        QString headTable;
        if (same(head.name, bookingTable())) {
            headTable = bookingTable();
            headAreas << bookingArea();
        } else if (same(head.name, documentTable())) {
            headTable = documentTable();
            for (const Area& a : areas())
                headAreas << a.name;
        } else if (const QString area = areaOfTable(head.name); !area.isEmpty()) {
            // The head is the shared table even when the link comes from an area's own table:
            // PDOrder gives GDocument with the area Purchase, so heads of several kinds fit one
            // check.
            headTable = documentTable();
            headAreas << area;
        } else if (same(head.idFrom, documentTable())) {
            // A document of no area: its rows are not closed by it.
            continue;
        } else {
            continue;
        }
        for (const RowsLink& r : head.rows) {
            if (!r.owned || !same(r.table, table.name) || !table.column(r.column))
                continue;
            // One column holds the head of every kind (the stock rows).
            if (c.kind == Check::Kind::Rows && (!same(c.headColumn, r.column) || !same(c.headTable, headTable)))
                continue;
            // The first fitting link fixes head table and column; later links get here only when
            // they agree with both, and then just add areas. Links from PDOrder and PDInvoice over
            // one column leave Purchase in the list once.
            c.kind = Check::Kind::Rows;
            c.headTable = headTable;
            c.headColumn = r.column;
            for (const QString& a : headAreas)
                if (!c.headAreas.contains(a))
                    c.headAreas << a;
        }
    }
    return c;
}

QString refusalText(int language, const QDate& closedBefore)
{
    static const char* const texts[] = {
        "The period is closed up to %1: a document dated before that day cannot be added, changed or deleted.",
        "Periood on suletud kuni %1: enne seda päeva dateeritud dokumenti ei saa lisada, muuta ega kustutada.",
        "Период закрыт до %1: документ, датированный ранее этого дня, нельзя добавить, изменить или удалить.",
        "Periods ir slēgts līdz %1: dokumentu, kas datēts pirms šīs dienas, nevar pievienot, mainīt vai dzēst.",
        "Laikotarpis uždarytas iki %1: dokumento, datuoto anksčiau nei ši diena, negalima pridėti, keisti ar ištrinti.",
        "Kausi on suljettu %1 asti: ennen tätä päivää päivättyä asiakirjaa ei voi lisätä, muuttaa eikä poistaa.",
    };
    // Language 3 is index 0 and 8 is index 5, so 5 picks the Russian text; 0 or 9 falls back to
    // English.
    const int at = language >= 3 && language <= 8 ? language - 3 : 0;
    return QString::fromUtf8(texts[at]).arg(closedBefore.toString(QStringLiteral("dd.MM.yyyy")));
}

}  // namespace qel::ds::closing
