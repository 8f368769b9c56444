/*
 * Seeds each test's database with a small folder tree, forms, shortcuts and rights rows, then logs
 * a user on and builds a navigator over the resulting sessions. The row ids land in m_rows, which
 * addClerk and the tests use to name folders, so prepare has to run before either. A second user
 * exists only after addClerk, which therefore comes before an open as that user. Each open drops
 * the previous navigator with its sessions and cached data, so references and tree items from
 * before it are dead.
 */
#include "nav_fixture.h"

#include "client/data/sessions.h"
#include "client/document/document.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

namespace navtest {

using namespace qel;
using namespace qel::nav;

namespace {

Variant text(const char* s)
{
    return Variant(QString::fromUtf8(s));
}

}  // namespace

void NavTest::prepare()
{
    installDocumentModel();
    UIStrings::InitUIStrings();
    // Selecting a folder stores its path in this setting, and the next navigator starts there.
    // Without the delete, a test would begin on the folder an earlier one left selected instead of
    // on the first root.
    QELSettings::instance().Delete(QStringLiteral("LastNode"));
    m_rows = addRows(m_admin);
}

void NavTest::TearDown()
{
    // The navigator goes first, while the sessions and the data map it was built over still exist.
    m_nav.reset();
    Sessions::clear();
    QELDataMap::instance().clear();
    ServFuncTest::TearDown();
}

Rows NavTest::addRows(const DataGlobalsPtr& admin)
{
    const auto c = admin->QELConnect();
    // Returns the id of the new row, which is why a parent is inserted before its children: orders
    // needs the id of sales, and the shortcuts need those of sales and the forms.
    auto add = [&](const QString& table, const QStringList& fields, const std::vector<Variant>& values) {
        return c->insertRow(table, fields, values);
    };
    const QStringList folderFields = {"Name", "NameENG", "NameEST", "QELIndex", "IDQELTree"};
    Rows r;
    r.sales = add("QELTree", folderFields, {text("Müük"), text("Sales"), text("Müük"), text(""), Variant::null()});
    r.orders = add("QELTree", folderFields, {text("Tellimused"), text("Orders"), text("Tellimused"), text(""), Variant(r.sales)});
    r.registers = add("QELTree", folderFields,
                      {text("Registrid"), text("Registers"), text("Registrid"), text("QELRegisters"), Variant::null()});
    r.spare = add("QELTree", folderFields, {text("Varu"), text("Spare"), text("Varu"), text(""), Variant::null()});

    const QStringList formFields = {"Name", "QelID", "Type", "QELIndex"};
    r.invoiceForm = add("QELForms", formFields, {text("Arved"), text("SDInvoice"), Variant(2), text("NAVInvoice")});
    r.companyForm = add("QELForms", formFields, {text("Firmad"), text("GRCompany"), Variant(1), text("QELCompanyList")});

    const QStringList scFields = {"Name", "Type", "IDQELTree", "IDQELForms", "QELIndex"};
    r.zeta = add("QELShortcut", scFields, {text("Zeta"), Variant(2), Variant(r.sales), Variant(r.invoiceForm), text("")});
    r.alpha1 = add("QELShortcut", scFields, {text("Alpha"), Variant(1), Variant(r.sales), Variant(r.companyForm), text("")});
    r.alpha2 = add("QELShortcut", scFields, {text("Alpha"), Variant(1), Variant(r.sales), Variant(r.companyForm), text("")});
    r.systemShortcut = add("QELShortcut", scFields,
                           {text("Süsteem"), Variant(1), Variant(r.sales), Variant(r.companyForm), text("QELSCCompany")});

    const QStringList rightsFields = {"IDQELUser", "IDQELTree", "MakeFolder", "DelFolder", "MakeShortC",
                                      "DelShortC", "SetPrperty", "QELTreeSortNo"};
    // The pre-increment numbers the folders from 1: sales 1, orders 2, registers 3, spare 4.
    int sortNo = 0;
    for (int32_t folder : {r.sales, r.orders, r.registers, r.spare})
        add("QELUTrees", rightsFields,
            {Variant(c->UserID()), Variant(folder), Variant(true), Variant(true), Variant(true), Variant(true),
             Variant(true), Variant(++sortNo)});
    return r;
}

int32_t NavTest::addClerk()
{
    // The spare folder gets no rights row here, so it is absent from the clerk's tree.
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(connect()->Functions());
    m_clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    const QStringList rightsFields = {"IDQELUser", "IDQELTree", "MakeFolder", "DelFolder", "MakeShortC",
                                      "DelShortC", "SetPrperty", "QELTreeSortNo"};
    const auto c = connect();
    c->insertRow("QELUTrees", rightsFields,
                 {Variant(m_clerk), Variant(m_rows.sales), Variant(true), Variant(false), Variant(true),
                  Variant(false), Variant(false), Variant(1)});
    c->insertRow("QELUTrees", rightsFields,
                 {Variant(m_clerk), Variant(m_rows.orders), Variant(true), Variant(true), Variant(true),
                  Variant(true), Variant(true), Variant(2)});
    c->insertRow("QELUTrees", rightsFields,
                 {Variant(m_clerk), Variant(m_rows.registers), Variant(false), Variant(false), Variant(false),
                  Variant(false), Variant(false), Variant(3)});
    return m_clerk;
}

QELNavigator& NavTest::open(const QString& user, const QString& password, const QStringList& more)
{
    // The old navigator is destroyed before its sessions are cleared. Clearing them also restarts
    // the numbering: m_db becomes server 1 and the first entry of more server 2, all with the same
    // user and password.
    m_nav.reset();
    Sessions::clear();
    QELDataMap::instance().clear();
    logonAsProgram(m_db, user, password);
    for (const QString& db : more)
        logonAsProgram(db, user, password);
    m_nav = std::make_unique<QELNavigator>(m_host);
    m_nav->resize(600, 400);
    m_nav->Init();
    return *m_nav;
}

QTreeWidgetItem* NavTest::node(int32_t folderId, int16_t server) const
{
    // Folder id 0 stands for the root of the server. A folder the navigator no longer has gives
    // null, which the delete tests rely on.
    return m_nav->node(folderId == 0 ? rootNodeKey(server) : folderKey(folderId, server));
}

QStringList NavTest::listTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_nav->list()->count(); ++i)
        texts << m_nav->list()->item(i)->text();
    return texts;
}

void NavTest::select(int32_t folderId, int16_t server)
{
    m_nav->tree()->setCurrentItem(node(folderId, server));
}

int NavTest::rightsRowsOf(int32_t folderId)
{
    // Counts the rows of all users, not just of the one logged on.
    return rawText(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELTree = %1").arg(folderId)).toInt();
}

}  // namespace navtest
