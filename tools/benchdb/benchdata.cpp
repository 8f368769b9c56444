/*
 * Makes the rows of a bench database from one seeded number stream, a table at a time.
 * BenchSlices::next keeps a Walk for the current table; the walk runs through the phases from the
 * start, and its step functions draw the numbers for all tables but add cells only for the one
 * asked for. The tables fit together because the walks make the same draws in the same order, so a
 * draw must not depend on which table is wanted. Articles come first, as the documents take their
 * costs and units from them. benchTables runs the same slices and joins them into whole tables.
 */
#include "benchdb/benchdata.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <limits>
#include <random>

namespace qel::benchdb {

// The walk's own types (named: the walk is a member of BenchSlices).
namespace walk {

// Uniform whole numbers from the generator's raw output (the same on every
// platform, unlike std::uniform_int_distribution).
class Numbers {
public:
    explicit Numbers(uint64_t seed) : m_engine(seed) {}
    // 0 .. n-1
    int below(int n) { return int(m_engine() % uint64_t(n)); }
    // Both ends are included: between(1, 9) takes below(9), which is 0 to 8, and adds 1. An empty
    // range would make below divide by zero.
    int between(int low, int high) { return low + below(high - low + 1); }

private:
    // The standard fixes this engine's output for a given seed, which is what makes the rows
    // repeatable.
    std::mt19937_64 m_engine;
};

// The stretches of the seed's numbers, in the order they are drawn: every
// article, every company, the invoices with their rows and payments, the
// stock movements.
enum class Phase { Articles, Companies, Invoices, Movements, Done };

}  // namespace walk

using walk::Numbers;
using walk::Phase;

namespace {

// The demo's registers the generated rows refer to.
const char* const kUnits[] = {"pcs", "box", "l", "m", "kg"};
// The length of such a list is the divisor of its draw, so adding an entry changes the values
// picked from it; the number of draws stays the same.
const char* const kCategories[] = {"TOOLS", "PAINT", "FAST", "ELEC", "HARDW"};
const char* const kTerms[] = {"NET0", "NET14", "NET30"};
const char* const kStores[] = {"MAIN", "SHOP"};
constexpr double kVatRate = 0.22;

// Two decimals and a point whatever the locale: 12.5 becomes "12.50".
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// Rounds to whole cents through an integer, so that sums are made of the same amounts as the text
// from money shows: 13.091 becomes 1309 cents, then 13.09.
double cents(double value)
{
    return double(qRound64(value * 100)) / 100;
}

// Splits each column text at '>': "IDGRUnit>Code" gives the column IDGRUnit with the link key
// Code, while "Name" has no '>' and keeps an empty link key.
TableData table(const QString& name, const QStringList& key, const QStringList& columns)
{
    TableData d;
    d.file = QStringLiteral("bench:") + name;
    d.table = name;
    d.key = key;
    for (const QString& c : columns) {
        TableColumn column;
        const qsizetype link = c.indexOf(QLatin1Char('>'));
        column.name = link < 0 ? c : c.left(link);
        if (link >= 0)
            column.linkKey = c.mid(link + 1);
        d.columns.push_back(column);
    }
    return d;
}

// Cells are matched to columns by position alone, so each caller must list them in the order
// header gives for that table. BenchWriter::write checks their number, not their order.
void add(TableData& d, const QStringList& cells)
{
    TableRow row;
    row.cells = cells;
    d.rows.push_back(std::move(row));
}

// The key follows from the index alone, so document rows can name an article or company without a
// list of keys: code('A', 42) is "A0000042". A number of more than seven digits is not cut.
QString code(char prefix, int number)
{
    return QLatin1Char(prefix) + QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0'));
}

// Same scheme with eight digits: docNo("BS-", 17) is "BS-00000017". The prefixes keep the numbers
// of invoices, payments and movements apart.
QString docNo(const char* prefix, int number)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

// The tables in the order they are given and written: registers first, then
// the documents, each before its rows.
enum Table { Articles, Companies, Invoices, InvoiceRows, Movements, MovementRows, Payments, PaidRows, TableCount };

// A table without rows: its name, key and columns.
TableData header(int which)
{
    // The column order here and the cell order in the add calls of Walk belong together; change
    // both at once.
    switch (Table(which)) {
    case Articles:
        return table(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                     {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("ArticleType"),
                      QStringLiteral("IDGRUnit>Code"), QStringLiteral("IDGRArticleCat>Code"),
                      QStringLiteral("IDGRTax>Code"), QStringLiteral("Cost")});
    case Companies:
        return table(QStringLiteral("GRCompany"), {QStringLiteral("Code")},
                     {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("RegNo"),
                      QStringLiteral("CreditLimit"), QStringLiteral("IDGRCurrency>Code"),
                      QStringLiteral("IDGRTermPayment>Code"), QStringLiteral("IDGRPriceList>Code")});
    case Invoices:
        return table(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")},
                     {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code"),
                      QStringLiteral("IDPartner>Code"), QStringLiteral("IDGRCurrency>Code"),
                      QStringLiteral("ExchangeRate"), QStringLiteral("IDGRTermPayment>Code"),
                      QStringLiteral("IDGRPriceList>Code"), QStringLiteral("DueDate"), QStringLiteral("IDDRStore>Code"),
                      QStringLiteral("VatAmount"), QStringLiteral("TotalAmount"), QStringLiteral("TotalAmountBase")});
    case InvoiceRows:
        return table(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo")},
                     {QStringLiteral("IDSDInvoice>DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDGRArticle>Code"),
                      QStringLiteral("IDGRUnit>Code"), QStringLiteral("IDGRTax>Code"), QStringLiteral("Quantity"),
                      QStringLiteral("BaseQuantity"), QStringLiteral("Price"), QStringLiteral("Discount"),
                      QStringLiteral("Amount"), QStringLiteral("VatAmount"), QStringLiteral("AmountBase")});
    case Movements:
        return table(QStringLiteral("DDMovement"), {QStringLiteral("DocNo")},
                     {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code"),
                      QStringLiteral("IDGRCurrency>Code"), QStringLiteral("ExchangeRate"),
                      QStringLiteral("TotalAmount"), QStringLiteral("TotalAmountBase")});
    case MovementRows:
        // Both IDGDocument and IDDoc link to the movement itself, so movement() gives its number
        // twice in each row.
        return table(QStringLiteral("DDStoreDRow"), {QStringLiteral("IDGDocument"), QStringLiteral("SortNo")},
                     {QStringLiteral("IDGDocument>DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDDoc>DocNo"),
                      QStringLiteral("DocName"), QStringLiteral("DocDate"), QStringLiteral("IDGRArticle>Code"),
                      QStringLiteral("IDGRUnit>Code"), QStringLiteral("ArticleType"),
                      QStringLiteral("IDSenderStore>Code"), QStringLiteral("IDReceiverStore>Code"),
                      QStringLiteral("Quantity"), QStringLiteral("BaseQuantity"), QStringLiteral("Cost"),
                      QStringLiteral("Amount"), QStringLiteral("AmountBase")});
    case Payments:
        return table(QStringLiteral("VDBank"), {QStringLiteral("DocNo")},
                     {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code"),
                      QStringLiteral("IDPartner>Code"), QStringLiteral("IDGRCurrency>Code"),
                      QStringLiteral("ExchangeRate"), QStringLiteral("IDGRBankAccount>Code"), QStringLiteral("IsOutGo"),
                      QStringLiteral("TotalAmount"), QStringLiteral("TotalAmountBase")});
    // The last table is built after the switch, so that each path returns a table. TableCount is
    // no table; next stops before it gets here.
    case PaidRows:
    case TableCount:
        break;
    }
    return table(QStringLiteral("VDVoucherRow"), {QStringLiteral("IDVDVoucher"), QStringLiteral("SortNo")},
                 {QStringLiteral("IDVDVoucher>DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDSourceDoc>DocNo"),
                  QStringLiteral("IsOutGo"), QStringLiteral("DocAmount"), QStringLiteral("Amount"),
                  QStringLiteral("AmountBase")});
}

// Tells in which stretch a table's rows arise, and so where its walk may stop. Rows, payments and
// paid rows are drawn together with their invoice and share its phase.
Phase phaseOf(int which)
{
    switch (Table(which)) {
    case Articles: return Phase::Articles;
    case Companies: return Phase::Companies;
    case Movements:
    case MovementRows: return Phase::Movements;
    default: return Phase::Invoices;
    }
}

}  // namespace

// One walk through the seed's numbers from the start, one article, company,
// invoice or movement a step, giving the rows of one table only: the other
// tables' numbers are drawn and left. What it keeps besides the rows it
// gives is a cost and a unit per article.
class BenchSlices::Walk {
public:
    // With lastDay 2024-12-31 and 10 years, the first day is 2015-01-01 and m_days is 3653, both
    // ends counted. Members are initialized in the order they are declared, so m_first must stay
    // declared before m_days, which reads it. Without articles there are no movements, since their
    // rows could not draw one.
    Walk(const BenchSize& size, int which)
        : m_size(size), m_random(size.seed), m_which(which), m_last(phaseOf(which)),
          m_first(size.lastDay.addYears(-size.years).addDays(1)), m_days(m_first.daysTo(size.lastDay) + 1),
          m_movementCount(size.articles > 0 ? size.documentRows / 20 : 0)
    {
        // Sized once for all articles and filled by index during the first phase, which each walk
        // passes before it reaches a document.
        m_cost.resize(std::size_t(size.articles));
        m_unit.resize(std::size_t(size.articles));
    }

    // Adds the next step's rows of the table to out; false once the table's
    // stretch is over.
    bool step(TableData& out)
    {
        // A finished phase passes on to the next within the same call. True means that one step
        // was drawn, not that out gained a row: a walk for Movements returns true for each article
        // without adding anything.
        for (;;) {
            switch (m_phase) {
            case Phase::Articles:
                if (m_next < m_size.articles) {
                    article(out);
                    return true;
                }
                m_n.articles = m_size.articles;
                break;
            case Phase::Companies:
                if (m_next < m_size.companies) {
                    company(out);
                    return true;
                }
                m_n.companies = m_size.companies;
                break;
            case Phase::Invoices:
                // Counted in rows, not invoices. Articles and companies must both exist, as
                // invoice() draws one of each and below(0) would divide by zero.
                if (m_written < m_size.documentRows && m_size.articles > 0 && m_size.companies > 0) {
                    invoice(out);
                    return true;
                }
                m_n.invoiceRows = m_written;
                break;
            case Phase::Movements:
                if (m_next < m_movementCount) {
                    movement(out);
                    return true;
                }
                m_n.movements = m_movementCount;
                break;
            case Phase::Done:
                return false;
            }
            // The walk ends after the phase of its own table: for InvoiceRows it goes Articles,
            // Companies, Invoices, Done and draws no movement. Adding 1 relies on the order of the
            // Phase values.
            m_phase = m_phase == m_last ? Phase::Done : Phase(int(m_phase) + 1);
            m_next = 0;
        }
    }

    // The counts of the stretches walked to their end; 0 for the others.
    const BenchCounts& counts() const { return m_n; }

private:
    bool wants(int table) const { return m_which == table; }

    // The three draws come before the test of the table, so the stream stands at the same place
    // afterwards in each walk. Cost and unit are kept even when no row is given, because later
    // phases need them.
    void article(TableData& out)
    {
        const int i = m_next++;
        const std::size_t at = std::size_t(i);
        // Drawn in whole cents, for a cost from 1.00 to 500.00.
        m_cost[at] = m_random.between(100, 50000) / 100.0;
        m_unit[at] = m_random.below(int(std::size(kUnits)));
        const int category = m_random.below(int(std::size(kCategories)));
        if (wants(Articles))
            add(out, {code('A', i), QStringLiteral("Bench article %1").arg(i), QStringLiteral("A"),
                      QLatin1String(kUnits[m_unit[at]]), QLatin1String(kCategories[category]), QStringLiteral("STD"),
                      money(m_cost[at])});
    }

    void company(TableData& out)
    {
        const int i = m_next++;
        // Always eight digits, 10000000 to 99999999. Nothing keeps two companies from drawing the
        // same number.
        const int regNo = 10000000 + m_random.below(90000000);
        const double credit = m_random.between(0, 50) * 1000.0;
        const int term = m_random.below(int(std::size(kTerms)));
        if (wants(Companies))
            add(out, {code('C', i), QStringLiteral("Bench company %1").arg(i), QString::number(regNo), money(credit),
                      QStringLiteral("EUR"), QLatin1String(kTerms[term]), QStringLiteral("RETAIL")});
    }

    // The invoices' rows in order of date: the days of the years spread
    // evenly over the rows, so every year holds its share. About two
    // invoices in three are paid, some days later.
    void invoice(TableData& out)
    {
        // The last invoice is cut to the rows that are left, so the total meets documentRows
        // exactly: with 99,997 of 100,000 written, a draw of 7 becomes 3.
        const int lines = std::min(m_random.between(1, 9), m_size.documentRows - m_written);
        // The running count serves as the next invoice's number, so it is raised only at the end
        // of this method, in walks for other tables too.
        const QString number = docNo("BS-", m_n.invoices);
        // With 50,000 of 100,000 rows written and 3653 days, the offset is 1826 days, 2020-01-01
        // when the first day is 2015-01-01. The product needs 64 bits: a million rows times 3653
        // is beyond an int. As m_written is below documentRows, the date never passes lastDay.
        const QDate date = m_first.addDays(qint64(m_written) * m_days / m_size.documentRows);
        const QString partner = code('C', m_random.below(m_size.companies));
        const int term = m_random.below(int(std::size(kTerms)));
        double net = 0;
        double vat = 0;
        for (int line = 1; line <= lines; ++line) {
            const int article = m_random.below(m_size.articles);
            const std::size_t at = std::size_t(article);
            const int quantity = m_random.between(1, 20);
            // Each step is rounded before the next uses it, so the written figures agree: a cost
            // of 10.07 gives the price 13.09, three pieces give 39.27 and the tax on them is 8.64.
            const double price = cents(m_cost[at] * 1.3);
            const double amount = cents(quantity * price);
            const double lineVat = cents(amount * kVatRate);
            net += amount;
            vat += lineVat;
            if (wants(InvoiceRows))
                add(out, {number, QString::number(line), code('A', article), QLatin1String(kUnits[m_unit[at]]),
                          QStringLiteral("STD"), QString::number(quantity), QString::number(quantity), money(price),
                          QStringLiteral("0"), money(amount), money(lineVat), money(amount)});
        }
        // The parts are whole cents already; rounding again removes the small binary error that
        // adding doubles leaves.
        const double total = cents(net + vat);
        const int store = m_random.below(int(std::size(kStores)));
        if (wants(Invoices))
            add(out, {number, date.toString(Qt::ISODate), QStringLiteral("SINV"), partner, QStringLiteral("EUR"),
                      QStringLiteral("1"), QLatin1String(kTerms[term]), QStringLiteral("RETAIL"),
                      date.addDays(term * 14).toString(Qt::ISODate), QLatin1String(kStores[store]), money(vat),
                      money(total), money(total)});
        // Only a draw of 0 out of 0, 1 and 2 leaves the invoice unpaid. An unpaid invoice skips
        // the draw of the payment date, which is harmless to the other walks because they all take
        // the same branch.
        if (m_random.below(3) != 0) {
            const QString payment = docNo("BB-", m_n.payments++);
            // Up to 30 days after the invoice, so a payment may be dated after lastDay.
            const QDate paid = date.addDays(m_random.between(0, 30));
            if (wants(Payments))
                add(out, {payment, paid.toString(Qt::ISODate), QStringLiteral("BIN"), partner, QStringLiteral("EUR"),
                          QStringLiteral("1"), QStringLiteral("BANK-EUR"), QStringLiteral("0"), money(total),
                          money(total)});
            // A payment has a single row that settles its invoice in full, hence the fixed SortNo
            // 1 and the same total three times.
            if (wants(PaidRows))
                add(out, {payment, QStringLiteral("1"), number, QStringLiteral("0"), money(total), money(total),
                          money(total)});
        }
        // Raised only now, because the date and the limit on lines above use the count before this
        // invoice.
        m_written += lines;
        ++m_n.invoices;
    }

    // Stock moved from the warehouse to the shop: one movement of 1 to 5
    // rows for every twenty invoice rows.
    void movement(TableData& out)
    {
        const int m = m_next++;
        const QString number = docNo("BM-", m);
        // Spread over the days as the invoices are, but by movement number. The divisor is not
        // zero, since step calls this only while m is below it.
        const QString date = m_first.addDays(qint64(m) * m_days / m_movementCount).toString(Qt::ISODate);
        const int lines = m_random.between(1, 5);
        double total = 0;
        for (int line = 1; line <= lines; ++line) {
            const int article = m_random.below(m_size.articles);
            const std::size_t at = std::size_t(article);
            const int quantity = m_random.between(1, 50);
            // Valued at the article's cost, without the markup that the invoices add.
            const double amount = cents(quantity * m_cost[at]);
            total += amount;
            if (wants(MovementRows))
                add(out, {number, QString::number(line), number, QStringLiteral("DDMovement"), date,
                          code('A', article), QLatin1String(kUnits[m_unit[at]]), QStringLiteral("A"),
                          QStringLiteral("MAIN"), QStringLiteral("SHOP"), QString::number(quantity),
                          QString::number(quantity), money(m_cost[at]), money(amount), money(amount)});
        }
        if (wants(Movements))
            add(out, {number, date, QStringLiteral("SMOV"), QStringLiteral("EUR"), QStringLiteral("1"), money(total),
                      money(total)});
        m_n.movementRows += lines;
    }

    const BenchSize m_size;
    Numbers m_random;
    const int m_which;
    const Phase m_last;
    const QDate m_first;
    const qint64 m_days;
    const int m_movementCount;
    Phase m_phase = Phase::Articles;
    int m_next = 0;      // the next article, company or movement
    int m_written = 0;   // invoice rows so far
    // Besides being reported, the invoice and payment counts number the documents while the walk
    // runs.
    BenchCounts m_n;
    std::vector<double> m_cost;
    std::vector<int> m_unit;
};

// Starts from the default sizes and takes over only the seed, so other values set in size before
// the call are lost. An unknown name leaves size untouched.
bool BenchSize::named(const QString& name, BenchSize* size)
{
    BenchSize s;
    if (name == QLatin1String("100k"))
        s.documentRows = 100000;
    else if (name == QLatin1String("1m"))
        s.documentRows = 1000000;
    else
        return false;
    s.seed = size->seed;
    *size = s;
    return true;
}

// At least one row a slice: with 0 the loop in next would never take a step, and the same table
// would come back empty without end.
BenchSlices::BenchSlices(const BenchSize& size, int sliceRows) : m_size(size), m_sliceRows(std::max(sliceRows, 1)) {}

// Defined here, where Walk is complete, as the unique_ptr needs that to delete it.
BenchSlices::~BenchSlices() = default;

bool BenchSlices::next(TableData* slice)
{
    if (m_table >= TableCount)
        return false;
    // The walk lives on between calls, so the next slice continues where the last one stopped; a
    // new table starts a new walk from the seed.
    if (!m_walk)
        m_walk = std::make_unique<Walk>(m_size, m_table);
    *slice = header(m_table);
    // The size is checked between steps only, which keeps a document's rows together. A table that
    // exactly fills its slices ends with an empty one: 100,000 articles in slices of 50,000 give
    // two full slices, and the third call finds the end.
    while (int(slice->rows.size()) < m_sliceRows) {
        if (!m_walk->step(*slice)) {
            // Each walk ends with its table's stretch whole: its counts are final.
            const BenchCounts& n = m_walk->counts();
            // The two lists must name the counts in the same order, as they are paired by index.
            int* const mine[] = {&m_counts.articles,  &m_counts.companies,    &m_counts.invoices, &m_counts.invoiceRows,
                                 &m_counts.movements, &m_counts.movementRows, &m_counts.payments};
            const int theirs[] = {n.articles, n.companies, n.invoices, n.invoiceRows, n.movements, n.movementRows,
                                  n.payments};
            // A walk that stops early has 0 for the later stretches, and walks that get further
            // agree on the counts, so the larger value is the right one.
            for (std::size_t i = 0; i < std::size(theirs); ++i)
                *mine[i] = std::max(*mine[i], theirs[i]);
            // Only after the counts are copied, because n refers into the walk.
            m_walk.reset();
            ++m_table;
            break;
        }
    }
    return true;
}

std::vector<TableData> benchTables(const BenchSize& size, BenchCounts* counts)
{
    // No table reaches this limit, so a slice ends only where its table does.
    BenchSlices slices(size, std::numeric_limits<int>::max());
    std::vector<TableData> tables;
    TableData slice;
    while (slices.next(&slice)) {
        if (!tables.empty() && tables.back().table == slice.table) {
            for (TableRow& row : slice.rows)
                tables.back().rows.push_back(std::move(row));
        } else {
            // The moved-from slice can be used again, since next assigns it a new header before
            // adding rows.
            tables.push_back(std::move(slice));
        }
    }
    // Read after the loop, when the last walk has handed over its counts.
    if (counts)
        *counts = slices.counts();
    return tables;
}

}  // namespace qel::benchdb
