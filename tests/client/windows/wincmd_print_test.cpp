// The print family of the data windows on the demo database: what each
// window tells its document before it prints (the current and selected rows
// of the list, the shown record of a document window, a statement sheet's
// parameters) and the request it hands to the document's reports; fast
// print's report from its first parameter.
#include "client/grid/grid_fixture.h"
#include "windows_fixture.h"
#include "wincmd_fixture.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/windows/datawindow.h"
#include "shared/collections.h"

#include <QtWidgets/QMdiArea>

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

// What the document's reports were asked, with the print context the
// window had set by then.
struct PrintAsked {
    // Held by value, so the request can still be checked after the window's command has returned.
    ReportPrintRequest request;
    // Stays 0 both when the document has no selection object and when that object is empty; the
    // tests don't tell the two apart.
    std::size_t selectedRows = 0;
    bool hasBookmark = false;
};

// Keeps plain references to the document and to the fixture's list. The document is given this
// object as a shared pointer, so a shared pointer back would make a cycle that frees neither.
class ReportsRecorder : public DocumentReports {
public:
    ReportsRecorder(QELDocObject& doc, std::vector<PrintAsked>& asked) : m_doc(doc), m_asked(asked) {}
    bool DataPrint(const ReportPrintRequest& request) override
    {
        // The context is read during the call, not after it. A window that set its bookmarks only
        // after asking for the print would be recorded with 0 rows and no bookmark, and the test
        // would fail.
        m_asked.push_back({request, m_doc.prnSelBookmarks ? m_doc.prnSelBookmarks->size() : 0,
                           !m_doc.prnBookmark.isNull() && !m_doc.prnBookmark.isEmpty()});
        return true;
    }

private:
    QELDocObject& m_doc;
    std::vector<PrintAsked>& m_asked;
};

// A statement sheet's report parameters.
class ParameterSheet : public CmdSheet {
public:
    // Builds a new bag on each call, with the value 2024 under the key Year. The tests check only
    // whether parameters reached the request, not what they hold.
    Variant ParametersCollection() const override
    {
        auto bag = std::make_shared<SCollection>();
        bag->Add(Variant(QStringLiteral("2024")), QStringLiteral("Year"));
        return Variant(ObjectPtr(bag));
    }
};

using wintest::kPriceListForm;

class PrintCommands : public gridtest::GridTest {
protected:
    void TearDown() override
    {
        // The area goes first, so that the windows inside it are destroyed while the hooks and the
        // base fixture's set-up still stand.
        m_area.reset();
        window::hooks() = window::WindowHooks();
        GridTest::TearDown();
    }
    // Sends three arguments, the last two missing. A command given without a parameter therefore
    // gets a missing first argument, not an empty list.
    static bool command(IQELCommands& target, const QString& name, Variant first = Variant::missing())
    {
        Args params{std::move(first), Variant::missing(), Variant::missing()};
        return target.Execute(name, params);
    }
    // Each recorder made here appends to the one m_asked list, so a test must clear the list
    // before it counts the requests of the next command.
    void record(QELDocObject& doc) { doc.setReports(std::make_shared<ReportsRecorder>(doc, m_asked)); }

    std::unique_ptr<QMdiArea> m_area;
    std::vector<PrintAsked> m_asked;
};

TEST_F(PrintCommands, TheListPrintsItsCurrentAndSelectedRowsAndFastPrintTakesItsReport)
{
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(900, 700);
    m_area->show();
    DataWindow* w = wintest::openListForm(*m_area, kPriceListForm, QStringLiteral("GRPriceList"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->grid());
    record(*w->docOB);
    grid::GridModel* model = w->grid()->model();
    // Rows 0, 1 and 2 are used below: row 0 is clicked, rows 1 and 2 are selected.
    ASSERT_GE(model->cacheRows(), 3);
    gridtest::clickCell(*w->grid(), 0, 0);
    // Select without Clear adds to the selection, so row 2 joins row 1 instead of replacing it.
    for (int row : {1, 2})
        w->grid()->GridCtrl()->selectionModel()->select(
            QItemSelection(model->index(row, 0), model->index(row, model->columnCount() - 1)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settle();
    // Checked before any command runs, because the two selected rows expected of each request
    // below rest on it.
    ASSERT_EQ(w->grid()->SelBookmarks().size(), 2u);

    struct Case {
        const char* command;
        Variant parameter;
        int32_t mode;
        int32_t reportId;
    };
    // The report ID is expected from a number and from text that reads as one: 17 and "17" both
    // give 17, while "x" and a missing parameter give 0. The command in capitals shows that names
    // match in any case.
    const std::vector<Case> cases = {
        {"cmdFilePrint", Variant::missing(), reportmode::Print, 0},
        {"cmdFilePreview", Variant::missing(), reportmode::Preview, 0},
        {"cmdFilePreviewEx", Variant::missing(), reportmode::PreviewChoice, 0},
        {"cmdFilePrintFast", Variant::missing(), reportmode::PrintNow, 0},
        {"CMDFILEPRINTFAST", Variant(17), reportmode::PrintNow, 17},
        {"cmdFilePrintFast", Variant(QStringLiteral("17")), reportmode::PrintNow, 17},
        {"cmdFilePrintFast", Variant(QStringLiteral("x")), reportmode::PrintNow, 0},
        {"cmdFileMassMail", Variant::missing(), reportmode::MassMail, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_asked.clear();
        EXPECT_TRUE(command(*w, QLatin1String(c.command), c.parameter));
        ASSERT_EQ(m_asked.size(), 1u);
        const PrintAsked& a = m_asked.front();
        EXPECT_EQ(a.request.mode, c.mode);
        EXPECT_EQ(a.request.reportId, c.reportId);
        // The values from here to the bookmark are the same for each case: whatever the mode, the
        // list marks the request as its own, passes neither a selection nor parameters, and asks
        // for selection type 1.
        EXPECT_TRUE(a.request.fromBrowser);
        EXPECT_TRUE(a.request.selection.isMissing());
        EXPECT_FALSE(a.request.parameters);
        EXPECT_EQ(a.request.defaultSelectionType, 1);
        EXPECT_EQ(a.selectedRows, 2u);
        EXPECT_TRUE(a.hasBookmark);
    }
}

// The document windows: the record shown; a statement's sheet passes its
// parameters; the multi-sheet window prints its current sheet's document
// and leaves a bank statement sheet alone; fast print takes the report of
// the functions menu as in the list.
TEST_F(PrintCommands, DocumentWindowsPrintTheirRecordWithAStatementsParameters)
{
    // The one article ID filters the data of the statement types too; what differs between the
    // cases is the type and the window kind.
    const QString article = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRArticle"));
    struct Case {
        const char* what;
        WindowKind kind;
        const char* type;
        // When false, the command must still answer true but no request may reach the reports; the
        // parameters field is then not looked at.
        bool printed;
        bool parameters;
    };
    // The type in small letters must get its parameters like the one in mixed case.
    const std::vector<Case> cases = {
        {"a register in its window", WindowKind::Sheet, "GRArticle", true, false},
        {"a bank statement in its window", WindowKind::Sheet, "BPStatement", true, true},
        {"a cash statement in its window", WindowKind::Sheet, "wpstatement", true, true},
        {"a register on a tab", WindowKind::MultiSheet, "GRArticle", true, false},
        {"a bank statement on a tab", WindowKind::MultiSheet, "BPStatement", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_asked.clear();
        CmdWindow w(c.kind);
        DocObjectPtr doc = w.m_doc;
        if (c.kind == WindowKind::MultiSheet) {
            // The first sheet is left null and current counts from 1, so 2 means sheets[1]. Only
            // that sheet's document gets a recorder, so a command that went to the window's own
            // document would leave nothing in m_asked.
            w.sheets.push_back(nullptr);
            w.sheets.push_back(std::make_unique<CmdSheet>());
            w.current = 2;
            doc = w.sheets[1]->doc;
        } else {
            // The register's window gets this sheet as well, though its request must carry no
            // parameters. That shows the choice hangs on the data's type and not on what the sheet
            // can offer. The sheet shares the window's document, where the recorder is set.
            auto sheet = std::make_unique<ParameterSheet>();
            sheet->doc = w.m_doc;
            w.sheets[0] = std::move(sheet);
        }
        doc->setServerID(1);
        doc->setDataOB(dataObject(QLatin1String(c.type), QStringLiteral("ID=") + article));
        record(*doc);
        Args params{Variant::missing()};
        EXPECT_TRUE(runWindowCommand(w, QStringLiteral("cmdFilePreviewEx"), params));
        ASSERT_EQ(m_asked.size(), c.printed ? 1u : 0u);
        // Nothing was recorded, so front() below would read an empty vector. Fast print is not
        // tried for this case either.
        if (!c.printed)
            continue;
        const PrintAsked& a = m_asked.front();
        EXPECT_EQ(a.request.mode, reportmode::PreviewChoice);
        EXPECT_FALSE(a.request.fromBrowser);
        EXPECT_EQ(a.request.reportId, 0);
        EXPECT_EQ(a.selectedRows, 0u);
        EXPECT_EQ(bool(a.request.parameters), c.parameters);

        // A report of the functions menu: fast print with its ID.
        m_asked.clear();
        // The same window is used again with a single argument; 23 must arrive as the report ID,
        // whereas the preview before it carried 0.
        Args report{Variant(23)};
        EXPECT_TRUE(runWindowCommand(w, QStringLiteral("cmdFilePrintFast"), report));
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked.front().request.mode, reportmode::PrintNow);
        EXPECT_EQ(m_asked.front().request.reportId, 23);
    }
}

}  // namespace
