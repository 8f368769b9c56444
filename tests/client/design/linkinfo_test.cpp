// The link editor of the property browser: where a link leads (the target
// type and the form kinds that make sense), the composed form names, and the
// dialog on both database kinds: the forms of the target type, the user's
// shortcuts in the folders he has rights in (limited by kind), the stored
// link chosen by index, code or id, a chosen shortcut locking the form and
// kind, and what OK writes into the copy; its look in every language.
#include "../data/data_fixture.h"

#include "client/design/propbrowser/linkinfodialog.h"
#include "client/design/propbrowser/linktarget.h"
#include "components/dataserver/server/server.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

namespace {

using namespace qel;
using design::LinkInfoDialog;
using design::LinkPlan;
using L = layout::LinkInfo;
using S = LinkPlan::Source;

TEST(LinkPlan, TargetAndKindsByGroupTypeAndPath)
{
    struct Case {
        int32_t group;
        int32_t type;
        const char* expr;
        const char* show;
        const char* master;
        LinkPlan plan;
    };
    const Case cases[] = {
        // A link column leads to the type its path reaches before the last field.
        {2, 4, "Company.Name", "", "SDInvoice", {S::Path, "Company", false, false}},
        {8, 14, "Rows.Article.Code", "", "SDInvoice", {S::Path, "Rows.Article", false, false}},
        // A link without a point leads nowhere (but a page's path is the object itself).
        {2, 4, "Company", "", "SDInvoice", {}},
        {4, 20, "Rows", "", "SDInvoice", {S::Path, "Rows", true, false}},
        {4, 4, "", "", "SDInvoice", {S::Master, "", true, false}},
        {4, 4, "Rows.Article", "", "SDInvoice", {S::Path, "Rows.Article", true, false}},
        // A CSV list names the type in its shown value; a combo link its shown value when the path has no point.
        {2, 5, "Codes", "GRCompany.Code", "SDInvoice", {S::TypeName, "GRCompany", false, false}},
        {2, 6, "Company", "GRCompany.Name", "SDInvoice", {S::TypeName, "GRCompany", false, false}},
        {2, 6, "Company", "", "SDInvoice", {}},
        {2, 6, "Company.Name", "GRCountry.Name", "SDInvoice", {S::Path, "Company", false, false}},
        // "@Type#...": the named type; without "#" nothing.
        {8, 4, "@GRCountry#Code", "", "SDInvoice", {S::TypeName, "GRCountry", false, false}},
        {8, 4, "@GRCountry", "", "SDInvoice", {}},
        // The list of a list window leads to its own type, without lists.
        {64, 0, "", "", "GRCompany", {S::Master, "", true, false}},
        // Pages of statement, list, budget and report types lead to their reports.
        {4, 0, "", "", "BQStatement", {S::FirstServer, "BPStatement", true, true}},
        {4, 0, "", "", "BQList", {S::FirstServer, "BPBooking", true, true}},
        {4, 0, "", "", "BQBudget", {S::FirstServer, "BPBudget", true, true}},
        {4, 0, "", "", "WQStatement", {S::FirstServer, "WPStatement", true, true}},
        {4, 0, "", "", "WQList", {S::FirstServer, "WQReport", true, true}},
        {4, 0, "", "", "SDInvoice", {}},
        // Plain columns lead nowhere.
        {2, 0, "Company.Name", "", "SDInvoice", {}},
        {16, 0, "Rows", "", "SDInvoice", {}},
    };
    for (const Case& c : cases) {
        const LinkPlan plan = design::planLink(c.group, c.type, QLatin1String(c.expr), QLatin1String(c.show),
                                               QLatin1String(c.master));
        EXPECT_EQ(plan, c.plan) << c.group << " " << c.type << " " << c.expr << " -> " << int(plan.source) << " "
                                << plan.text.toStdString() << " " << plan.noLists << plan.repOnly;
    }
}

TEST(LinkInfoDialog, ComposedFormNames)
{
    const struct {
        const char* index;
        const char* name;
        const char* shown;
    } cases[] = {
        {"QELArticles", "articles list", "Articles list (QELArticles)"},
        {"qelx", "sales.by MONTH", "Sales.By month (qelx)"},
        {"", "Big ones", "BIG ONES"},
        {"MYFORM", "Mine", "MINE (MYFORM)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(design::composedFormName(QLatin1String(c.index), QLatin1String(c.name)), QLatin1String(c.shown));
}

TEST(LinkInfoDialog, WithoutATargetOnlyTheKindIsChosen)
{
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(3);
    const std::shared_ptr<L> stored = L::make();
    stored->setSlot(L::FormID, Variant(12));
    stored->setSlot(L::LinkText, Variant(QStringLiteral("Old")));
    stored->setSlot(L::LinkType, Variant(4));
    LinkInfoDialog d;
    d.setLinkInfo(stored);
    d.setTarget({});
    EXPECT_EQ(d.forms()->count(), 0);
    EXPECT_EQ(d.shortcuts()->count(), 0);
    ASSERT_EQ(d.kinds()->count(), 3);
    EXPECT_EQ(d.kinds()->currentText(), QStringLiteral("Multi-page Document"));
    EXPECT_TRUE(d.canceled());
    d.kinds()->setCurrentIndex(1);
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_FALSE(d.canceled());
    // An empty link of the chosen kind; the item's own object is untouched.
    EXPECT_EQ(d.linkInfo()->number(L::FormID), 0);
    EXPECT_EQ(d.linkInfo()->text(L::LinkText), QString());
    EXPECT_EQ(d.linkInfo()->number(L::LinkType), 2);
    EXPECT_EQ(stored->number(L::FormID), 12);
    EXPECT_EQ(stored->text(L::LinkText), QStringLiteral("Old"));

    // Report links offer the report kind alone; no lists drops "List".
    LinkInfoDialog reports;
    reports.setRepOnly(true);
    reports.setLinkInfo(stored);
    ASSERT_EQ(reports.kinds()->count(), 1);
    EXPECT_EQ(reports.kinds()->currentData().toInt(), 8);
    LinkInfoDialog noLists;
    noLists.setNoLists(true);
    noLists.setLinkInfo(stored);
    EXPECT_EQ(noLists.kinds()->itemText(0), QStringLiteral("Document"));
    EXPECT_EQ(noLists.kinds()->count(), 2);
}

// A database with forms of the companies' type (one name twice), a folder
// the clerk has rights in and one he has not, and shortcuts in both.
template <class Base>
class LinkFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        m_db = this->newDatabase();
        if (this->HasFatalFailure())
            return;
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(3);
        DataGlobalsPtr admin = this->logon(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
        const int32_t clerk = this->addUser(admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
        m_list = form("companies list", "QELCompanies", "DX1");
        m_big = form("Big ones", "", "BIG");
        form("Big ones", "", "");
        m_zeta = form("Zeta", "", "ZZ");
        const int32_t invoices = form("Invoices", "", "", "SDInvoice");
        this->rawExec(m_db, QStringLiteral("INSERT INTO QELTree (Name) VALUES ('Closed')"));
        const int32_t closed = value("SELECT MAX(ID) FROM QELTree");
        this->rawExec(m_db, QStringLiteral("INSERT INTO QELUTrees (IDQELUser, IDQELTree) VALUES (%1, 0)").arg(clerk));
        m_companies = shortcut("Companies", 1, m_list, "", 0);
        m_docs = shortcut("Docs", 2, m_big, "", 0);
        m_report = shortcut("my report", 8, m_zeta, "QELRep", 0);
        shortcut("Hidden", 1, m_list, "", closed);
        shortcut("Invoices", 1, invoices, "", 0);
        m_clerk = this->logon(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            m_prompts << prompt;
            return int32_t(1);
        });
    }
    void TearDown() override
    {
        setMsgBoxAnswerer(nullptr);
        Base::TearDown();
    }
    int32_t value(const char* sql) { return this->rawValue(m_db, QLatin1String(sql)).toInt(); }
    int32_t form(const char* name, const char* index, const char* code, const char* type = "GRCompany")
    {
        this->rawExec(m_db, QStringLiteral("INSERT INTO QELForms (Name, QelID, Type, QELIndex, DXCode) "
                                           "VALUES ('%1', '%2', 7, '%3', '%4')")
                                .arg(QLatin1String(name), QLatin1String(type), QLatin1String(index), QLatin1String(code)));
        return value("SELECT MAX(ID) FROM QELForms");
    }
    int32_t shortcut(const char* name, int32_t type, int32_t form, const char* index, int32_t folder)
    {
        this->rawExec(m_db, QStringLiteral("INSERT INTO QELShortcut (Name, Type, IDQELForms, QELIndex, IDQELTree) "
                                           "VALUES ('%1', %2, %3, '%4', %5)")
                                .arg(QLatin1String(name))
                                .arg(type)
                                .arg(form)
                                .arg(QLatin1String(index))
                                .arg(folder));
        return value("SELECT MAX(ID) FROM QELShortcut");
    }
    design::LinkTarget target(const QString& type = QStringLiteral("GRCompany")) const
    {
        return {m_clerk->Server()->Connection(), type};
    }
    static QStringList texts(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    QString m_db;
    DataGlobalsPtr m_clerk;
    int32_t m_list = 0, m_big = 0, m_zeta = 0;
    int32_t m_companies = 0, m_docs = 0, m_report = 0;
    QStringList m_prompts;
};

class LinkDialogTest : public LinkFixture<datatest::BackendTest> {};

TEST_P(LinkDialogTest, ListsTheFormsOfTheTypeAndTheUsersShortcutsByKind)
{
    ASSERT_NE(m_report, 0);
    const std::shared_ptr<L> stored = L::make();
    {
        LinkInfoDialog d;
        d.setLinkInfo(stored);
        d.setTarget(target());
        EXPECT_TRUE(m_prompts.isEmpty()) << m_prompts.join(QLatin1Char('|')).toStdString();
        // By name; the second "Big ones" once; the invoices' form not at all.
        EXPECT_EQ(texts(d.forms()), (QStringList{QStringLiteral("BIG ONES"), QStringLiteral("Companies list (QELCompanies)"),
                                                 QStringLiteral("ZETA")}));
        EXPECT_EQ(d.forms()->currentIndex(), -1);
        // The shortcuts of the clerk's folders to the type's forms, with their kinds.
        EXPECT_EQ(texts(d.shortcuts()), (QStringList{QStringLiteral(" "), QStringLiteral("COMPANIES (list)"),
                                                     QStringLiteral("DOCS (document)"), QStringLiteral("My report (report)")}));
        EXPECT_EQ(d.shortcuts()->currentIndex(), 0);
    }
    {
        LinkInfoDialog d;
        d.setNoLists(true);
        d.setLinkInfo(stored);
        d.setTarget(target());
        EXPECT_EQ(texts(d.shortcuts()),
                  (QStringList{QStringLiteral(" "), QStringLiteral("DOCS (document)"), QStringLiteral("My report (report)")}));
    }
    {
        LinkInfoDialog d;
        d.setRepOnly(true);
        d.setLinkInfo(stored);
        d.setTarget(target());
        EXPECT_EQ(texts(d.shortcuts()), (QStringList{QStringLiteral(" "), QStringLiteral("My report (report)")}));
        EXPECT_EQ(texts(d.kinds()), QStringList{QStringLiteral("Report")});
    }
    // A type the user has no forms of: empty lists, nothing told.
    LinkInfoDialog none;
    none.setLinkInfo(stored);
    none.setTarget(target(QStringLiteral("GRCountry")));
    EXPECT_EQ(none.forms()->count(), 0);
    EXPECT_EQ(texts(none.shortcuts()), QStringList{QStringLiteral(" ")});
    EXPECT_TRUE(m_prompts.isEmpty());
}

TEST_P(LinkDialogTest, TheStoredLinkIsFoundByIndexElseCodeElseId)
{
    ASSERT_NE(m_report, 0);
    const struct {
        const char* index;
        const char* code;
        int32_t id;
        const char* chosen;
    } cases[] = {
        {"QELCompanies", "ZZ", 0, "Companies list (QELCompanies)"},
        {"", "ZZ", m_big, "ZETA"},          // the code wins over the id without an index
        {"", "", m_big, "BIG ONES"},
        {"NOSUCH", "ZZ", m_big, "BIG ONES"},   // an index that is not found: the code is not asked
        {"", "", 999999, ""},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<L> stored = L::make();
        stored->setSlot(L::FormIndex, Variant(QLatin1String(c.index)));
        stored->setSlot(L::FormDXCode, Variant(QLatin1String(c.code)));
        stored->setSlot(L::FormID, Variant(int(c.id)));
        LinkInfoDialog d;
        d.setLinkInfo(stored);
        d.setTarget(target());
        EXPECT_EQ(d.forms()->currentText(), QLatin1String(c.chosen)) << c.index << "/" << c.code << "/" << c.id;
    }
    // A stored shortcut (by index, else by id) is chosen and shows its form.
    const std::shared_ptr<L> byIndex = L::make();
    byIndex->setSlot(L::ShortcutIndex, Variant(QStringLiteral("QELRep")));
    byIndex->setSlot(L::ShortcutID, Variant(int(m_docs)));
    LinkInfoDialog d;
    d.setLinkInfo(byIndex);
    d.setTarget(target());
    EXPECT_EQ(d.shortcuts()->currentText(), QStringLiteral("My report (report)"));
    EXPECT_EQ(d.forms()->currentText(), QStringLiteral("ZETA"));
    const std::shared_ptr<L> byId = L::make();
    byId->setSlot(L::ShortcutID, Variant(int(m_docs)));
    d.setLinkInfo(byId);
    EXPECT_EQ(d.shortcuts()->currentText(), QStringLiteral("DOCS (document)"));
    EXPECT_EQ(d.forms()->currentText(), QStringLiteral("BIG ONES"));
}

TEST_P(LinkDialogTest, ChoosingAShortcutLocksFormAndKindAndOkWritesTheChoices)
{
    ASSERT_NE(m_report, 0);
    const std::shared_ptr<L> stored = L::make();
    stored->setSlot(L::FormID, Variant(int(m_list)));
    stored->setSlot(L::LinkType, Variant(1));
    LinkInfoDialog d;
    d.setLinkInfo(stored);
    d.setTarget(target());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The user picks the documents' shortcut: its form and kind, both locked.
    d.shortcuts()->setFocus();
    QTest::keyClick(d.shortcuts(), Qt::Key_Down);
    QTest::keyClick(d.shortcuts(), Qt::Key_Down);
    ASSERT_EQ(d.shortcuts()->currentText(), QStringLiteral("DOCS (document)"));
    EXPECT_EQ(d.forms()->currentText(), QStringLiteral("BIG ONES"));
    EXPECT_EQ(d.kinds()->currentText(), QStringLiteral("Document"));
    EXPECT_FALSE(d.forms()->isEnabled());
    EXPECT_FALSE(d.kinds()->isEnabled());
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    ASSERT_FALSE(d.canceled());
    const std::shared_ptr<L> out = d.linkInfo();
    EXPECT_EQ(out->number(L::ShortcutID), m_docs);
    EXPECT_EQ(out->text(L::ShortcutIndex), QString());
    EXPECT_EQ(out->number(L::FormID), m_big);
    EXPECT_EQ(out->text(L::FormDXCode), QStringLiteral("BIG"));
    EXPECT_EQ(out->text(L::LinkText), QStringLiteral("DOCS (document)"));
    EXPECT_EQ(out->displayText(), QStringLiteral("DOCS (document)"));
    EXPECT_EQ(out->number(L::LinkType), 2);

    // Back to no shortcut: the lists open again; a form alone names the link.
    d.setLinkInfo(stored);
    d.shortcuts()->setCurrentIndex(2);
    Q_EMIT d.shortcuts()->activated(2);
    d.shortcuts()->setCurrentIndex(0);
    Q_EMIT d.shortcuts()->activated(0);
    EXPECT_TRUE(d.forms()->isEnabled());
    EXPECT_TRUE(d.kinds()->isEnabled());
    d.forms()->setCurrentIndex(d.forms()->findText(QStringLiteral("Companies list (QELCompanies)")));
    d.accept();
    EXPECT_EQ(d.linkInfo()->number(L::ShortcutID), 0);
    EXPECT_EQ(d.linkInfo()->text(L::FormIndex), QStringLiteral("QELCompanies"));
    EXPECT_EQ(d.linkInfo()->text(L::FormDXCode), QStringLiteral("DX1"));
    EXPECT_EQ(d.linkInfo()->text(L::LinkText), QStringLiteral("Companies list (QELCompanies)"));

    // A shortcut without a form keeps the shortcut's text; nothing chosen: all empty, the kind kept.
    d.setLinkInfo(stored);
    d.shortcuts()->setCurrentIndex(3);
    d.forms()->setCurrentIndex(-1);
    d.accept();
    EXPECT_EQ(d.linkInfo()->number(L::ShortcutID), m_report);
    EXPECT_EQ(d.linkInfo()->text(L::ShortcutIndex), QStringLiteral("QELRep"));
    EXPECT_EQ(d.linkInfo()->number(L::FormID), 0);
    EXPECT_EQ(d.linkInfo()->text(L::LinkText), QStringLiteral("My report (report)"));
    d.setLinkInfo(stored);
    d.forms()->setCurrentIndex(-1);
    d.accept();
    EXPECT_EQ(d.linkInfo()->number(L::FormID), 0);
    EXPECT_EQ(d.linkInfo()->number(L::ShortcutID), 0);
    EXPECT_EQ(d.linkInfo()->text(L::LinkText), QString());
    EXPECT_EQ(d.linkInfo()->number(L::LinkType), 1);

    // Cancel: the copy handed back is the stored link as it was.
    d.setLinkInfo(stored);
    d.shortcuts()->setCurrentIndex(1);
    d.reject();
    EXPECT_TRUE(d.canceled());
    EXPECT_EQ(stored->number(L::FormID), m_list);
    EXPECT_EQ(stored->number(L::ShortcutID), 0);
}

QEL_DATA_BACKENDS(LinkDialogTest);

class LinkDialogLook : public qeltest::look::LookOf<LinkFixture<datatest::DataTest>> {};

TEST_P(LinkDialogLook, TheLinkEditor)
{
    ASSERT_NE(m_report, 0);
    const std::shared_ptr<L> stored = L::make();
    stored->setSlot(L::FormIndex, Variant(QStringLiteral("QELCompanies")));
    LinkInfoDialog d;
    d.setLinkInfo(stored);
    d.setTarget(target());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    look(&d, "link-editor");
}
QEL_LOOK_TEST_SUITE(LinkDialogLook);

}  // namespace
