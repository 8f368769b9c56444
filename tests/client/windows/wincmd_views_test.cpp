// The information views of the data windows: the conditions they open their
// forms with, the forms they pick, the record they find, over a fake window
// and over a copy of the demo database; the tool tips, the company look-up
// of the first sheet and the outside device's handler.
#include "client/windows/wincmd_fixture.h"

#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/grid/grid_fixture.h"
#include "client/scripting/docscripts.h"
#include "client/windows/commands/info_views.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

// A record of its own (a free client cache) with the fields given.
SDObjectPtr recordOf(const std::vector<std::pair<const char*, Variant>>& fields)
{
    ds::CachePtr cache = ds::QELObjCache::createClient();
    cache->Open();
    cache->AddNew();
    for (const auto& [name, value] : fields)
        cache->setField(QLatin1String(name), value);
    SDObjectPtr data = SDObject::create();
    data->InitInDirect(cache, 1);
    return data;
}

// What a view asked the window's link form cache for: the window it made
// and what it showed there.
struct Opened {
    LinkFormRequest link;
    ShowRequest shown;
};

// A link window that keeps what it was shown with.
class ShownWindow : public IQELForm {
public:
    explicit ShownWindow(std::vector<Opened>& opened) : m_opened(opened) {}
    bool Show(ShowRequest& request) override
    {
        m_opened.back().shown = request;
        return true;
    }

private:
    std::vector<Opened>& m_opened;
};

// Records every link window the views open (through the form cache or the
// scripts' "Doc").
struct LinkRecorder {
    LinkRecorder()
    {
        documentHooks().createLinkForm = [this](LinkFormRequest& r) -> IQELForm* {
            opened.push_back({r, ShowRequest()});
            windows.push_back(std::make_unique<ShownWindow>(opened));
            return windows.back().get();
        };
    }
    std::vector<Opened> opened;
    std::vector<std::unique_ptr<ShownWindow>> windows;
};

// The scripts of a document: only their "Doc", the real one.
class ProxyScripts : public DocumentScripts {
public:
    explicit ProxyScripts(QELDocObject& doc)
        : m_proxy(std::make_shared<scripting::DocProxy>(
              std::static_pointer_cast<QELDocObject>(doc.shared_from_this()), nullptr, QString()))
    {
    }
    ObjectPtr proxy() const override { return m_proxy; }

private:
    ObjectPtr m_proxy;
};

void giveScripts(QELDocObject& doc)
{
    documentHooks().initScripts = [](QELDocObject& d, const ObjectPtr&) { return std::make_shared<ProxyScripts>(d); };
    docInitScript(doc, nullptr);
}

constexpr int32_t kAnyDocumentKind = doc::formkind::Document | doc::formkind::Information;
constexpr int32_t kBookingKinds = doc::formkind::MultiSheet | kAnyDocumentKind;

// The change log's condition: the record's ID as an integer, its type (a
// document's DocName and RefType) as quoted literals, and the transactions.
TEST(InfoViews, ChangeLogConditions)
{
    const struct {
        const char* type;
        bool document;
        const char* docName;
        const char* refType;
        Variant id;
        const char* filter;
    } cases[] = {
        {"SDInvoice", true, "", "", Variant(15), "RECID=15 AND (QELTYPE='SDInvoice' OR QELTYPE='TRANSACTION')"},
        {"SDInvoice", true, "", "", Variant(7), "RECID=7 AND (QELTYPE='SDInvoice' OR QELTYPE='TRANSACTION')"},
        {"GDocument", true, "SDInvoice", "SDOrder", Variant(3),
         "RECID=3 AND (QELTYPE='SDInvoice' OR QELTYPE='SDOrder' OR QELTYPE='TRANSACTION')"},
        {"GDocument", true, "", "PDInvoice", Variant(4), "RECID=4 AND (QELTYPE='PDInvoice' OR QELTYPE='TRANSACTION')"},
        // A document whose DocName is its RefType: one term.
        {"SDInvoice", true, "SDInvoice", "sdinvoice", Variant(5), "RECID=5 AND (QELTYPE='SDInvoice' OR QELTYPE='TRANSACTION')"},
        {"SDInvoice", true, "SDInvoice", "", Variant(6), "RECID=6 AND (QELTYPE='SDInvoice' OR QELTYPE='TRANSACTION')"},
        {"GRCompany", false, "x", "y", Variant(9), "RECID=9 AND (QELTYPE='GRCompany' OR QELTYPE='TRANSACTION')"},
        // No ID, or one that is no number: 0.
        {"GRCompany", false, "", "", Variant(), "RECID=0 AND (QELTYPE='GRCompany' OR QELTYPE='TRANSACTION')"},
        {"GRCompany", false, "", "", Variant(QStringLiteral("5 OR 1=1")),
         "RECID=0 AND (QELTYPE='GRCompany' OR QELTYPE='TRANSACTION')"},
        {"GRCompany", false, "", "", Variant(QStringLiteral("12")),
         "RECID=12 AND (QELTYPE='GRCompany' OR QELTYPE='TRANSACTION')"},
        // A value with apostrophes stays one literal.
        {"GDocument", true, "x' OR '1'='1", "SDOrder", Variant(2),
         "RECID=2 AND (QELTYPE='x'' OR ''1''=''1' OR QELTYPE='SDOrder' OR QELTYPE='TRANSACTION')"},
        {"GDocument", true, "", "a'b", Variant(2), "RECID=2 AND (QELTYPE='a''b' OR QELTYPE='TRANSACTION')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changeLogFilter(QLatin1String(c.type), c.document, QString::fromUtf8(c.docName),
                                  QString::fromUtf8(c.refType), c.id),
                  QString::fromUtf8(c.filter))
            << c.filter;
}

class InfoViewCommands : public WinCmdTest {
protected:
    LinkRecorder links;
};

// The booking views by the document's state: the booked entries, the
// booking errors, or nothing; as a document window that reads again.
TEST_F(InfoViewCommands, BookingByTheDocumentsState)
{
    const struct {
        const char* state;
        const char* form;   // "" none
    } cases[] = {
        {"OK", "QELLausend"}, {"ok", "QELLausend"}, {"SE", "QELLausendiVahe"}, {"de", "QELLausendiVahe"},
        {"", ""},            {"XX", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        links.opened.clear();
        CmdWindow w(WindowKind::List);
        w.m_doc->setDataOB(recordOf({{"ID", Variant(7)}, {"Bookstate", Variant(QString::fromLatin1(c.state))}}));
        EXPECT_TRUE(run(w, QStringLiteral("cmdViewBookingInfo")));
        if (*c.form == 0) {
            EXPECT_TRUE(links.opened.empty());
            continue;
        }
        ASSERT_EQ(links.opened.size(), 1u);
        const Opened& o = links.opened[0];
        EXPECT_EQ(o.link.formId, QLatin1String(c.form));
        EXPECT_EQ(o.link.kind, kBookingKinds);
        EXPECT_EQ(o.link.filter, QStringLiteral("IDDoc=7"));
        const auto params = std::dynamic_pointer_cast<ds::IQELParamsImpl>(o.shown.params);
        ASSERT_TRUE(params);
        EXPECT_TRUE(params->Item(QStringLiteral("NeedRefresh")).isTrue());
    }
}

// The article views find the article of the list's row, or of the active
// part of the (current) sheet: its last purchases and open orders as lists
// of its rows, its information as its own form.
TEST_F(InfoViewCommands, ArticleViewsFindTheArticleOfTheRowOrOfTheActivePart)
{
    const struct {
        WindowKind kind;
        bool fromSheet;   // the record is the sheet's active part's
        Variant article;
        int32_t id;
    } cases[] = {
        {WindowKind::List, false, Variant(5), 5},
        {WindowKind::List, false, Variant(), 0},
        {WindowKind::Sheet, true, Variant(12), 12},
        {WindowKind::Sheet, true, Variant(QStringLiteral("x")), 0},
        {WindowKind::MultiSheet, true, Variant(8), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.article.toText().toStdString());
        CmdWindow w(c.kind);
        if (c.kind == WindowKind::MultiSheet) {
            w.sheets.push_back(std::make_unique<CmdSheet>());
            w.sheets.push_back(std::make_unique<CmdSheet>());
            w.current = 2;
        }
        const SDObjectPtr row = recordOf({{"ID", Variant(99)}, {"IDGRArticle", c.article}});
        if (c.fromSheet)
            static_cast<CmdSheet*>(w.sheet())->values.insert(QStringLiteral("getActiveObject"), Variant(ObjectPtr(row)));
        else
            w.m_doc->setDataOB(row);
        links.opened.clear();
        EXPECT_TRUE(run(w, QStringLiteral("cmdViewLastPurchase")));
        EXPECT_TRUE(run(w, QStringLiteral("cmdViewOrderedArticles")));
        EXPECT_TRUE(run(w, QStringLiteral("cmdViewArticleInfo")));
        const QString filter = QStringLiteral("IDGRArticle=") + QString::number(c.id);
        // Last purchases only of an article; the others also without one.
        const std::size_t lists = c.id == 0 ? 1 : 2;
        ASSERT_EQ(links.opened.size(), lists + 1);
        if (c.id != 0) {
            EXPECT_EQ(links.opened[0].link.formId, QStringLiteral("QELViimasedOstud"));
            EXPECT_EQ(links.opened[0].link.kind, doc::formkind::List);
            EXPECT_EQ(links.opened[0].link.filter, filter);
            EXPECT_EQ(links.opened[0].link.order, QStringLiteral("ID DESC"));
        }
        const Opened& ordered = links.opened[lists - 1];
        EXPECT_EQ(ordered.link.formId, QStringLiteral("QELTellitudKaup"));
        EXPECT_EQ(ordered.link.filter, filter);
        const Opened& info = links.opened[lists];
        EXPECT_EQ(info.link.formId, QStringLiteral("QELKaubaInfo"));
        EXPECT_EQ(info.link.kind, kAnyDocumentKind);
        EXPECT_EQ(info.shown.dataId, c.id);
        EXPECT_TRUE(info.link.filter.isEmpty());
    }
    // A sheet without an active part: no article, nothing but the forms that open without one.
    CmdWindow w(WindowKind::Sheet);
    links.opened.clear();
    EXPECT_TRUE(run(w, QStringLiteral("cmdViewLastPurchase")));
    EXPECT_TRUE(links.opened.empty());
}

// The tool tips switch the (current sheet's) document's setting and show it
// as the command's checked state; without a sheet nothing switches.
TEST_F(InfoViewCommands, ToolTipsSwitchAndShowTheirState)
{
    CmdWindow list(WindowKind::List);
    const bool first = list.m_doc->bShowToolTips();
    EXPECT_TRUE(run(list, QStringLiteral("cmdViewToolTips")));
    EXPECT_EQ(list.m_doc->bShowToolTips(), !first);
    EXPECT_EQ(registry->checked[QStringLiteral("cmdViewToolTips")], !first);
    EXPECT_TRUE(run(list, QStringLiteral("cmdViewToolTips")));
    EXPECT_EQ(list.m_doc->bShowToolTips(), first);
    EXPECT_EQ(registry->checked[QStringLiteral("cmdViewToolTips")], first);

    CmdWindow tabs(WindowKind::MultiSheet);
    tabs.current = 0;
    EXPECT_FALSE(run(tabs, QStringLiteral("cmdViewToolTips")));
    tabs.sheets.push_back(std::make_unique<CmdSheet>());
    tabs.current = 1;
    EXPECT_TRUE(run(tabs, QStringLiteral("cmdViewToolTips")));
    EXPECT_EQ(tabs.sheets[0]->doc->bShowToolTips(), !first);
    EXPECT_EQ(tabs.m_doc->bShowToolTips(), first);
}

// "cmd_ExtDevice" runs the form's handler in the single-sheet window only.
TEST_F(InfoViewCommands, OutsideDeviceOnlyInTheSingleSheetWindow)
{
    for (const WindowKind kind : {WindowKind::List, WindowKind::Sheet, WindowKind::MultiSheet}) {
        SCOPED_TRACE(int(kind));
        scriptsRun.clear();
        CmdWindow w(kind);
        if (kind == WindowKind::MultiSheet)
            w.sheets.push_back(std::make_unique<CmdSheet>());
        const bool handled = kind == WindowKind::Sheet;
        EXPECT_EQ(run(w, QStringLiteral("cmd_ExtDevice")), handled);
        EXPECT_EQ(scriptsRun, handled ? QStringList{QStringLiteral("*Doc_ExtDevice")} : QStringList());
    }
}

// The company look-up of the multi-sheet window is the first sheet's,
// whichever sheet is current; before it is loaded there is none.
TEST_F(InfoViewCommands, CompanyLookUpOfTheFirstSheet)
{
    CmdWindow tabs(WindowKind::MultiSheet);
    tabs.sheets.push_back(nullptr);
    tabs.sheets.push_back(std::make_unique<CmdSheet>());
    tabs.current = 2;
    EXPECT_FALSE(run(tabs, QStringLiteral("cmdViewCreditDefaults")));
    tabs.sheets[0] = std::make_unique<CmdSheet>();
    EXPECT_TRUE(run(tabs, QStringLiteral("cmdViewCreditDefaults")));
    CmdWindow list(WindowKind::List);
    EXPECT_TRUE(run(list, QStringLiteral("cmdViewCreditDefaults")));
}

// ---------------------------------------------------------------- on the demo database

class ViewsOnDemo : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        registry = std::make_shared<CmdRegistry>();
        documentHooks().commands = registry;
        links = std::make_unique<LinkRecorder>();
    }
    void TearDown() override
    {
        links.reset();
        GridTest::TearDown();
    }
    // A list window's fake on the rows of the type, on the row of the ID.
    std::unique_ptr<CmdWindow> listOn(const QString& type, int32_t id)
    {
        auto w = std::make_unique<CmdWindow>(WindowKind::List);
        w->m_doc->setServerID(1);
        const SDObjectPtr data = dataObject(type, QStringLiteral("ID=") + QString::number(id));
        w->m_doc->setDataOB(data);
        data->Data()->MoveFirst();
        giveScripts(*w->m_doc);
        return w;
    }
    bool run(CmdWindow& w, const QString& command)
    {
        Args params;
        return runWindowCommand(w, command, params);
    }
    int count(const QString& sql) { return dbValue(sql).toInt(); }

    std::shared_ptr<CmdRegistry> registry;
    std::unique_ptr<LinkRecorder> links;
};

// The change log of an invoice: its entries and the transactions, oldest
// first, in the log form the user's setting names; the log has none of its own.
TEST_F(ViewsOnDemo, ChangeLogOfARecord)
{
    const int32_t invoice = count(QStringLiteral("SELECT MIN(ID) FROM SDInvoice"));
    auto w = listOn(QStringLiteral("SDInvoice"), invoice);
    EXPECT_TRUE(run(*w, QStringLiteral("cmdViewLog")));
    ASSERT_EQ(links->opened.size(), 1u);
    const LinkFormRequest& r = links->opened[0].link;
    EXPECT_EQ(r.formId, QStringLiteral("QELLog"));
    EXPECT_EQ(r.kind, doc::formkind::List);
    EXPECT_EQ(r.order, QStringLiteral("TS"));
    EXPECT_EQ(r.filter, QStringLiteral("RECID=%1 AND (QELTYPE='SDInvoice' OR QELTYPE='TRANSACTION')").arg(invoice));

    // The user's own log form.
    m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("GlobalForms"), QStringLiteral("Log"),
                                       Variant(QStringLiteral("MyLog")));
    auto again = listOn(QStringLiteral("SDInvoice"), invoice);
    EXPECT_TRUE(run(*again, QStringLiteral("cmdViewLog")));
    ASSERT_EQ(links->opened.size(), 2u);
    EXPECT_EQ(links->opened[1].link.formId, QStringLiteral("MyLog"));

    // A window over the log itself shows no log of the log.
    auto log = listOn(QStringLiteral("QELLog"), 0);
    EXPECT_TRUE(run(*log, QStringLiteral("cmdViewLog")));
    EXPECT_EQ(links->opened.size(), 2u);
}

// The payments of an invoice: a form over the invoice's row alone, read
// again by its ID into a cache of its own, with the payment rows that paid it.
TEST_F(ViewsOnDemo, PaymentsOverTheDocumentsOwnRow)
{
    const int32_t invoice =
        count(QStringLiteral("SELECT MIN(S.ID) FROM SDInvoice S WHERE EXISTS (SELECT * FROM VDVoucherRow R "
                             "WHERE R.IDSourceDoc = S.ID)"));
    ASSERT_GT(invoice, 0);
    auto w = listOn(QStringLiteral("SDInvoice"), invoice);
    EXPECT_TRUE(run(*w, QStringLiteral("cmdViewPayments")));
    ASSERT_EQ(links->opened.size(), 1u);
    const LinkFormRequest& r = links->opened[0].link;
    EXPECT_EQ(r.formId, QStringLiteral("QELDokMaksed"));
    EXPECT_EQ(r.scriptParent, docScriptProxy(*w->m_doc));
    ASSERT_TRUE(r.dataOB);
    const ds::CachePtr row = r.dataOB->Data();
    ASSERT_TRUE(row);
    EXPECT_NE(row, w->m_doc->DataOB()->Data());
    EXPECT_EQ(row->typeName(), QStringLiteral("QELObjCache"));
    EXPECT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->Field(QStringLiteral("ID")).toLong(), invoice);
    EXPECT_EQ(row->Field(QStringLiteral("ReferenceNo")).toText(),
              dbValue(QStringLiteral("SELECT ReferenceNo FROM GDocument WHERE ID = %1").arg(invoice)));
    const ds::CachePtr payments = r.dataOB->LinkOB(QStringLiteral("SourceDocVDVRow"));
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->RecordCount(),
              count(QStringLiteral("SELECT COUNT(*) FROM VDVoucherRow WHERE IDSourceDoc = %1").arg(invoice)));

    // A stock movement has no payments: nothing opens.
    const int32_t movement = count(QStringLiteral("SELECT MIN(ID) FROM GDocument WHERE DocName = 'DDMovement'"));
    ASSERT_GT(movement, 0);
    auto stock = listOn(QStringLiteral("DDMovement"), movement);
    EXPECT_TRUE(run(*stock, QStringLiteral("cmdViewPayments")));
    EXPECT_EQ(links->opened.size(), 1u);
}

// The related documents of a document: a form over its row of the documents'
// table, with the documents made from it.
TEST_F(ViewsOnDemo, RelatedDocumentsOverTheDocumentsOwnRow)
{
    const int32_t order = count(QStringLiteral(
        "SELECT MIN(O.ID) FROM SDOrder O WHERE EXISTS (SELECT * FROM GDocRel R WHERE R.IDPrevDoc = O.ID)"));
    ASSERT_GT(order, 0);
    auto w = listOn(QStringLiteral("SDOrder"), order);
    EXPECT_TRUE(run(*w, QStringLiteral("cmdViewRelDocs")));
    ASSERT_EQ(links->opened.size(), 1u);
    const LinkFormRequest& r = links->opened[0].link;
    EXPECT_EQ(r.formId, QStringLiteral("QELSeotudDok"));
    ASSERT_TRUE(r.dataOB && r.dataOB->Data());
    EXPECT_EQ(r.dataOB->Data()->TypeName(), QStringLiteral("GDocument"));
    EXPECT_EQ(r.dataOB->Data()->RecordCount(), 1);
    const ds::CachePtr next = r.dataOB->LinkOB(QStringLiteral("GDocRel"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->RecordCount(), count(QStringLiteral("SELECT COUNT(*) FROM GDocRel WHERE IDPrevDoc = %1").arg(order)));

    // A register has no related documents.
    auto company = listOn(QStringLiteral("GRCompany"), count(QStringLiteral("SELECT MIN(ID) FROM GRCompany")));
    EXPECT_TRUE(run(*company, QStringLiteral("cmdViewRelDocs")));
    EXPECT_EQ(links->opened.size(), 1u);
}

// The booking views are offered only where one of their forms exists; the
// template has none.
TEST_F(ViewsOnDemo, BookingIsOfferedOnlyWithItsForm)
{
    auto w = listOn(QStringLiteral("SDInvoice"), count(QStringLiteral("SELECT MIN(ID) FROM SDInvoice")));
    noteViewForms(*w->m_doc);
    EXPECT_FALSE(w->m_doc->canViewBooking);
    w->m_doc->isDocFunc = true;
    w->m_doc->cmdControl = Variant(true);
    const auto booking = [&]() -> std::optional<bool> {
        const auto it = registry->enabled.find(QStringLiteral("cmdViewBookingInfo"));
        return it == registry->enabled.end() ? std::nullopt : std::optional<bool>(it->second);
    };
    w->m_doc->EnableCommands(true, doc::category::All);
    EXPECT_EQ(booking(), false);
    // The user names a form of the database as his booking errors' form.
    m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("GDocument"),
                                       QStringLiteral("BookingErrorsForm"), Variant(QStringLiteral("QELSDInvoiceList")));
    noteViewForms(*w->m_doc);
    EXPECT_TRUE(w->m_doc->canViewBooking);
    w->m_doc->EnableCommands(true, doc::category::All);
    EXPECT_EQ(booking(), true);
}

}  // namespace
