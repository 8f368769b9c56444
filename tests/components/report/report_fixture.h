// Shared pieces of the report engine's tests: a fixed catalogue of invoice
// types, a builder of small definitions, and running pdftotext.
#pragma once

#include "components/report/catalog.h"
#include "components/report/definition.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace reptest {

// SDInvoice (DocNo, DocDate, TotalAmount, VatAmount; Partner -> GRCompany,
// Currency -> GRCurrency; rows SDInvoiceRow with Article -> GRArticle),
// GRCompany (Name, RegNo; Country -> GRCountry), GRCountry (Code), GRCurrency
// (Code), GRArticle (Code, Name), VDBank (DocNo; the rows of VDVoucher whose
// DocName is 'VDBank').
qel::report::FixedCatalog invoiceCatalog();

// An element of a band.
qel::report::ReportElement text(const QString& t, double x, double width, double height = 5);
qel::report::ReportElement field(const QString& path, double x, double width, double height = 5);
qel::report::ReportElement formula(const QString& f, double x, double width, const QString& format = QString(),
                                   double height = 5);
qel::report::ReportElement pageNofM(double x, double width, const QString& pattern = QString());
qel::report::ReportBand band(qel::report::BandKind kind, double height, std::vector<qel::report::ReportElement> elements,
                             int group = 0);

// The text of a PDF file as pdftotext gives it (-layout when asked); fails
// the test when pdftotext cannot run.
QString pdfText(const QString& path, bool layout = false);
// The text of one page (1-based).
QString pdfPageText(const QString& path, int page);
// The number of pages pdfinfo reports.
int pdfPages(const QString& path);

}  // namespace reptest
