/*
 * Builds the invoice catalogue, band elements and bands that the report tests feed to the engine,
 * and reads finished PDF files back as text. The catalogue is put together from TypeInfo values
 * made by typeOf, whose links name their target types as plain strings. field, formula and
 * pageNofM start from text and then change the kind, so position and size are set in one place.
 * pdfPageText and pdfPages go through run, which turns a failed poppler tool into a test failure
 * and an empty string, while pdfText hands over to the shared test support.
 */
#include "report_fixture.h"
#include "support/pdf_text.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

namespace rep = qel::report;

namespace reptest {

namespace {
rep::TypeInfo typeOf(const QString& name, const QStringList& columns, const QList<rep::TypeLink>& references,
                     const QList<rep::TypeLink>& rows)
{
    rep::TypeInfo t;
    t.name = name;
    t.columns = columns;
    t.references = references;
    t.rows = rows;
    return t;
}
}  // namespace

rep::FixedCatalog invoiceCatalog()
{
    rep::FixedCatalog c;
    // A link triple holds the link's name, the type it leads to and the ID column that carries it.
    // For a reference the column is in this type: Partner leads to GRCompany through
    // SDInvoice.IDPartner. For rows it is in the other type: SDInvoiceRow.IDSDInvoice points back
    // to the invoice.
    c.add(typeOf(QStringLiteral("SDInvoice"),
           {QStringLiteral("ID"), QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("TotalAmount"),
            QStringLiteral("VatAmount"), QStringLiteral("IDPartner"), QStringLiteral("IDGRCurrency")},
           {{QStringLiteral("Partner"), QStringLiteral("GRCompany"), QStringLiteral("IDPartner")},
            {QStringLiteral("GRCurrency"), QStringLiteral("GRCurrency"), QStringLiteral("IDGRCurrency")}},
           {{QStringLiteral("SDInvoiceRow"), QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice")}}));
    c.add(typeOf(QStringLiteral("SDInvoiceRow"),
           {QStringLiteral("ID"), QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity"),
            QStringLiteral("Price"), QStringLiteral("Amount"), QStringLiteral("VatAmount"), QStringLiteral("IDGRArticle")},
           {{QStringLiteral("GRArticle"), QStringLiteral("GRArticle"), QStringLiteral("IDGRArticle")},
            {QStringLiteral("SDInvoice"), QStringLiteral("SDInvoice"), QStringLiteral("IDSDInvoice")}},
           {}));
    c.add(typeOf(QStringLiteral("GRCompany"),
           {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("RegNo"), QStringLiteral("IDGRCountry")},
           {{QStringLiteral("GRCountry"), QStringLiteral("GRCountry"), QStringLiteral("IDGRCountry")}},
           {}));
    c.add(typeOf(QStringLiteral("GRCountry"), {QStringLiteral("ID"), QStringLiteral("Code")}, {}, {}));
    c.add(typeOf(QStringLiteral("GRCurrency"), {QStringLiteral("ID"), QStringLiteral("Code")}, {}, {}));
    // typeOf sets neither table nor where, so this type is completed by hand before it is added;
    // its SELECTs then read VDVoucher instead of a table named like the type.
    rep::TypeInfo bank = typeOf(QStringLiteral("VDBank"), {QStringLiteral("ID"), QStringLiteral("DocNo")}, {}, {});
    bank.table = QStringLiteral("VDVoucher");
    bank.where = QStringLiteral("DocName='VDBank'");
    c.add(bank);
    c.add(typeOf(QStringLiteral("GRArticle"), {QStringLiteral("ID"), QStringLiteral("Code"), QStringLiteral("Name")}, {}, {}));
    return c;
}

rep::ReportElement text(const QString& t, double x, double width, double height)
{
    rep::ReportElement e;
    e.kind = rep::ElementKind::Text;
    e.text = t;
    e.x = x;
    e.width = width;
    e.height = height;
    return e;
}

rep::ReportElement field(const QString& path, double x, double width, double height)
{
    rep::ReportElement e = text(path, x, width, height);
    e.kind = rep::ElementKind::Field;
    return e;
}

rep::ReportElement formula(const QString& f, double x, double width, const QString& format, double height)
{
    rep::ReportElement e = text(f, x, width, height);
    e.kind = rep::ElementKind::Formula;
    e.format = format;
    return e;
}

rep::ReportElement pageNofM(double x, double width, const QString& pattern)
{
    // The pattern travels in the element's text, and the height is fixed at 5, the default of the
    // other builders.
    rep::ReportElement e = text(pattern, x, width, 5);
    e.kind = rep::ElementKind::PageNofM;
    return e;
}

rep::ReportBand band(rep::BandKind kind, double height, std::vector<rep::ReportElement> elements, int group)
{
    rep::ReportBand b;
    b.kind = kind;
    b.height = height;
    b.group = group;
    b.elements = std::move(elements);
    return b;
}

namespace {
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start also ends here, because waitForFinished then returns false. The
    // limit is 120000 ms, two minutes. ADD_FAILURE does not stop the test, so callers must cope
    // with the empty string.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString()
                      << " (poppler-utils is installed by scripts/setup)";
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

QString pdfText(const QString& path, bool layout)
{
    return qeltest::pdfText(path, layout);
}

QString pdfPageText(const QString& path, int page)
{
    // The same number as first (-f) and last (-l) page limits the output to that page, and the
    // final "-" sends it to standard output, where run collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
}

int pdfPages(const QString& path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // "Pages:   3" gives 3. When run failed, info is empty, nothing matches and the answer is -1,
    // which no real page count equals.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace reptest
