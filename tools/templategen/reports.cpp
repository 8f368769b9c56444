// The template's reports: a printout of every document type the template
// numbers (setup/GRDocType.qeldata) and a list of every register of the
// structure, each one definition in the report engine's JSON form with its
// texts in English, Estonian, Latvian and Finnish (setup/reports/<code>.qelreport),
// and their rows (setup/GRReport.qeldata).
#include "templategen.h"
#include "source.h"

#include "components/dataserver/core/schema.h"
#include "components/report/definition.h"
#include "components/report/definition_json.h"
#include "components/report/report_texts.h"
#include "shared/tabledata.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>
#include <stdexcept>

namespace templategen {

using namespace qel;
namespace rep = qel::report;

namespace {

constexpr double kPageWidth = 180;        // mm between the margins of a portrait A4 page
constexpr double kLandscapeWidth = 267;   // and of a landscape one
constexpr double kMmPerTwip = 25.4 / 1440;
constexpr double kLine = 5;          // mm, one line of 9-point text
constexpr double kColumnGap = 2;     // mm between a column's text and the next one

// The languages a report's texts are written in; the first is the one the
// definition spells them in, the others its text entries.
struct Language {
    const char* code;        // the report texts' language code and the data file's column suffix
    const char* datePattern;
    QString Captions::* caption;
};

const Language kLanguages[] = {
    {"en", "yyyy-MM-dd", &Captions::en},
    {"et", "dd.MM.yyyy", &Captions::et},
    {"lv", "dd.MM.yyyy", &Captions::lv},
    {"fi", "d.M.yyyy", &Captions::fi},
};

// A text of the report in a formula: quoted, the quote doubled.
QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

class Texts {
public:
    Texts(const QHash<QString, Captions>& captions, const QString& file) : m_captions(captions), m_file(file) {}

    const Captions& of(const QString& key) const
    {
        const auto it = m_captions.constFind(key.toCaseFolded());
        if (it == m_captions.constEnd())
            throw std::runtime_error(QStringLiteral("%1: no caption %2").arg(m_file, key).toStdString());
        return *it;
    }
    bool has(const QString& key) const { return m_captions.contains(key.toCaseFolded()); }

private:
    const QHash<QString, Captions>& m_captions;
    QString m_file;
};

// Builds the elements of one band.
class BandBuilder {
public:
    BandBuilder(rep::BandKind kind, double height, int group = 0)
    {
        m_band.kind = kind;
        m_band.height = height;
        m_band.group = group;
    }
    rep::ReportElement& add(rep::ElementKind kind, const QString& text, double x, double y, double width,
                            rep::Align align = rep::Align::Left)
    {
        rep::ReportElement e;
        e.kind = kind;
        e.text = text;
        e.x = x;
        e.y = y;
        e.width = width;
        e.height = kLine;
        e.align = align;
        m_band.elements.push_back(e);
        return m_band.elements.back();
    }
    rep::ReportElement& text(const QString& t, double x, double y, double w, rep::Align a = rep::Align::Left)
    {
        return add(rep::ElementKind::Text, t, x, y, w, a);
    }
    rep::ReportElement& field(const QString& path, double x, double y, double w, rep::Align a = rep::Align::Left)
    {
        return add(rep::ElementKind::Field, path, x, y, w, a);
    }
    rep::ReportElement& formula(const QString& f, double x, double y, double w, rep::Align a = rep::Align::Left)
    {
        return add(rep::ElementKind::Formula, f, x, y, w, a);
    }
    void line(double y, double width = kPageWidth)
    {
        rep::ReportElement& e = add(rep::ElementKind::Line, QString(), 0, y, width);
        e.height = 0;
    }
    rep::ReportBand take() { return std::move(m_band); }

private:
    rep::ReportBand m_band;
};

// ------------------------------------------------------------- printouts

// A column of a printout's rows: a path of the rows type.
struct RowColumn {
    const char* path;
    const char* caption;
    double width;   // mm
    const char* format;
};

// How a document type prints: its rows link, the columns of its rows, the
// head fields beside the partner and the totals below the rows.
struct PrintoutSpec {
    const char* type;
    const char* rows;
    std::vector<RowColumn> columns;
    std::vector<const char*> headFields;   // caption keys that are also the paths
    const char* sumColumn;                 // the rows' amount summed below them
    const char* vatColumn;                 // the rows' VAT ("" none)
    bool partner;
    bool inWords;
};

// The widths fit the widest caption of the four languages in bold with the
// gap between columns (kColumnGap) to spare; names wrap within theirs.
const std::vector<RowColumn> kPricedRows = {
    {"SortNo", "SortNo", 9, ""},
    {"GRArticle.Code", "GRArticle.Code", 18, ""},
    {"GRArticle.Name", "GRArticle.Name", 37, ""},
    {"Quantity", "Quantity", 22, "0.00"},
    {"GRUnit.Code", "UnitShort", 16, ""},
    {"Price", "Price", 18, "#,##0.00"},
    {"Discount", "DiscountShort", 17, "0.00"},
    {"GRTax.Code", "VatRateShort", 22, ""},
    {"Amount", "Amount", 21, "#,##0.00"},
};

const std::vector<RowColumn> kStockRows = {
    {"SortNo", "SortNo", 10, ""},
    {"GRArticle.Code", "GRArticle.Code", 24, ""},
    {"GRArticle.Name", "GRArticle.Name", 64, ""},
    {"Quantity", "Quantity", 24, "0.00"},
    {"GRUnit.Code", "UnitShort", 16, ""},
    {"Amount", "Amount", 42, "#,##0.00"},
};

const std::vector<RowColumn> kMovementRows = {
    {"SortNo", "SortNo", 9, ""},
    {"GRArticle.Code", "GRArticle.Code", 18, ""},
    {"GRArticle.Name", "GRArticle.Name", 36, ""},
    {"Quantity", "Quantity", 22, "0.00"},
    {"GRUnit.Code", "UnitShort", 16, ""},
    {"SenderStore.Name", "SenderStore.Name", 29, ""},
    {"ReceiverStore.Name", "ReceiverStore.Name", 29, ""},
    {"Amount", "Amount", 21, "#,##0.00"},
};

const std::vector<RowColumn> kPaymentRows = {
    {"SortNo", "SortNo", 10, ""},
    {"SourceDoc.DocNo", "SourceDoc.DocNo", 40, ""},
    {"SourceDoc.DocDate", "DocDate", 30, "date"},
    {"DocAmount", "DocAmount", 50, "#,##0.00"},
    {"Amount", "Amount", 50, "#,##0.00"},
};

std::vector<PrintoutSpec> printoutSpecs()
{
    const std::vector<const char*> order = {"DocDate", "GRTermPayment.Name", "GRCurrency.Code", "DRStore.Name",
                                            "ReferenceNo"};
    const std::vector<const char*> invoice = {"DocDate", "DueDate", "GRTermPayment.Name", "GRCurrency.Code",
                                              "DRStore.Name", "ReferenceNo"};
    return {
        {"SDOrder", "SDOrderRow", kPricedRows, order, "Amount", "VatAmount", true, false},
        {"SDConsignmD", "DDStoreDRow", kStockRows, {"DocDate", "DRStore.Name", "ReferenceNo"}, "Amount", "", true,
         false},
        {"SDInvoice", "SDInvoiceRow", kPricedRows, invoice, "Amount", "VatAmount", true, true},
        {"PDOrder", "PDOrderRow", kPricedRows, order, "Amount", "VatAmount", true, false},
        {"PDReceiptD", "DDStoreDRow", kStockRows, {"DocDate", "DRStore.Name", "SourceDocNo"}, "Amount", "", true,
         false},
        {"PDInvoice", "PDInvoiceRow", kPricedRows, invoice, "Amount", "VatAmount", true, true},
        {"DDMovement", "DDStoreDRow", kMovementRows, {"DocDate", "ReferenceNo"}, "Amount", "", false, false},
        {"DDProduction", "DDStoreDRow", kStockRows, {"DocDate", "ReferenceNo"}, "Amount", "", false, false},
        {"DDOrder", "PDOrderRow", kPricedRows, {"DocDate", "DRStore.Name", "ReferenceNo"}, "Amount", "VatAmount",
         true, false},
        {"VDBank", "VDVoucherRow", kPaymentRows, {"DocDate", "GRBankAccount.Name", "GRCurrency.Code", "ReferenceNo"},
         "Amount", "", true, false},
        {"VDCash", "VDVoucherRow", kPaymentRows, {"DocDate", "VRCashDesk.Name", "GRCurrency.Code", "ReferenceNo"},
         "Amount", "", true, true},
    };
}

bool isDateField(const char* path)
{
    const QString p = QLatin1String(path);
    return p.endsWith(QLatin1String("Date"));
}

rep::ReportBand pageFooter(const Texts& texts, const Language& lang, double width = kPageWidth)
{
    BandBuilder footer(rep::BandKind::PageFooter, 8);
    footer.line(1, width);
    footer.add(rep::ElementKind::PageNofM, texts.of(QStringLiteral("ReportPage")).*lang.caption, width - 60, 2, 60,
               rep::Align::Right);
    return footer.take();
}

// The printout of a document type: each document on pages of its own, the
// head with the partner, the rows, the totals and the page count. Texts that
// come from the data (names, addresses, terms) wrap within their width.
rep::ReportDefinition printout(const PrintoutSpec& s, const Captions& typeName, const Texts& texts,
                               const Language& lang)
{
    const auto cap = [&](const char* key) { return texts.of(QLatin1String(key)).*lang.caption; };
    const QString rows = QLatin1String(s.rows);
    const QString name = typeName.*lang.caption;

    rep::ReportDefinition d;
    d.title = name;
    d.source = {QLatin1String(s.type), QStringLiteral("DocDate, DocNo"), rows, QStringLiteral("SortNo")};
    d.groups.push_back({QStringLiteral("{ID}"), true, false, 0});

    // The head: the title, the partner on the left, the document's fields on
    // the right (labels as wide as the longest of the four languages).
    const double partnerW = 86, labelX = 88, labelW = 40, valueX = labelX + labelW, valueW = kPageWidth - valueX;
    const int headLines = int(std::max<std::size_t>(s.headFields.size(), s.partner ? 4 : 0));
    const double columnsAt = 14 + headLines * kLine + 4;
    BandBuilder head(rep::BandKind::GroupHeader, columnsAt + kLine + 2, 0);
    rep::ReportElement& title = head.formula(
        QStringLiteral("Nz(Translate({GRDocType.Name}), %1) & \" \" & Nz({DocNo}, \"\")").arg(quoted(name)), 0, 0,
        kPageWidth);
    title.height = 9;
    title.font.size = 14;
    title.font.bold = true;
    if (s.partner) {
        head.text(cap("Partner.Name"), 0, 14, 60).font.italic = true;
        rep::ReportElement& partner = head.field(QStringLiteral("Partner.Name"), 0, 14 + kLine, partnerW);
        partner.font.bold = true;
        partner.canGrow = true;
        head.field(QStringLiteral("Partner.Address"), 0, 14 + 2 * kLine, partnerW).canGrow = true;
        head.formula(QStringLiteral("If(IsNull({Partner.RegNo}), \"\", %1 & \" \" & {Partner.RegNo})")
                         .arg(quoted(cap("RegNo"))),
                     0, 14 + 3 * kLine, partnerW / 2 - 1);
        head.formula(QStringLiteral("If(IsNull({Partner.VatNo}), \"\", %1 & \" \" & {Partner.VatNo})")
                         .arg(quoted(cap("VatNo"))),
                     partnerW / 2, 14 + 3 * kLine, partnerW / 2);
    }
    for (std::size_t i = 0; i < s.headFields.size(); ++i) {
        const double y = 14 + double(i) * kLine;
        head.text(cap(s.headFields[i]) + QLatin1Char(':'), labelX, y, labelW - kColumnGap);
        rep::ReportElement& v = head.field(QLatin1String(s.headFields[i]), valueX, y, valueW);
        v.canGrow = true;
        if (isDateField(s.headFields[i]))
            v.format = QLatin1String(lang.datePattern);
    }
    double x = 0;
    for (const RowColumn& c : s.columns) {
        const bool number = *c.format && QLatin1String(c.format) != QLatin1String("date");
        rep::ReportElement& caption =
            head.text(cap(c.caption), x, columnsAt, c.width - kColumnGap, number ? rep::Align::Right : rep::Align::Left);
        caption.font.bold = true;
        caption.canGrow = true;   // two words wrap where one column is narrow for them
        x += c.width;
    }
    head.line(columnsAt + kLine + 1);
    d.bands.push_back(head.take());

    BandBuilder detail(rep::BandKind::Detail, kLine);
    x = 0;
    for (const RowColumn& c : s.columns) {
        const QString format = QLatin1String(c.format);
        const bool date = format == QLatin1String("date");
        rep::ReportElement& e = detail.field(rows + QLatin1Char('.') + QLatin1String(c.path), x, 0,
                                             c.width - kColumnGap,
                                             !format.isEmpty() && !date ? rep::Align::Right : rep::Align::Left);
        e.format = date ? QLatin1String(lang.datePattern) : format;
        e.canGrow = format.isEmpty();
        x += c.width;
    }
    d.bands.push_back(detail.take());

    // The totals: the rows' sum, their VAT and the document's total in its
    // currency, in words where a payment is asked for (in the words of the
    // run's language).
    const double totalLabelX = 90, totalValueX = 150, totalValueW = 30;
    BandBuilder totals(rep::BandKind::GroupFooter, 0, 0);
    totals.line(1);
    double y = 3;
    const auto total = [&](const QString& label, const QString& formula, bool bold) {
        totals.formula(label, totalLabelX, y, totalValueX - totalLabelX).font.bold = bold;
        rep::ReportElement& v = totals.formula(formula, totalValueX, y, totalValueW, rep::Align::Right);
        v.format = QStringLiteral("#,##0.00");
        v.font.bold = bold;
        y += kLine;
    };
    const QString sum = QStringLiteral("Sum({%1.%2})").arg(rows, QLatin1String(s.sumColumn));
    if (*s.vatColumn) {
        total(quoted(cap("NetTotal")), sum, false);
        total(quoted(cap("VatAmount")), QStringLiteral("Sum({%1.%2})").arg(rows, QLatin1String(s.vatColumn)), false);
    }
    total(QStringLiteral("%1 & Nz(\" \" & {GRCurrency.Code}, \"\")").arg(quoted(cap("TotalAmount"))),
          QStringLiteral("{TotalAmount}"), true);
    if (s.inWords) {
        y += 1;
        totals.text(cap("InWords") + QLatin1Char(':'), 0, y, 30 - kColumnGap).font.italic = true;
        totals.formula(QStringLiteral("AmountInWords({TotalAmount}, Nz({GRCurrency.Code}, \"\"))"), 30, y,
                       kPageWidth - 30)
            .canGrow = true;
        y += kLine;
    }
    rep::ReportBand footer = totals.take();
    footer.height = y + 2;
    d.bands.push_back(std::move(footer));
    d.bands.push_back(pageFooter(texts, lang));
    return d;
}

// ----------------------------------------------------------------- lists

struct ListColumn {
    QString path;
    Captions caption;
    double weight = 1500;   // twips as a form shows it: the share of the page's width
    QString format;
    bool yesNo = false;
};

// The list of a register: its list form's columns where the template has
// one, else its plain columns from the structure (at most six).
std::vector<ListColumn> listColumns(const ds::Table& table, const FormSpec* form, const Texts& texts)
{
    std::vector<ListColumn> out;
    const auto columnOf = [&](const QString& path) -> const ds::Column* {
        return path.contains(QLatin1Char('.')) ? nullptr : table.column(path);
    };
    const auto formatOf = [](const ds::Column* c, const QString& given) {
        if (!c)
            return QString();
        if (c->type == ds::ColumnType::Currency)
            return QStringLiteral("#,##0.00");
        if (c->type == ds::ColumnType::Double || c->type == ds::ColumnType::Single)
            return given == QLatin1String("0.00") ? given : QString();
        return QString();
    };
    if (form) {
        for (const CellSpec& cell : form->columns) {
            const QString key = cell.caption.isEmpty() ? cell.field : cell.caption;
            const ds::Column* c = columnOf(cell.field);
            ListColumn l;
            l.path = cell.field;
            l.caption = texts.has(key) ? texts.of(key) : Captions{key, key, key, key};
            l.weight = cell.width > 0 ? cell.width : 1500;
            l.format = formatOf(c, cell.format);
            l.yesNo = c && c->type == ds::ColumnType::Boolean;
            out.push_back(l);
        }
        return out;
    }
    for (const ds::Column& c : table.columns) {
        if (out.size() >= 6)
            break;
        const QString n = c.name;
        if (c.type == ds::ColumnType::Id || c.type == ds::ColumnType::Memo || c.type == ds::ColumnType::Binary
            || c.type == ds::ColumnType::Boolean || c.has(ds::colflag::Secret) || !c.references.isEmpty()
            || n.compare(QLatin1String("record_state"), Qt::CaseInsensitive) == 0
            || n.compare(QLatin1String("sys_flags"), Qt::CaseInsensitive) == 0
            || n.compare(QLatin1String("DXCode"), Qt::CaseInsensitive) == 0)
            continue;
        ListColumn l;
        l.path = n;
        l.caption = texts.has(n) ? texts.of(n) : Captions{n, n, n, n};
        l.weight = c.type == ds::ColumnType::Text && c.size > 50 ? 3600 : 1500;   // twips
        l.format = formatOf(&c, QString());
        out.push_back(l);
    }
    return out;
}

rep::ReportDefinition list(const ds::Table& table, const Captions& name, const std::vector<ListColumn>& columns,
                           const Texts& texts, const Language& lang)
{
    rep::ReportDefinition d;
    d.title = name.*lang.caption;
    QString order = QStringLiteral("ID");
    for (const char* c : {"Code", "Name"})
        if (table.column(QLatin1String(c))) {
            order = QLatin1String(c);
            break;
        }
    d.source = {table.name, order, QString(), QString()};

    // The columns' share of the page; a list wider than a portrait page
    // (as its form shows it) turns the page.
    double weights = 0;
    for (const ListColumn& c : columns)
        weights += c.weight;
    d.page.landscape = weights * kMmPerTwip > kPageWidth;
    const double pageWidth = d.page.landscape ? kLandscapeWidth : kPageWidth;
    std::vector<double> widths;
    for (const ListColumn& c : columns)
        widths.push_back(pageWidth * c.weight / weights);

    BandBuilder header(rep::BandKind::PageHeader, 18);
    rep::ReportElement& title = header.text(d.title, 0, 0, pageWidth);
    title.height = 8;
    title.font.size = 13;
    title.font.bold = true;
    BandBuilder detail(rep::BandKind::Detail, kLine);
    double x = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ListColumn& c = columns[i];
        const rep::Align align = c.format.isEmpty() ? rep::Align::Left : rep::Align::Right;
        header.text(c.caption.*lang.caption, x, 11, widths[i] - 1, align).font.bold = true;
        if (c.yesNo) {
            detail.formula(QStringLiteral("If({%1}, \"X\", \"\")").arg(c.path), x, 0, widths[i] - 1, rep::Align::Center);
        } else {
            rep::ReportElement& e = detail.field(c.path, x, 0, widths[i] - 1, align);
            e.format = c.format;
            if (c.path.endsWith(QLatin1String("Date")))
                e.format = QLatin1String(lang.datePattern);
        }
        x += widths[i];
    }
    header.line(17, pageWidth);
    d.bands.push_back(header.take());
    d.bands.push_back(detail.take());
    BandBuilder end(rep::BandKind::ReportFooter, 8);
    end.line(1, pageWidth);
    end.formula(QStringLiteral("%1 & \": \" & Count()").arg(quoted(texts.of(QStringLiteral("RecordCount")).*lang.caption)),
                0, 2, 80);
    d.bands.push_back(end.take());
    d.bands.push_back(pageFooter(texts, lang, pageWidth));
    return d;
}

// ---------------------------------------------------------------- output

struct ReportRow {
    QString code;
    QString type;
    Captions name;
    rep::ReportDefinition definition;   // in every language
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("%1: cannot be written").arg(path).toStdString());
    f.write(bytes);
}

// The names of the document types by their table, from the template's
// document types (the first type of a table names its printout), and every
// type's name (a printout translates the name of its document's type).
struct DocumentNames {
    QHash<QString, Captions> byTable;
    std::vector<Captions> all;
};

DocumentNames documentNames(const QString& setupDir)
{
    const TableData types = TableData::read(setupDir + QStringLiteral("/GRDocType.qeldata"));
    const int table = types.columnIndex(QStringLiteral("DocName"));
    const int name = types.columnIndex(QStringLiteral("Name"));
    DocumentNames out;
    for (const TableRow& r : types.rows) {
        const Captions names{r.cells.value(name),
                             r.cells.value(types.variantIndex(QStringLiteral("Name"), QStringLiteral("et"))),
                             r.cells.value(types.variantIndex(QStringLiteral("Name"), QStringLiteral("lv"))),
                             r.cells.value(types.variantIndex(QStringLiteral("Name"), QStringLiteral("fi")))};
        out.all.push_back(names);
        const QString key = r.cells.value(table);
        if (!out.byTable.contains(key))
            out.byTable.insert(key, names);
    }
    return out;
}

// The quoted texts of a formula in their order.
QStringList quotedTexts(const QString& formula)
{
    QStringList out;
    for (qsizetype i = 0; i < formula.size(); ++i) {
        const QChar q = formula.at(i);
        if (q != QLatin1Char('"') && q != QLatin1Char('\''))
            continue;
        QString t;
        for (++i; i < formula.size(); ++i) {
            if (formula.at(i) == q) {
                if (i + 1 < formula.size() && formula.at(i + 1) == q) {
                    t += q;
                    ++i;
                    continue;
                }
                break;
            }
            t += formula.at(i);
        }
        out << t;
    }
    return out;
}

// The texts of a definition a run may translate, in their order: the title,
// the texts, patterns and formats of the elements and the quoted texts of
// their formulas.
QStringList translatableTexts(const rep::ReportDefinition& d)
{
    QStringList out{d.title};
    for (const rep::ReportBand& band : d.bands)
        for (const rep::ReportElement& e : band.elements) {
            if (e.kind == rep::ElementKind::Text || e.kind == rep::ElementKind::PageNofM)
                out << e.text;
            else if (e.kind == rep::ElementKind::Formula)
                out << quotedTexts(e.text);
            out << e.format;
        }
    for (const rep::ReportGroup& g : d.groups)
        out << quotedTexts(g.key);
    return out;
}

// One definition of a report made in every language (the same report apart
// from its texts): the first language's, with an entry for every text the
// others spell otherwise, then the extra entries. Refused when a run in a
// language would not print that language's texts (two texts spelt alike).
rep::ReportDefinition merged(const QString& code, const std::vector<rep::ReportDefinition>& byLanguage,
                             const std::vector<Captions>& extra)
{
    rep::ReportDefinition d = byLanguage.front();
    std::vector<QStringList> texts;
    for (const rep::ReportDefinition& l : byLanguage)
        texts.push_back(translatableTexts(l));
    const auto entryOf = [](const std::vector<QString>& spelt) {
        rep::ReportTextEntry entry;
        for (std::size_t i = 0; i < std::size(kLanguages); ++i)
            entry.insert(QLatin1String(kLanguages[i].code), spelt[i]);
        return entry;
    };
    const auto add = [&](const rep::ReportTextEntry& entry) {
        if (std::find(d.texts.begin(), d.texts.end(), entry) == d.texts.end())
            d.texts.push_back(entry);
    };
    for (qsizetype t = 0; t < texts.front().size(); ++t) {
        std::vector<QString> spelt;
        for (const QStringList& l : texts) {
            if (l.size() != texts.front().size())
                throw std::runtime_error(QStringLiteral("%1: its languages differ in more than their texts").arg(code).toStdString());
            spelt.push_back(l.at(t));
        }
        if (std::any_of(spelt.begin(), spelt.end(), [&](const QString& s) { return s != spelt.front(); }))
            add(entryOf(spelt));
    }
    for (const Captions& c : extra)
        add(entryOf({c.en, c.et, c.lv, c.fi}));
    for (std::size_t i = 0; i < std::size(kLanguages); ++i) {
        const rep::ReportTexts run(d.texts, QLatin1String(kLanguages[i].code));
        for (qsizetype t = 0; t < texts.front().size(); ++t)
            if (run(texts.front().at(t)) != texts[i].at(t))
                throw std::runtime_error(QStringLiteral("%1: \"%2\" would print as \"%3\" in %4, not as \"%5\"")
                                             .arg(code, texts.front().at(t), run(texts.front().at(t)),
                                                  QLatin1String(kLanguages[i].code), texts[i].at(t))
                                             .toStdString());
    }
    return d;
}

}  // namespace

void writeReports(const QString& sourceDir, const QString& setupDir)
{
    const QString captionsFile = sourceDir + QStringLiteral("/captions.tsv");
    const QHash<QString, Captions> captions = readCaptions(captionsFile);
    const Texts texts(captions, captionsFile);
    const std::vector<FormSpec> forms = readForms(sourceDir + QStringLiteral("/forms.txt"));
    const DocumentNames docNames = documentNames(setupDir);
    const ds::SchemaPtr schema = ds::Schema::builtIn();

    std::vector<ReportRow> reports;
    for (const PrintoutSpec& s : printoutSpecs()) {
        const auto name = docNames.byTable.constFind(QLatin1String(s.type));
        if (name == docNames.byTable.constEnd())
            throw std::runtime_error(QStringLiteral("GRDocType.qeldata: no document type of %1").arg(QLatin1String(s.type)).toStdString());
        std::vector<rep::ReportDefinition> languages;
        for (const Language& lang : kLanguages)
            languages.push_back(printout(s, *name, texts, lang));
        reports.push_back({QLatin1String(s.type), QLatin1String(s.type), *name,
                           merged(QLatin1String(s.type), languages, docNames.all)});
    }
    for (const ds::Table& table : schema->tables()) {
        if (!table.has(ds::tableflag::Register))
            continue;
        const FormSpec* form = nullptr;
        for (const FormSpec& f : forms)
            if (f.list && !f.view && f.type.compare(table.name, Qt::CaseInsensitive) == 0) {
                form = &f;
                break;
            }
        // A register without a list form is named by its caption.
        if (!form && !texts.has(table.name))
            throw std::runtime_error(
                QStringLiteral("%1: no caption for the register %2").arg(captionsFile, table.name).toStdString());
        const Captions name = form ? form->name : texts.of(table.name);
        const std::vector<ListColumn> columns = listColumns(table, form, texts);
        std::vector<rep::ReportDefinition> languages;
        for (const Language& lang : kLanguages)
            languages.push_back(list(table, name, columns, texts, lang));
        const QString code = table.name + QStringLiteral("List");
        reports.push_back({code, table.name, name, merged(code, languages, {})});
    }

    const QString folder = setupDir + QStringLiteral("/reports");
    QDir(folder).removeRecursively();
    TableData rows;
    rows.table = QStringLiteral("GRReport");
    rows.key = {QStringLiteral("Code")};
    rows.existing = ExistingRows::Keep;
    const auto column = [&](const char* name, const QString& language = QString()) {
        rows.columns.push_back({QLatin1String(name), QString(), QString(), language, 0});
    };
    column("Code");
    column("QELType");
    column("Name");
    for (const Language& lang : kLanguages)
        if (QLatin1String(lang.code) != QLatin1String("en"))
            column("Name", QLatin1String(lang.code));
    column("RepDescription");
    QDir().mkpath(folder);
    for (const ReportRow& r : reports) {
        TableRow row;
        row.cells << r.code << r.type << r.name.en << r.name.et << r.name.lv << r.name.fi;
        const QString file = r.code + QStringLiteral(".qelreport");
        writeBytes(folder + QLatin1Char('/') + file, rep::writeDefinition(r.definition));
        row.cells << QStringLiteral("@file:reports/%1").arg(file);
        rows.rows.push_back(row);
    }
    writeText(setupDir + QStringLiteral("/GRReport.qeldata"),
              QStringLiteral("# The template's reports, written by tools/templategen (reports): a printout of\n"
                             "# every document type and a list of every register, their definitions in\n"
                             "# reports/ (each prints in the language of the user who runs it). Rows\n"
                             "# already there are kept: a report a user changed stays as it is.\n")
                  + rows.toText());
}

}  // namespace templategen
