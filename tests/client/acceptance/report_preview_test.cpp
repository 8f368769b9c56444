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
#include "shared/uistrings.h"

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

// The preview follows the user's language: switched to Estonian while it is
// open, the invoice's report, its caption and the status bar speak Estonian
// (the demo database is English), and a preview opened then does too.
TEST_F(InvoicePreview, ThePreviewSpeaksTheLanguageTheUserSwitchedTo)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    screen.key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return activePreview() != nullptr; }));
    PreviewWindow* preview = activePreview();
    const auto shown = [&] { return pageTexts(*preview->viewer()->document(), 0).join(QLatin1Char('|')); };
    EXPECT_TRUE(shown().contains(QStringLiteral("Total"))) << shown().toStdString();
    EXPECT_TRUE(preview->subWindow()->windowTitle().contains(QStringLiteral("Sales invoice")))
        << preview->subWindow()->windowTitle().toStdString();

    const int english = qel::UIStrings::UILanguage();
    qel::UIStrings::setUILanguage(4);
    EXPECT_TRUE(shown().contains(QStringLiteral("Kokku"))) << shown().toStdString();
    EXPECT_TRUE(shown().contains(QStringLiteral("Müügiarve ") + invoice.number)) << shown().toStdString();
    EXPECT_FALSE(shown().contains(QStringLiteral("Total"))) << shown().toStdString();
    EXPECT_TRUE(preview->subWindow()->windowTitle().endsWith(QStringLiteral(" - Müügiarve")))
        << preview->subWindow()->windowTitle().toStdString();
    EXPECT_TRUE(statusText().contains(QStringLiteral("Müügiarve"))) << statusText().toStdString();

    screen.key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return PreviewWindow::openPreviews().empty(); }));
    ASSERT_TRUE(screen.waitFor([&] { return area()->activeSubWindow() == invoice.window.data(); }));
    screen.key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return activePreview() != nullptr; }));
    preview = activePreview();
    EXPECT_TRUE(shown().contains(QStringLiteral("Summa käibemaksuta"))) << shown().toStdString();
    EXPECT_TRUE(preview->subWindow()->windowTitle().endsWith(QStringLiteral(" - Müügiarve")))
        << preview->subWindow()->windowTitle().toStdString();
    qel::UIStrings::setUILanguage(english);
}

// Ctrl+E in a register's list previews the list's report over the list's
// rows, not over the row the cursor is on.
TEST_F(InvoicePreview, CtrlEInARegisterListPreviewsTheListsRows)
{
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Companies (list)"));
    ASSERT_TRUE(list);
    screen.key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return activePreview() != nullptr; }));
    const qel::report::ReportDocument* document = activePreview()->viewer()->document();
    ASSERT_TRUE(document);
    const QString count = db(QStringLiteral("SELECT COUNT(*) FROM GRCompany"));
    EXPECT_TRUE(pageTexts(*document, document->pageCount() - 1).contains(QStringLiteral("Records: ") + count))
        << pageTexts(*document, document->pageCount() - 1).join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace acctest
