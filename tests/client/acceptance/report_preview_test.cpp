// The preview of an invoice in the real client on the demo database: the
// invoice report of the template laid out for the invoice shown, in a
// preview window of the main window's area, moved through by the page keys
// of the command table and closed by Ctrl+F4, the invoice window active
// again. The preview is asked for as the document's print command asks
// (its report list, the report the type prints, the invoice's ID); the rest
// is keys.
#include "client_fixture.h"

#include "client/data/sessions.h"
#include "client/output/documentreports.h"
#include "client/output/previewwindow.h"
#include "client/output/reportid.h"
#include "client/program/clientprogram.h"
#include "components/report/report_viewer.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

using qel::output::PreviewWindow;

class InvoicePreview : public ClientTest {
protected:
    PreviewWindow* activePreview() const
    {
        QMdiSubWindow* sub = area()->activeSubWindow();
        auto* preview = sub ? qobject_cast<PreviewWindow*>(sub->widget()) : nullptr;
        return preview && preview->active() ? preview : nullptr;
    }
};

// Every text of the page, in the order drawn.
QStringList pageTexts(const qel::report::ReportDocument& document, int page)
{
    QStringList out;
    for (const qel::report::DisplayItem& item : document.pages.at(std::size_t(page)).items)
        if (!item.text.isEmpty())
            out << item.text;
    return out;
}

TEST_F(InvoicePreview, TheInvoiceReportShowsTheInvoiceAndKeysDriveThePreview)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const qel::DataGlobalsPtr session = qel::Sessions::item(1);
    ASSERT_TRUE(session);
    const auto list = qel::output::newReportsOf(*session, QStringLiteral("SDInvoice"));
    qel::output::ReportIdRequest request;
    request.type = QStringLiteral("SDInvoice");
    const qel::output::ReportIdAnswer chosen = qel::output::reportIdFor(*session, request);
    ASSERT_NE(chosen.id, 0) << "the template has no invoice report";
    const qel::output::ReportPtr report = list->Add(chosen.id);
    ASSERT_TRUE(report);
    report->setSelection(QStringLiteral("{SDInvoice.ID}=") + invoice.id);
    report->PreView(1);

    ASSERT_TRUE(screen.waitFor([&] { return activePreview() != nullptr; }));
    PreviewWindow* preview = activePreview();
    const qel::report::ReportDocument* document = preview->viewer()->document();
    ASSERT_TRUE(document);
    ASSERT_GE(document->pageCount(), 1);
    EXPECT_TRUE(pageTexts(*document, 0).join(QLatin1Char(' ')).contains(invoice.number))
        << pageTexts(*document, 0).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(preview->subWindow()->windowTitle().endsWith(QStringLiteral(" - ") + report->DispName))
        << preview->subWindow()->windowTitle().toStdString();
    EXPECT_TRUE(statusText().contains(report->DispName)) << statusText().toStdString();

    screen.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] { return preview->viewer()->currentPage() == document->pageCount(); }));
    screen.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] { return preview->viewer()->currentPage() == 1; }));
    Screen::shot(mainWindow(), QStringLiteral("invoice-preview.png"));

    screen.key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] { return PreviewWindow::openPreviews().empty(); }));
    EXPECT_TRUE(screen.waitFor([&] {
        for (QMdiSubWindow* sub : area()->subWindowList())
            if (qobject_cast<PreviewWindow*>(sub->widget()))
                return false;
        return true;
    }));
    // The invoice the preview was opened from is the active window again.
    EXPECT_TRUE(screen.waitFor([&] { return invoice.window && area()->activeSubWindow() == invoice.window.data(); }));
}

}  // namespace
}  // namespace acctest
