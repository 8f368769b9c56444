#include "client/document/docconst.h"
#include "client/shell/forms/formopen.h"
#include "client/shell/mainwin/mainwindow.h"

#include "../data/servfunc_fixture.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QUuid>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <map>

using namespace qel;

namespace {

// A window that only records what the opener asked of it.
class FakeWindow : public FormWindow {
public:
    // The label has no parent and this class does not delete it; once it sits in an MDI subwindow,
    // that subwindow owns it. The log belongs to the factory, which must outlive its windows.
    FakeWindow(WindowClass c, QString* log) : windowClass(c), m_label(new QLabel), m_log(log) {}
    QWidget* widget() override { return m_label; }
    // Keeps the order and filter as they arrive, so a test sees what the opener made of the
    // request. The request's name goes into the label's text and not into the window title, which
    // leaves the opener to supply a title when ownTitle is empty. Loading does not fail here.
    bool load(const FormRequest& request, const QString& order, const QString& filter) override
    {
        loadedOrder = order;
        loadedFilter = filter;
        m_label->setText(request.name);
        m_label->setWindowTitle(ownTitle);
        return true;
    }
    void focusHeader() override { *m_log += QStringLiteral("focus;"); }

    // The title the next windows give themselves at loading ("" none).
    static inline QString ownTitle;
    // The class the factory was asked for, not one the window worked out itself.
    WindowClass windowClass;
    QString loadedOrder;
    QString loadedFilter;

private:
    QLabel* m_label;
    // Points at FakeFactory::log, shared by the windows of one factory.
    QString* m_log;
};

// Notes the class at each creation, so the size of created tells how many windows were made, and
// an empty list shows that a request was refused before it got this far.
class FakeFactory : public FormWindowFactory {
public:
    std::unique_ptr<FormWindow> create(WindowClass c, const FormRequest&) override
    {
        created.push_back(c);
        return std::make_unique<FakeWindow>(c, &log);
    }
    std::vector<WindowClass> created;
    QString log;
};

// Order sources answered from maps; the filter numbers asked for are kept.
struct FakeOrders {
    // A type without an entry is not in the catalogue, which differs from an entry with both flags
    // off: the first gets no order, the second can still get "ID".
    std::map<QString, OrderSources::TypeEntry> entries;
    // The key is category, slash, name, as in "GDocument/DocumentsOrder"; the system options use
    // the same form.
    std::map<QString, QString> userOptions;
    std::map<QString, QString> systemOptions;
    std::map<int32_t, QString> filters;
    std::vector<int32_t> filtersAsked;

    // The functions hold this and read the maps when called, so later changes to the maps are
    // seen, and the fake must outlive every copy of the sources.
    OrderSources sources()
    {
        OrderSources s;
        s.entry = [this](const QString& type) -> std::optional<OrderSources::TypeEntry> {
            // Uses find and not the index operator, which would add the type and so make it known.
            const auto it = entries.find(type);
            return it == entries.end() ? std::nullopt : std::optional<OrderSources::TypeEntry>(it->second);
        };
        s.userOption = [this](const QString& c, const QString& n) { return userOptions[c + QLatin1Char('/') + n]; };
        s.systemOption = [this](const QString& c, const QString& n) {
            return systemOptions[c + QLatin1Char('/') + n];
        };
        // The number is noted before the look-up, so a request for a filter that does not exist is
        // recorded too.
        s.filterTerms = [this](int32_t id) {
            filtersAsked.push_back(id);
            return filters[id];
        };
        return s;
    }
};

// Parameter tables in memory: rows of (id, user, form, shortcut); a table
// may lack the form columns or the user column.
struct FakeReportRows : ReportParameterRows {
    // A 0 in form or shortcut means not set. The row {2, 7, 5, 50} is row 2 of user 7 for form 5
    // and shortcut 50.
    struct Row {
        int32_t id, user, form, shortcut;
    };
    std::vector<Row> rows;
    // When false, ofForm answers nullopt, "the table cannot tell", as opposed to an empty list,
    // "no such row". The caller takes a different path for each.
    bool formColumns = true;
    bool userColumn = true;
    // Starts above the IDs the tests seed, so a row with 100 or more is known to be an added one.
    int32_t nextId = 100;
    // Records writes only; an empty log after a call shows that the row was found and left as it
    // was.
    QStringList log;

    // Shortcut 0 does not look for rows without a shortcut but matches any row of the user's form.
    std::optional<std::vector<int32_t>> ofForm(const QString&, int32_t user, int32_t formId,
                                               int32_t shortcutId) override
    {
        if (!formColumns)
            return std::nullopt;
        return ids([&](const Row& r) {
            return r.user == user && r.form == formId && (shortcutId == 0 || r.shortcut == shortcutId);
        });
    }
    // A general row has neither form nor shortcut yet and can be taken over by the first form that
    // needs one.
    std::vector<int32_t> general(const QString&, int32_t user) override
    {
        return ids([&](const Row& r) { return r.user == user && r.form == 0 && r.shortcut == 0; });
    }
    std::optional<std::vector<int32_t>> ofUser(const QString&, int32_t user) override
    {
        if (!userColumn)
            return std::nullopt;
        return ids([&](const Row& r) { return r.user == user; });
    }
    // A new row starts as a general one; it becomes a form's row through a separate stamp, so the
    // log shows both steps in their order.
    int32_t add(const QString& table, int32_t user) override
    {
        rows.push_back({nextId, user, 0, 0});
        log << QStringLiteral("add %1 %2").arg(table).arg(nextId);
        return nextId++;
    }
    void stamp(const QString&, int32_t id, int32_t formId, int32_t shortcutId) override
    {
        for (Row& r : rows)
            if (r.id == id) {
                r.form = formId;
                r.shortcut = shortcutId;
            }
        log << QStringLiteral("stamp %1 %2/%3").arg(id).arg(formId).arg(shortcutId);
    }

private:
    // Returns the matches in the order of the rows, so the first ID is that of the row stored
    // earliest.
    template <typename Pred>
    std::vector<int32_t> ids(Pred pred) const
    {
        std::vector<int32_t> out;
        for (const Row& r : rows)
            if (pred(r))
                out.push_back(r.id);
        return out;
    }
};

TEST(FormKinds, WindowClassAndLinkedKind)
{
    // The value must be exactly one known kind: 3 is 1 and 2 together and gives None, as do 0 and
    // 16. The kinds 2, 8 and 32 share the document window.
    const std::vector<std::pair<int32_t, WindowClass>> classes{
        {1, WindowClass::List},     {2, WindowClass::Document}, {4, WindowClass::MultiSheet},
        {8, WindowClass::Document}, {32, WindowClass::Document}, {0, WindowClass::None},
        {3, WindowClass::None},     {16, WindowClass::None},
    };
    for (const auto& [how, expected] : classes)
        EXPECT_EQ(windowClassFor(how), expected) << how;

    struct Case {
        int32_t formType;
        int32_t asked;
        int32_t expected;
    };
    // Asked for 0, the link opens kind 1. A single kind is kept even when the form type lacks it,
    // as in {1, 4, 4}. 6 leaves the choice between 2 and 4: it becomes 4 when the form type has
    // that bit, {6, 6, 4}, and otherwise 2, {1, 6, 2}.
    const std::vector<Case> linked{
        {2, 0, 1}, {2, 2, 2}, {4, 6, 4}, {1, 2, 2}, {8, 8, 8}, {2 | 32, 32, 32}, {1, 4, 4}, {1, 6, 2}, {6, 6, 4},
    };
    for (const Case& c : linked)
        EXPECT_EQ(linkWindowKind(c.formType, c.asked), c.expected) << c.formType << "/" << c.asked;
}

// The default orders; the documents order is the stored filter's terms when
// they are an order text, and nothing else reaches the query but a number.
TEST(FormOrders, DefaultOrderOfATypeAndTheUsersDocumentsOrder)
{
    FakeOrders fake;
    // The first flag puts SDInvoice under the documents order, the second gives GRArticle its CODE
    // order. The remaining types have neither, so their order follows from the type's name or is
    // the plain ID.
    fake.entries = {{"QELLog", {}},        {"WRHoliday", {}},  {"GRArticle", {false, true}},
                    {"SDInvoice", {true, false}}, {"GRReport", {}}, {"QELOptionList", {}},
                    {"ERPERSON", {}},      {"GRBank", {}}};
    fake.filters = {{5, QStringLiteral("DocDate DESC, Number")}, {6, QStringLiteral("ID; DELETE FROM GRArticle")}};
    struct Case {
        const char* what;
        const char* type;
        const char* userOrder;   // GDocument/DocumentsOrder
        const char* noDocOrder;  // Database/NoDocumentOrder
        const char* lastChange;  // Database/LastStrucChange
        const char* expected;
    };
    // The user's option can be a filter number or an order text. "5" leads to filter 5 and its
    // terms; "5 OR 1=1" is neither, so no filter is read and the order falls back to ID. For the
    // option list, a structure number of 38000 still gives the old order and 39000 the new one.
    const std::vector<Case> cases{
        {"log", "QELLog", "", "", "", "TS DESC"},
        {"holidays", "WRHoliday", "", "", "", "BeginDate"},
        {"register", "GRArticle", "", "", "", "CODE"},
        {"no catalogue entry", "NoSuchType", "", "", "", ""},
        {"documents order", "SDInvoice", "5", "", "", "DocDate DESC, Number"},
        {"terms that are no order", "SDInvoice", "6", "", "", "ID"},
        {"option not a number", "SDInvoice", "5 OR 1=1", "", "", "ID"},
        {"an order the options offer", "SDInvoice", "DocNo DESC", "", "", "DocNo DESC"},
        {"no such filter", "SDInvoice", "77", "", "", "ID"},
        {"documents unordered", "SDInvoice", "", "True", "", ""},
        {"fixed", "GRReport", "", "", "", "CODE"},
        {"person", "ERPERSON", "", "", "", "EREMPLOYEE.CODE"},
        {"old option list", "QELOptionList", "", "", "38000", "Category, Name"},
        {"new option list", "QELOptionList", "", "", "39000", "CSortNo, NSortNo, Category, Name"},
        {"any other", "GRBank", "", "", "", "ID"},
    };
    for (const Case& c : cases) {
        // All three options are written for each case, so none keeps a value from the case before.
        fake.userOptions[QStringLiteral("GDocument/DocumentsOrder")] = QString::fromLatin1(c.userOrder);
        fake.systemOptions[QStringLiteral("Database/NoDocumentOrder")] = QString::fromLatin1(c.noDocOrder);
        fake.systemOptions[QStringLiteral("Database/LastStrucChange")] = QString::fromLatin1(c.lastChange);
        EXPECT_EQ(defaultOrder(QString::fromLatin1(c.type), fake.sources()), QString::fromLatin1(c.expected))
            << c.what;
    }
    // Over all the cases just these three numbers were looked up: an option that is not a plain
    // number does not reach the filter source.
    EXPECT_EQ(fake.filtersAsked, std::vector<int32_t>({5, 6, 77}));
    // An order text comes back trimmed; one that is not an order is dropped whole, not cut at the
    // semicolon.
    EXPECT_EQ(checkedOrder(QStringLiteral(" Name DESC ")), QStringLiteral("Name DESC"));
    EXPECT_EQ(checkedOrder(QStringLiteral("Name; DROP TABLE QELUser")), QString());
}


// A user's parameter row of a report form: made and stamped the first time,
// the same row the next time; his general row is taken over, another user's
// is not; a table without form columns keeps one row per user; a table
// without a user column keeps none.
TEST(ReportRows, TheUsersRowOfEachFormAndShortcut)
{
    const QString t = QStringLiteral("BPParams");
    FakeReportRows fake;
    // Row 1 is user 9's general row; row 2 is user 7's row for form 5 and shortcut 50.
    fake.rows = {{1, 9, 0, 0}, {2, 7, 5, 50}};
    EXPECT_EQ(reportParameterRow(fake, t, 7, 5, 50), 2);
    EXPECT_EQ(reportParameterRow(fake, t, 7, 5, 0), 2) << "no shortcut: any row of the form";
    EXPECT_TRUE(fake.log.isEmpty());

    // User 7 has no row for shortcut 51 and no general row, and row 1 is another user's, so row
    // 100 is added and then stamped. The repeated call below finds it and writes nothing.
    EXPECT_EQ(reportParameterRow(fake, t, 7, 5, 51), 100);
    EXPECT_EQ(fake.log, QStringList({"add BPParams 100", "stamp 100 5/51"}));
    EXPECT_EQ(reportParameterRow(fake, t, 7, 5, 51), 100);
    EXPECT_EQ(fake.log.size(), 2);

    // User 9's general row goes to the first form he opens, once.
    fake.log.clear();
    EXPECT_EQ(reportParameterRow(fake, t, 9, 6, 0), 1);
    EXPECT_EQ(fake.log, QStringList{"stamp 1 6/0"});
    // Row 1 was stamped for form 6 and is no longer general, so form 8 needs a new row.
    EXPECT_EQ(reportParameterRow(fake, t, 9, 8, 80), 101);
    EXPECT_EQ(fake.log, QStringList({"stamp 1 6/0", "add BPParams 101", "stamp 101 8/80"}));

    fake.formColumns = false;
    fake.log.clear();
    // Without form columns the user alone decides. Rows 2 and 100 both belong to user 7 and the
    // first is taken, although form 99 has no row of its own.
    EXPECT_EQ(reportParameterRow(fake, t, 7, 99, 0), 2);
    EXPECT_EQ(reportParameterRow(fake, t, 3, 99, 0), 102);
    EXPECT_EQ(fake.log, QStringList{"add BPParams 102"}) << "one row per user, never stamped";

    // With neither form nor user columns, a row could not be told to be this user's, so the answer
    // is no row at all.
    fake.userColumn = false;
    EXPECT_EQ(reportParameterRow(fake, t, 7, 5, 50), std::nullopt);
}

// Holds the area and the fakes an opener works with. A test fills the fakes and then calls
// opener(), which ties them to a FormOpener through its Host.
class FormOpenerTest : public ::testing::Test {
protected:
    std::unique_ptr<FormOpener> opener()
    {
        FormOpener::Host host;
        // "Secret" is the one type without rights; other types get bits 2 and 4, so the tests
        // choose the refusal through the type's name.
        host.rights = [this](const QString& type, int16_t) { return type == QStringLiteral("Secret") ? 0 : 2 | 4; };
        host.typeName = [](const QString& type, int16_t) -> QString { return type + QStringLiteral(" (translated)"); };
        host.msgBox = [this](const QString& prompt, int32_t style) {
            shown << prompt;
            EXPECT_EQ(style, 48);
            return 1;
        };
        host.orders = orders.sources();
        host.reportRows = reportRows;
        // The user whose parameter rows count; the seeded report rows must carry the same 7 to be
        // found.
        host.userId = [] { return 7; };
        return std::make_unique<FormOpener>(area, factory, host);
    }
    // The shortcut number is also part of the name, as in "Form 7", so a window's title tells
    // which request made it. The form ID keeps its default, which report tests must replace.
    static FormRequest request(int32_t how, int32_t shortcut, const char* type = "GRArticle")
    {
        FormRequest r;
        r.how = how;
        r.name = QStringLiteral("Form %1").arg(shortcut);
        r.shortcutId = shortcut;
        r.objectType = QString::fromLatin1(type);
        return r;
    }

    QMdiArea area;
    FakeFactory factory;
    FakeOrders orders;
    std::shared_ptr<FakeReportRows> reportRows = std::make_shared<FakeReportRows>();
    QStringList shown;
};

TEST_F(FormOpenerTest, EachKindOpensItsWindowClass)
{
    const std::unique_ptr<FormOpener> openerPtr = opener();
    FormOpener& o = *openerPtr;
    for (const auto& [how, expected] : std::vector<std::pair<int32_t, WindowClass>>{
             {1, WindowClass::List}, {2, WindowClass::Document}, {4, WindowClass::MultiSheet},
             {8, WindowClass::Document}, {32, WindowClass::Document}}) {
        // The kind serves as the shortcut too, so openWindowOf can find each window by it. The
        // cast holds because the factory makes nothing but FakeWindow.
        auto* w = static_cast<FakeWindow*>(o.createChild(request(how, how)));
        ASSERT_TRUE(w) << how;
        EXPECT_EQ(w->windowClass, expected) << how;
        EXPECT_EQ(o.openWindowOf(how)->windowTitle(), QStringLiteral("Form %1").arg(how));
    }
    // Kind 16 has no window class, so the opener returns null and the counts below stay at the
    // five windows from the loop.
    EXPECT_FALSE(o.createChild(request(16, 99)));
    EXPECT_EQ(factory.created.size(), 5u);
    EXPECT_EQ(area.subWindowList().size(), 5);
}

// A window that titles itself (with the form's caption in the user's
// language) keeps its title; the request's name (a form's index, say) is
// only the title of a window without one.
TEST_F(FormOpenerTest, AWindowKeepsTheTitleItGivesItself)
{
    const std::unique_ptr<FormOpener> openerPtr = opener();
    // Has to be set before createChild, because the window takes its title while loading.
    FakeWindow::ownTitle = QStringLiteral("Myyntilasku");
    FormRequest r = request(2, 7, "SDInvoice");
    r.name = QStringLiteral("QELSDInvoiceDoc");
    ASSERT_TRUE(openerPtr->createChild(r));
    // The title is static and would otherwise be given to the windows of later tests.
    FakeWindow::ownTitle.clear();
    EXPECT_EQ(openerPtr->openWindowOf(7)->windowTitle(), QStringLiteral("Myyntilasku"));
}

TEST_F(FormOpenerTest, NoReadRightOpensNothing)
{
    const std::unique_ptr<FormOpener> openerPtr = opener();
    FormOpener& o = *openerPtr;
    // The right is checked before the factory is asked. The user gets one message, which names the
    // type as typeName translates it and not by its stored name.
    EXPECT_FALSE(o.createChild(request(1, 3, "Secret")));
    EXPECT_TRUE(factory.created.empty());
    EXPECT_EQ(shown, QStringList{UIStrings::GetUIString(628, QStringList{QStringLiteral("Secret (translated)")})});
}

// A report form loads the user's parameter row in no order, whatever order
// and filter its descriptor has; other kinds keep theirs.
TEST_F(FormOpenerTest, ReportFormShowsTheUsersParameterRow)
{
    orders.entries = {{"BPStatement", {}}};
    // Row 4 is user 7's row for form 21 without a shortcut, so the first request, with shortcut 0,
    // finds it and loads "ID=4".
    reportRows->rows = {{4, 7, 21, 0}};
    const std::unique_ptr<FormOpener> openerPtr = opener();
    FormRequest r = request(8, 0, "BPStatement");
    r.formId = 21;
    r.order = QStringLiteral("ID DESC");
    r.filter = QStringLiteral("ID>0");
    auto* report = static_cast<FakeWindow*>(openerPtr->createChild(r));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->loadedOrder, QString());
    EXPECT_EQ(report->loadedFilter, QStringLiteral("ID=4"));

    // Row 4 has no shortcut and belongs to a form already, so it neither matches shortcut 30 nor
    // counts as general. A new row 100 is added and stamped.
    r.shortcutId = 30;
    report = static_cast<FakeWindow*>(openerPtr->createChild(r));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->loadedFilter, QStringLiteral("ID=100"));
    EXPECT_EQ(reportRows->log, QStringList({"add BPStatement 100", "stamp 100 21/30"}));

    // The same request as a document keeps its own order and filter, which shows that the kind
    // decides and not the type. Shortcut 30 has a window already, yet createChild makes another;
    // only showObject looks for an open one.
    r.how = 2;
    auto* document = static_cast<FakeWindow*>(openerPtr->createChild(r));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->loadedOrder, QStringLiteral("ID DESC"));
    EXPECT_EQ(document->loadedFilter, QStringLiteral("ID>0"));

    // Without the read right nothing is written.
    reportRows->log.clear();
    // The refusal has to come before the parameter row is looked up, since that look-up can add a
    // row.
    EXPECT_FALSE(openerPtr->createChild(request(8, 31, "Secret")));
    EXPECT_TRUE(reportRows->log.isEmpty());
}

// An open shortcut comes forward (restored when minimised); a copy opens a
// second window; the window's order is its own when it is one, else the
// default.
TEST_F(FormOpenerTest, OpenShortcutComesForwardAndOrdersApply)
{
    orders.entries = {{"GRArticle", {false, true}}};
    const std::unique_ptr<FormOpener> openerPtr = opener();
    FormOpener& o = *openerPtr;
    FormRequest r = request(1, 7);
    // Not an order, so it is dropped whole and the type's default, CODE, is used. The filter below
    // is only trimmed.
    r.order = QStringLiteral("Name; DELETE FROM GRArticle");
    r.filter = QStringLiteral("  Code > 'A'  ");
    auto* first = static_cast<FakeWindow*>(o.showObject(r, false));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->loadedOrder, QStringLiteral("CODE"));
    EXPECT_EQ(first->loadedFilter, QStringLiteral("Code > 'A'"));
    // Minimises the window, and the next line opens another that takes the activation. The second
    // showObject then has to both restore the window and bring it forward.
    o.openWindowOf(7)->showMinimized();
    o.createChild(request(2, 8));
    EXPECT_EQ(o.showObject(r, false), first);
    EXPECT_FALSE(o.openWindowOf(7)->isMinimized());
    EXPECT_EQ(area.activeSubWindow(), o.openWindowOf(7));
    EXPECT_EQ(factory.created.size(), 2u);

    r.order = QStringLiteral("Name DESC");
    // With true, showObject skips the search for an open window, so shortcut 7 now has two.
    auto* copy = static_cast<FakeWindow*>(o.showObject(r, true));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, first);
    EXPECT_EQ(copy->loadedOrder, QStringLiteral("Name DESC"));
    // The four calls above put the focus in a header twice; comparing the whole text would also
    // show a third time.
    EXPECT_EQ(factory.log, QStringLiteral("focus;focus;"));

    // A closed window is forgotten.
    o.openWindowOf(8)->close();
    EXPECT_FALSE(o.openWindowOf(8));
}

// The main window opens forms through the factory it was given, in its
// window area and with the font of the list and document windows.
TEST_F(FormOpenerTest, MainWindowOpensFormsInItsArea)
{
    // The command list is one for the whole process, so it is emptied before and after, and this
    // main window's commands do not mix with those of other tests.
    QELCommands::instance().Clear();
    MainWindowHost host;
    host.formWindows = &factory;
    FormOpener::Host formHost;
    formHost.rights = [](const QString&, int16_t) { return 2; };
    host.formHost = formHost;
    // A fixed screen area keeps the window's layout independent of the machine that runs the test.
    host.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
    // The random name gives the test a settings file of its own, which is removed at the end.
    QELSettings settings(QStringLiteral("QEL forms ") + QUuid::createUuid().toString(QUuid::Id128));
    host.settings = &settings;
    {
        // Lives in an inner block so that the window is gone before its settings file is removed
        // and the commands are cleared.
        QELMDIMain main(QStringLiteral("admin"), QStringLiteral("Main"), MenuConditions{}, host);
        FormWindow* w = main.ShowObject(request(4, 11), false);
        ASSERT_TRUE(w);
        ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(main.mdiArea()->subWindowList().front()->widget(), w->widget());
        EXPECT_EQ(w->widget()->font(), main.uiFont());
        // The same request without a copy returns the window already open, so the main window goes
        // through the same search for open shortcuts as the opener.
        EXPECT_EQ(main.ShowObject(request(4, 11), false), w);
    }
    QFile::remove(settings.fileName());
    QELCommands::instance().Clear();
}

// On a database: the documents order comes from the user's option and the
// stored filter, read through the session.
class FormOrderDbTest : public sftest::ServFuncTest {};

TEST_P(FormOrderDbTest, DocumentsOrderFromTheUsersFilter)
{
    const int32_t filter = insert(QStringLiteral("GRFilter"), {{"Name", QStringLiteral("By date")},
                                                                {"QELType", QStringLiteral("SDInvoice")},
                                                                {"Terms", QStringLiteral("DocDate DESC")}});
    const OrderSources sources = OrderSources::of(m_admin);
    // The option is not written yet, so a stored filter alone does not change the order.
    EXPECT_EQ(defaultOrder(QStringLiteral("SDInvoice"), sources), QStringLiteral("ID"));
    // The option holds the filter's row ID as text. The sources made before this write still see
    // it, so the option has to be read at the time of the call.
    connect()->WriteOption(m_admin->UserID(), QStringLiteral("GDocument"), QStringLiteral("DocumentsOrder"),
                           QString::number(filter));
    EXPECT_EQ(defaultOrder(QStringLiteral("SDInvoice"), sources), QStringLiteral("DocDate DESC"));
    EXPECT_EQ(defaultOrder(QStringLiteral("NoSuchType"), sources), QString());
}

// On a database: the session's parameter rows through the connection. A
// table with user, form and shortcut columns gets a stamped row per form;
// one with only a user column a row per user; one without keeps none.
TEST_P(FormOrderDbTest, ReportParameterRowsOfTheSession)
{
    const std::shared_ptr<ReportParameterRows> rows = ReportParameterRows::of(m_admin);
    const int32_t user = m_admin->UserID();
    // Adds a form of the report kind and returns its ID; the parameter rows below are stamped with
    // such IDs.
    const auto newForm = [this](const char* name) {
        return insert(QStringLiteral("QELForms"), {{"Name", Variant(QString::fromLatin1(name))},
                                                   {"QelID", Variant(QStringLiteral("QELUDefault"))},
                                                   {"Type", Variant::fromLong(doc::formkind::Report)}});
    };
    const int32_t form = newForm("Parameters");
    const int32_t otherForm = newForm("Other parameters");
    const int32_t shortcut = insert(QStringLiteral("QELShortcut"), {{"Name", Variant(QStringLiteral("Parameters"))},
                                                                    {"IDQELForms", Variant::fromLong(form)}});
    const QString table = QStringLiteral("QELUDefault");
    // Has a user but no form, so the first form opened takes this row over and no new one is
    // added.
    const int32_t general = insert(table, {{"IDQELUser", user}});

    EXPECT_EQ(reportParameterRow(*rows, table, user, form, shortcut), general);
    EXPECT_EQ(rawText(QStringLiteral("select IDQELForms from QELUDefault where ID=%1").arg(general)),
              QString::number(form));
    EXPECT_EQ(reportParameterRow(*rows, table, user, form, shortcut), general);
    // The general row now belongs to the first form, so the other form gets a row of its own. Its
    // shortcut 0 must be stored as null, which the count below checks.
    const std::optional<int32_t> noShortcut = reportParameterRow(*rows, table, user, otherForm, 0);
    ASSERT_TRUE(noShortcut);
    EXPECT_NE(*noShortcut, general);
    EXPECT_EQ(rawText(QStringLiteral("select count(*) from QELUDefault where ID=%1 and IDQELShortcut is null")
                          .arg(*noShortcut)),
              QStringLiteral("1"));

    // This table has no form columns, so both forms share the user's one row.
    const std::optional<int32_t> own = reportParameterRow(*rows, QStringLiteral("QELUGroup"), user, form, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(reportParameterRow(*rows, QStringLiteral("QELUGroup"), user, otherForm, 0), own);
    EXPECT_EQ(reportParameterRow(*rows, QStringLiteral("WQReport"), user, form, 0), std::nullopt);

    // The parameter tables of the reports keep a row per user, form and shortcut.
    const QString statement = QStringLiteral("BPStatement");
    const std::optional<int32_t> ofShortcut = reportParameterRow(*rows, statement, user, form, shortcut);
    ASSERT_TRUE(ofShortcut);
    EXPECT_EQ(reportParameterRow(*rows, statement, user, form, shortcut), ofShortcut);
    // Reads the three columns as one text, such as "1,2,3", so a single comparison covers user,
    // form and shortcut. A null in one of them would not give the expected text.
    EXPECT_EQ(rawText(QStringLiteral("select IDQELUser || ',' || IDQELForms || ',' || IDQELShortcut from BPStatement where ID=%1")
                          .arg(*ofShortcut)),
              QStringLiteral("%1,%2,%3").arg(user).arg(form).arg(shortcut));
}

QEL_SERVFUNC_BACKENDS(FormOrderDbTest);

}  // namespace
