#include "benchdb/benchdata.h"

#include <QtCore/QStringList>

#include <random>

namespace qel::benchdb {

namespace {

// The demo's registers the generated rows refer to.
const char* const kUnits[] = {"pcs", "box", "l", "m", "kg"};
const char* const kCategories[] = {"TOOLS", "PAINT", "FAST", "ELEC", "HARDW"};
const char* const kTerms[] = {"NET0", "NET14", "NET30"};
const char* const kStores[] = {"MAIN", "SHOP"};
constexpr double kVatRate = 0.22;

// Uniform whole numbers from the generator's raw output (the same on every
// platform, unlike std::uniform_int_distribution).
class Numbers {
public:
    explicit Numbers(uint64_t seed) : m_engine(seed) {}
    // 0 .. n-1
    int below(int n) { return int(m_engine() % uint64_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }

private:
    std::mt19937_64 m_engine;
};

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

double cents(double value)
{
    return double(qRound64(value * 100)) / 100;
}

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

void add(TableData& d, const QStringList& cells)
{
    TableRow row;
    row.cells = cells;
    d.rows.push_back(std::move(row));
}

QString code(char prefix, int number)
{
    return QLatin1Char(prefix) + QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0'));
}

QString docNo(const char* prefix, int number)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
}

}  // namespace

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

std::vector<TableData> benchTables(const BenchSize& size, BenchCounts* counts)
{
    Numbers random(size.seed);
    BenchCounts n;

    TableData articles = table(QStringLiteral("GRArticle"), {QStringLiteral("Code")},
                               {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("ArticleType"),
                                QStringLiteral("IDGRUnit>Code"), QStringLiteral("IDGRArticleCat>Code"),
                                QStringLiteral("IDGRTax>Code"), QStringLiteral("Cost")});
    std::vector<double> cost(std::size_t(size.articles));
    std::vector<int> unit(std::size_t(size.articles));
    for (int i = 0; i < size.articles; ++i) {
        cost[std::size_t(i)] = random.between(100, 50000) / 100.0;
        unit[std::size_t(i)] = random.below(int(std::size(kUnits)));
        add(articles, {code('A', i), QStringLiteral("Bench article %1").arg(i), QStringLiteral("A"),
                       QLatin1String(kUnits[unit[std::size_t(i)]]),
                       QLatin1String(kCategories[random.below(int(std::size(kCategories)))]), QStringLiteral("STD"),
                       money(cost[std::size_t(i)])});
    }
    n.articles = size.articles;

    TableData companies = table(QStringLiteral("GRCompany"), {QStringLiteral("Code")},
                                {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("RegNo"),
                                 QStringLiteral("CreditLimit"), QStringLiteral("IDGRCurrency>Code"),
                                 QStringLiteral("IDGRTermPayment>Code"), QStringLiteral("IDGRPriceList>Code")});
    for (int i = 0; i < size.companies; ++i)
        add(companies, {code('C', i), QStringLiteral("Bench company %1").arg(i),
                        QString::number(10000000 + random.below(90000000)), money(random.between(0, 50) * 1000.0),
                        QStringLiteral("EUR"), QLatin1String(kTerms[random.below(int(std::size(kTerms)))]),
                        QStringLiteral("RETAIL")});
    n.companies = size.companies;

    TableData invoices = table(
        QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")},
        {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code"),
         QStringLiteral("IDPartner>Code"), QStringLiteral("IDGRCurrency>Code"), QStringLiteral("ExchangeRate"),
         QStringLiteral("IDGRTermPayment>Code"), QStringLiteral("IDGRPriceList>Code"), QStringLiteral("DueDate"),
         QStringLiteral("IDDRStore>Code"), QStringLiteral("VatAmount"), QStringLiteral("TotalAmount"),
         QStringLiteral("TotalAmountBase")});
    TableData rows = table(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo")},
                           {QStringLiteral("IDSDInvoice>DocNo"), QStringLiteral("SortNo"),
                            QStringLiteral("IDGRArticle>Code"), QStringLiteral("IDGRUnit>Code"),
                            QStringLiteral("IDGRTax>Code"), QStringLiteral("Quantity"), QStringLiteral("BaseQuantity"),
                            QStringLiteral("Price"), QStringLiteral("Discount"), QStringLiteral("Amount"),
                            QStringLiteral("VatAmount"), QStringLiteral("AmountBase")});
    TableData payments = table(QStringLiteral("VDBank"), {QStringLiteral("DocNo")},
                               {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code"),
                                QStringLiteral("IDPartner>Code"), QStringLiteral("IDGRCurrency>Code"),
                                QStringLiteral("ExchangeRate"), QStringLiteral("IDGRBankAccount>Code"),
                                QStringLiteral("IsOutGo"), QStringLiteral("TotalAmount"),
                                QStringLiteral("TotalAmountBase")});
    TableData paid = table(QStringLiteral("VDVoucherRow"), {QStringLiteral("IDVDVoucher"), QStringLiteral("SortNo")},
                           {QStringLiteral("IDVDVoucher>DocNo"), QStringLiteral("SortNo"),
                            QStringLiteral("IDSourceDoc>DocNo"), QStringLiteral("IsOutGo"), QStringLiteral("DocAmount"),
                            QStringLiteral("Amount"), QStringLiteral("AmountBase")});

    // The invoices' rows in order of date: the days of the years spread
    // evenly over the rows, so every year holds its share.
    const QDate first = size.lastDay.addYears(-size.years).addDays(1);
    const qint64 days = first.daysTo(size.lastDay) + 1;
    int written = 0;
    while (written < size.documentRows && size.articles > 0 && size.companies > 0) {
        const int lines = std::min(random.between(1, 9), size.documentRows - written);
        const QString number = docNo("BS-", n.invoices);
        const QDate date = first.addDays(qint64(written) * days / size.documentRows);
        const QString partner = code('C', random.below(size.companies));
        const int term = random.below(int(std::size(kTerms)));
        double net = 0;
        double vat = 0;
        for (int line = 1; line <= lines; ++line) {
            const int article = random.below(size.articles);
            const int quantity = random.between(1, 20);
            const double price = cents(cost[std::size_t(article)] * 1.3);
            const double amount = cents(quantity * price);
            const double lineVat = cents(amount * kVatRate);
            net += amount;
            vat += lineVat;
            add(rows, {number, QString::number(line), code('A', article),
                       QLatin1String(kUnits[unit[std::size_t(article)]]), QStringLiteral("STD"),
                       QString::number(quantity), QString::number(quantity), money(price), QStringLiteral("0"),
                       money(amount), money(lineVat), money(amount)});
        }
        const double total = cents(net + vat);
        add(invoices, {number, date.toString(Qt::ISODate), QStringLiteral("SINV"), partner, QStringLiteral("EUR"),
                       QStringLiteral("1"), QLatin1String(kTerms[term]), QStringLiteral("RETAIL"),
                       date.addDays(term * 14).toString(Qt::ISODate),
                       QLatin1String(kStores[random.below(int(std::size(kStores)))]), money(vat), money(total),
                       money(total)});
        // About two invoices in three are paid, some days later.
        if (random.below(3) != 0) {
            const QString payment = docNo("BB-", n.payments++);
            add(payments, {payment, date.addDays(random.between(0, 30)).toString(Qt::ISODate), QStringLiteral("BIN"),
                           partner, QStringLiteral("EUR"), QStringLiteral("1"), QStringLiteral("BANK-EUR"),
                           QStringLiteral("0"), money(total), money(total)});
            add(paid, {payment, QStringLiteral("1"), number, QStringLiteral("0"), money(total), money(total),
                       money(total)});
        }
        written += lines;
        ++n.invoices;
    }
    n.invoiceRows = written;

    // Stock moved from the warehouse to the shop: one movement of 1 to 5
    // rows for every twenty invoice rows.
    TableData movements = table(QStringLiteral("DDMovement"), {QStringLiteral("DocNo")},
                                {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("IDGRDocType>Code"),
                                 QStringLiteral("IDGRCurrency>Code"), QStringLiteral("ExchangeRate"),
                                 QStringLiteral("TotalAmount"), QStringLiteral("TotalAmountBase")});
    TableData moved = table(QStringLiteral("DDStoreDRow"), {QStringLiteral("IDGDocument"), QStringLiteral("SortNo")},
                            {QStringLiteral("IDGDocument>DocNo"), QStringLiteral("SortNo"), QStringLiteral("IDDoc>DocNo"),
                             QStringLiteral("DocName"), QStringLiteral("DocDate"), QStringLiteral("IDGRArticle>Code"),
                             QStringLiteral("IDGRUnit>Code"), QStringLiteral("ArticleType"),
                             QStringLiteral("IDSenderStore>Code"), QStringLiteral("IDReceiverStore>Code"),
                             QStringLiteral("Quantity"), QStringLiteral("BaseQuantity"), QStringLiteral("Cost"),
                             QStringLiteral("Amount"), QStringLiteral("AmountBase")});
    const int movementCount = size.articles > 0 ? size.documentRows / 20 : 0;
    for (int m = 0; m < movementCount; ++m) {
        const QString number = docNo("BM-", m);
        const QString date = first.addDays(qint64(m) * days / movementCount).toString(Qt::ISODate);
        const int lines = random.between(1, 5);
        double total = 0;
        for (int line = 1; line <= lines; ++line) {
            const int article = random.below(size.articles);
            const int quantity = random.between(1, 50);
            const double amount = cents(quantity * cost[std::size_t(article)]);
            total += amount;
            add(moved, {number, QString::number(line), number, QStringLiteral("DDMovement"), date, code('A', article),
                        QLatin1String(kUnits[unit[std::size_t(article)]]), QStringLiteral("A"), QStringLiteral("MAIN"),
                        QStringLiteral("SHOP"), QString::number(quantity), QString::number(quantity),
                        money(cost[std::size_t(article)]), money(amount), money(amount)});
        }
        add(movements, {number, date, QStringLiteral("SMOV"), QStringLiteral("EUR"), QStringLiteral("1"),
                        money(total), money(total)});
        n.movementRows += lines;
    }
    n.movements = movementCount;

    if (counts)
        *counts = n;
    return {std::move(articles), std::move(companies), std::move(invoices), std::move(rows),
            std::move(movements), std::move(moved), std::move(payments), std::move(paid)};
}

}  // namespace qel::benchdb
