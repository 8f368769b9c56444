// The list window's user fields: the articles list of a copy of the demo
// database, with user fields added to its table and their definitions
// stored as the administration program stores them, opened as the main
// window opens it, on SQLite and PostgreSQL.
#include "client/grid/grid_fixture.h"
#include "windows_fixture.h"
#include "client/windows/datawindow.h"
#include "components/dataserver/server/connection.h"
#include "support/qstring_print.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace qel;

namespace {

class ListUserFields : public gridtest::OnBothBackends<gridtest::GridTest> {
protected:
    void SetUp() override
    {
        OnBothBackends::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* column : {"U_Colour VARCHAR(20)", "U_Big BOOLEAN", "U_Alpha VARCHAR(10)", "U_Size INTEGER"})
            rawExec(m_db, QStringLiteral("ALTER TABLE GRArticle ADD COLUMN ") + QLatin1String(column));
        rawExec(m_db, QStringLiteral("UPDATE GRArticle SET U_Colour = 'Crimson' WHERE Code = '%1'").arg(firstArticle()));
        auto c = m_admin->QELConnect();
        const auto option = [&](const char* group, const char* name, const char* value) {
            c->WriteOption(0, QLatin1String(group), QLatin1String(name), Variant(QString::fromUtf8(value)));
        };
        // The order names two fields, one the table does not have.
        option("UF_Order", "GRArticle", "U_Size;U_Gone;U_Colour");
        option("UserFields", "GRArticle#U_Colour", "Sales#Colour");
        option("UserFields", "GRArticle#U_Alpha", "Sales#   ");   // nothing after "#": no column
        option("CalcFields", "GRArticle", "UnitCode, Rows.Weight");
        option("CalcFields", "GRArticle#UnitCode", "IDGRUnit#Code#Unit code");
        option("LinkFields", "GRArticle", "UnitName,Broken");
        option("LinkFields", "GRArticle#UnitName", "IDGRUnit#Name#Unit name");
        option("LinkFields", "GRArticle#Broken", "Only#Two");
    }
    void TearDown() override
    {
        m_area.reset();
        OnBothBackends::TearDown();
    }
    QString firstArticle() { return dbValue(QStringLiteral("SELECT MIN(Code) FROM GRArticle")); }

    // The articles list opened by a user who logs on now (and so sees the new columns).
    DataWindow* openAs(const QString& user)
    {
        const DataGlobalsPtr session = logon(m_db, user, QStringLiteral("demo"));
        if (!session)
            return nullptr;
        const int16_t server = Sessions::publish(session);
        if (!m_area) {
            m_area = std::make_unique<QMdiArea>();
            m_area->resize(1200, 700);
            m_area->show();
        }
        const int32_t form = dbValue(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'QELGRArticleList'")).toInt();
        return wintest::openListForm(*m_area, form, QStringLiteral("GRArticle"), server, QStringLiteral("Code"));
    }
    // The expressions of the grid's columns after the designed ones, in
    // lower case (PostgreSQL spells a column added without quotes so).
    static QStringList added(DataWindow& w)
    {
        QStringList out;
        for (const auto& cell : w.grid()->cells())
            if (cell->flag(layout::CellInfo::Untouched))
                out << cell->expr().toLower();
        return out;
    }
    static std::shared_ptr<layout::CellInfo> cellOf(DataWindow& w, const QString& expr)
    {
        for (const auto& cell : w.grid()->cells())
            if (cell->expr().compare(expr, Qt::CaseInsensitive) == 0)
                return cell;
        return nullptr;
    }

    std::unique_ptr<QMdiArea> m_area;
};

TEST_P(ListUserFields, ComeAfterTheDesignedColumnsInTheirOrder)
{
    DataWindow* w = openAs(QStringLiteral("Admin"));
    ASSERT_TRUE(w && w->grid());
    // Ordered ones first (a000Size, a002Colour), then the others and the
    // calculated and link fields by their names; U_Alpha has no caption,
    // "Broken" too few parts.
    EXPECT_EQ(added(*w), QStringList({QStringLiteral("u_size"), QStringLiteral("u_colour"), QStringLiteral("u_big"),
                                      QStringLiteral("@idgrunit@code"), QStringLiteral("idgrunit.name")}));
    const auto colour = cellOf(*w, QStringLiteral("U_Colour"));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->caption(), QStringLiteral("Colour"));
    EXPECT_FALSE(colour->editable());   // the list shows its user fields locked
    EXPECT_TRUE(colour->visible());     // articles are no documents
    // The field's name as the database spells it (PostgreSQL folds it); names compare without case.
    EXPECT_EQ(colour->feature().compare(QStringLiteral("U_Colour"), Qt::CaseInsensitive), 0) << colour->feature().toStdString();
    EXPECT_EQ(cellOf(*w, QStringLiteral("U_Big"))->type(), 2);
    EXPECT_EQ(cellOf(*w, QStringLiteral("U_Big"))->caption().toLower(), QStringLiteral("u_big"));   // no caption: its name
    EXPECT_EQ(cellOf(*w, QStringLiteral("@IDGRUnit@Code"))->text(layout::CellInfo::OnDisplay), QStringLiteral("IDGRUnit.Code"));
    EXPECT_EQ(cellOf(*w, QStringLiteral("IDGRUnit.Name"))->caption(), QStringLiteral("Unit name"));
    EXPECT_FALSE(cellOf(*w, QStringLiteral("IDGRUnit.Name"))->editable());   // only "Link_" fields are chosen
    EXPECT_EQ(cellOf(*w, QStringLiteral("Code")), w->grid()->cells().front());   // the designed ones stay first

    // The list reads the user fields with its rows and shows them under their captions.
    grid::GridModel* model = w->grid()->model();
    int col = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String("Colour"))
            col = c;
    ASSERT_GE(col, 0);
    EXPECT_EQ(model->data(model->index(0, col), Qt::DisplayRole).toString(), QStringLiteral("Crimson"));
}

TEST_P(ListUserFields, AUserWhoMayNotDesignGetsNoCalculatedOrLinkFields)
{
    DataWindow* w = openAs(QStringLiteral("Clerk"));
    ASSERT_TRUE(w && w->grid());
    EXPECT_EQ(added(*w), QStringList({QStringLiteral("u_size"), QStringLiteral("u_colour"), QStringLiteral("u_big")}));
}

QEL_DATA_BACKENDS(ListUserFields);

}  // namespace
