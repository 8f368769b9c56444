// The report designer reached as a user reaches it, on the demo database
// (SQLite and PostgreSQL): the administrator runs Tools > Modify Report on
// the sales invoice in the list of reports, moves the partner block on the
// canvas with the mouse, adds a report footer with a thanking text, saves and
// closes; the stored report and a printed invoice (a PDF read back with its
// words' places) show both changes. From an invoice's preview, Tools >
// Modify Report reaches the designer for the administrator; the Clerk, who
// may not modify reports, finds it greyed, and a command that reaches the
// preview anyway is refused with the reason, nothing stored.
#include "client_fixture.h"

#include "client/design/reportdesignerwindow.h"
#include "client/output/previewwindow.h"
#include "client/output/reporttexts.h"
#include "shared/uistrings.h"
#include "client/shell/print/printsetup.h"
#include "components/report/definition_json.h"
#include "support/pdf_text.h"

#include <QtCore/QFile>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

using qel::design::ElementRef;
using qel::design::ReportDesignerWindow;
using qel::output::PreviewWindow;
namespace rep = qel::report;

constexpr double kPointsPerMm = 72.0 / 25.4;
const QString kThanks = QStringLiteral("Thank you for your order");

class ReportDesignerEndToEnd : public ClientOnBothBackends {
protected:
    bool logsOnInSetUp() const override { return false; }
    void TearDown() override
    {
        qel::printing::currentPrinter().setOutputFileName(QString());
        ClientOnBothBackends::TearDown();
    }
    bool tools(const QString& item) { return screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), item}); }
    QString storedInvoiceReport()
    {
        return db(QStringLiteral("SELECT RepDescription FROM GRReport WHERE Code = 'SDInvoice'"));
    }
    // The list of reports with the cursor on the sales invoice's row.
    bool standOnTheInvoiceReport()
    {
        QMdiSubWindow* list = openFromNavigator({QStringLiteral("Settings")}, QStringLiteral("Reports (list)"));
        if (!list)
            return false;
        QAbstractItemView* rows = Screen::views(list).value(0);
        std::pair<int, int> at{-1, -1};
        if (!rows || !screen.waitFor([&] { return (at = Screen::find(rows, QStringLiteral("Sales invoice"))).first >= 0; }))
            return false;
        return screen.clickCell(rows, 0, at.second) && screen.arrowTo(rows, at.first, at.second);
    }
    static ReportDesignerWindow* shownDesigner()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ReportDesignerWindow*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    static void drag(QWidget* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
    // The user's work in the designer while the edit cycle waits for it.
    void workInDesigner(ReportDesignerWindow* w);
    // An invoice opened from its list and printed to the preview by Ctrl+E;
    // the preview window (null when none became active).
    PreviewWindow* previewOfAnInvoice()
    {
        if (!openInvoice(invoiceWithThreeRows()))
            return nullptr;
        screen.key(Qt::Key_E, Qt::ControlModifier);
        PreviewWindow* preview = nullptr;
        screen.waitFor([&] {
            QMdiSubWindow* sub = area()->activeSubWindow();
            preview = sub ? qobject_cast<PreviewWindow*>(sub->widget()) : nullptr;
            return preview && preview->active();
        });
        return preview && preview->active() ? preview : nullptr;
    }
    // Whether the Tools menu shows Modify Report enabled (the menu closed again).
    bool modifyReportEnabled()
    {
        QMenu* menu = screen.openMenu(mainWindow(), QStringLiteral("Tools"));
        bool enabled = false;
        bool shown = false;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->isVisible() && QString(a->text()).remove(QLatin1Char('&')) == QLatin1String("Modify Report")) {
                shown = true;
                enabled = a->isEnabled();
            }
        EXPECT_TRUE(shown) << "the Tools menu has no Modify Report";
        screen.key(Qt::Key_Escape);
        return enabled;
    }
};

// The first word of the page with this text.
const qeltest::PdfWord* word(const std::vector<qeltest::PdfWord>& words, const QString& text)
{
    for (const qeltest::PdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

void ReportDesignerEndToEnd::workInDesigner(ReportDesignerWindow* w)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sales invoice - Report Designer"));
    QWidget* view = w->canvas()->viewport();
    const auto at = [&](ElementRef ref) { return w->canvas()->viewPoint(w->canvas()->elementRect(ref).center()); };
    // The partner block: its caption, name, address and the two numbers.
    const rep::ReportBand& head = w->document().definition().bands[0];
    ASSERT_EQ(head.elements[1].text, QStringLiteral("Partner"));
    screen.click(view, at({0, 1}));
    for (int e = 2; e <= 5; ++e)
        screen.click(view, at({0, e}), Qt::ShiftModifier);
    ASSERT_EQ(w->canvas()->selection().size(), 5u);
    // Dragged 5 mm right and 8 mm down (and a little more, which the snap takes).
    const QPoint from = at({0, 1});
    drag(view, from, w->canvas()->viewPoint(w->canvas()->elementRect({0, 1}).center() + QPointF(5.3, 8.2)));
    EXPECT_DOUBLE_EQ(w->document().definition().bands[0].elements[1].x, 5);
    EXPECT_DOUBLE_EQ(w->document().definition().bands[0].elements[5].y, 37);

    // A report footer with a text, widened by its handle, the text typed in the panel.
    ASSERT_TRUE(screen.chooseMenu(w, {QStringLiteral("Insert"), QStringLiteral("Band"), QStringLiteral("Report Footer")}));
    ASSERT_TRUE(screen.chooseMenu(w, {QStringLiteral("Insert"), QStringLiteral("Text")}));
    ASSERT_EQ(w->canvas()->selection().size(), 1u);
    const ElementRef made = w->canvas()->selection().front();
    ASSERT_EQ(w->document().definition().bands[size_t(made.band)].kind, rep::BandKind::ReportFooter);
    const QRectF r = w->canvas()->elementRect(made);
    drag(view, w->canvas()->viewPoint(r.bottomRight() - QPointF(0.2, 0.2)),
         w->canvas()->viewPoint(r.bottomRight() + QPointF(60, 0)));
    QLineEdit* content = w->properties()->contentBox();
    screen.click(content);
    screen.key(Qt::Key_A, Qt::ControlModifier);
    screen.type(kThanks);
    screen.key(Qt::Key_Return);
    const rep::ReportElement& footer = w->document().definition().bands[size_t(made.band)].elements[size_t(made.element)];
    EXPECT_EQ(footer.text, kThanks);
    EXPECT_GE(footer.width, 80);

    // A walk under a display: the window with a field selected, kept as a picture.
    const QString shots = qEnvironmentVariable("QEL_WALK_SHOTS");
    if (!shots.isEmpty()) {
        screen.click(view, at({0, 2}));
        w->grab().save(shots + QStringLiteral("/designer.png"));
    }

    // Saved by its keys, then closed through the menu.
    screen.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w->windowTitle().endsWith(QLatin1Char('*')));
}

TEST_P(ReportDesignerEndToEnd, TheAdministratorMovesThePartnerBlockAddsAFooterTextAndTheInvoicePrintsThem)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    const QString before = storedInvoiceReport();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(standOnTheInvoiceReport());

    // The designer's window opens while the cycle waits; the user works in it and closes it.
    bool worked = false;
    std::function<void()> poll;
    poll = [&] {
        ReportDesignerWindow* w = shownDesigner();
        if (!w) {
            QTimer::singleShot(20, poll);
            return;
        }
        worked = true;
        workInDesigner(w);
        // Closed whatever happened, so the cycle goes on; unsaved changes are dropped.
        screen.answer(QStringLiteral("No"));
        if (!screen.chooseMenu(w, {QStringLiteral("File"), QStringLiteral("Close")}))
            w->close();
    };
    QTimer::singleShot(0, poll);
    ASSERT_TRUE(tools(QStringLiteral("Modify Report")));
    ASSERT_TRUE(screen.waitFor([&] { return worked && !shownDesigner(); }));
    screen.forgetPlans();
    EXPECT_TRUE(screen.takeBoxes().empty()) << screen.unplanned().join(QLatin1Char('|')).toStdString();

    // Stored: the block at its new place and the footer's text.
    ASSERT_TRUE(screen.waitFor([&] { return storedInvoiceReport() != before; }));
    const rep::ReportDefinition stored = rep::readDefinition(storedInvoiceReport().toUtf8());
    EXPECT_DOUBLE_EQ(stored.bands[0].elements[1].x, 5);
    EXPECT_DOUBLE_EQ(stored.bands[0].elements[1].y, 22);
    ASSERT_EQ(stored.bands.back().kind, rep::BandKind::ReportFooter);
    ASSERT_EQ(stored.bands.back().elements.size(), 1u);
    EXPECT_EQ(stored.bands.back().elements[0].text, kThanks);

    // An invoice printed to a PDF file holds both.
    const QString pdf = path(QStringLiteral("invoice.pdf"));
    QPrinter& printer = qel::printing::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QMdiSubWindow* doc = openInvoice(invoiceWithThreeRows());
    ASSERT_TRUE(doc);
    screen.key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return QFile::exists(pdf); }));
    EXPECT_TRUE(screen.takeBoxes().empty());
    const std::vector<qeltest::PdfWord> words = qeltest::pdfWords(pdf);
    QStringList all;
    for (const qeltest::PdfWord& w : words)
        all << w.text;
    EXPECT_TRUE(all.join(QLatin1Char(' ')).contains(kThanks)) << all.join(QLatin1Char(' ')).toStdString();
    // The caption "Partner" against "Date:", which stayed: 88 mm left of it at
    // first, now 83 mm left and 8 mm lower.
    const qeltest::PdfWord* partner = word(words, QStringLiteral("Partner"));
    const qeltest::PdfWord* date = word(words, QStringLiteral("Date:"));
    ASSERT_TRUE(partner && date) << all.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(partner->page, date->page);
    EXPECT_NEAR(date->xMin - partner->xMin, 83 * kPointsPerMm, 1.0);
    EXPECT_NEAR(partner->yMin - date->yMin, 8 * kPointsPerMm, 1.0);
}

TEST_P(ReportDesignerEndToEnd, FromAnInvoicesPreviewTheAdministratorReachesTheDesigner)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    const QString before = storedInvoiceReport();
    ASSERT_TRUE(previewOfAnInvoice());
    EXPECT_TRUE(modifyReportEnabled());
    QString title;
    std::function<void()> poll;
    poll = [&] {
        ReportDesignerWindow* w = shownDesigner();
        if (!w) {
            QTimer::singleShot(20, poll);
            return;
        }
        title = w->windowTitle();
        if (!screen.chooseMenu(w, {QStringLiteral("File"), QStringLiteral("Close")}))
            w->close();
    };
    QTimer::singleShot(0, poll);
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Modify Report")}));
    ASSERT_TRUE(screen.waitFor([&] { return !title.isEmpty() && !shownDesigner(); }));
    EXPECT_EQ(title, QStringLiteral("Sales invoice - Report Designer"));
    // Closed unchanged: nothing stored, nothing told, and the status bar no
    // longer says the report is being edited.
    EXPECT_TRUE(screen.takeBoxes().empty()) << screen.unplanned().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedInvoiceReport(), before);
    EXPECT_FALSE(statusText().contains(QStringLiteral("Editing report"))) << statusText().toStdString();
    EXPECT_FALSE(statusText().contains(QStringLiteral("Saving report"))) << statusText().toStdString();
}

TEST_P(ReportDesignerEndToEnd, FromAnInvoicesPreviewTheClerkCannotModifyTheReport)
{
    startClient();
    logOn(QStringLiteral("Clerk"), QStringLiteral("demo"));
    const QString before = storedInvoiceReport();
    ASSERT_FALSE(before.isEmpty());
    PreviewWindow* preview = previewOfAnInvoice();
    ASSERT_TRUE(preview);
    // Greyed in the menu, so the menu cannot choose it.
    EXPECT_FALSE(modifyReportEnabled());
    EXPECT_FALSE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Modify Report")}));
    // The command reaching the preview anyway (a script, a key of its own)
    // is refused with the reason; no designer opens.
    screen.answer(QStringLiteral("OK"));
    qel::Args none;
    preview->Execute(QStringLiteral("cmdModifyReport"), none);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); }));
    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, qel::UIStrings::GetUIString(qel::output::reporttext::NoModifyRight));
    EXPECT_FALSE(shownDesigner());
    EXPECT_EQ(storedInvoiceReport(), before);
}

QEL_DATA_BACKENDS(ReportDesignerEndToEnd);

}  // namespace
}  // namespace acctest
