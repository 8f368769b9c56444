// Quick find from grid cells through the search subsystem's dialog (a stub
// here): F4 on a link cell hands over the linked register, the typed text and
// a completion that takes the typed text literally; a choice writes the ID,
// a cancel or the linked record changes nothing; F4 on a register's list
// finds a record of the list among the rows with a value. The completion
// and the narrowed filter on their own: awkward text, numbers, non-text fields.
#include "grid_fixture.h"

#include "client/grid/quickfind.h"

#include <QtTest/QTest>

namespace gridtest {
namespace {

using namespace qel;

struct QuickFindStub {
    QuickFindStub()
    {
        grid::quickFindDialog() = [this](const grid::QuickFindRequest& r) {
            requests.push_back(r);
            filterSeen = r.rows ? r.rows->Filter() : QString();
            if (r.complete)
                completed = r.complete(r.searchText, &completionError);
            return answer;
        };
    }
    ~QuickFindStub() { grid::quickFindDialog() = nullptr; }
    std::vector<grid::QuickFindRequest> requests;
    grid::QuickFindAnswer answer;
    QString filterSeen, completed, completionError;
};

class GridQuickFindTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ids = addPriceLists({QStringLiteral("O'Brien"), QStringLiteral("50%off"), QStringLiteral("5x_1"),
                               QStringLiteral("QF")},
                              {QStringLiteral("one"), QString(), QStringLiteral("three"), QStringLiteral("four")});
    }
    QList<int> m_ids;
};

TEST_F(GridQuickFindTest, CompletionTakesTypedTextLiterally)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Code"));
    const ds::CachePtr rows = data->Data();
    rows->MoveLast();
    const Variant at = rows->Bookmark();
    struct Case {
        const char* field;
        const char* typed;
        const char* completed;
        bool error;
    } cases[] = {
        {"Code", "o'b", "O'Brien", false},   // an apostrophe, case ignored
        {"Code", "50%", "50%off", false},
        {"Code", "5%", "", false},           // a typed wildcard is a literal percent sign
        {"Code", "5x_", "5x_1", false},
        {"Code", "5_", "", false},           // and an underscore a literal one
        {"Code", "", "", false},
        {"Code", "zzz", "", false},
        {"ID", "abc", "", true},             // a non-number in a number field: a message, no condition
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(grid::completeIn(rows, QString::fromLatin1(c.field), QString::fromLatin1(c.typed), &error),
                  QString::fromLatin1(c.completed))
            << c.typed;
        EXPECT_EQ(!error.isEmpty(), c.error) << c.typed << " " << error.toStdString();
    }
    EXPECT_EQ(rows->Bookmark().toText(), at.toText());   // the rows stay where they stood

    // Narrowed to rows with a value in a text field; a number field leaves the filter.
    const QString old = grid::narrowToFilled(rows, QStringLiteral("Name"));
    EXPECT_TRUE(old.isEmpty());
    EXPECT_EQ(rows->Filter(), QStringLiteral("Name<>''"));
    EXPECT_TRUE(rows->Find(QStringLiteral("Code='QF'"), 0));
    EXPECT_FALSE(rows->Find(QStringLiteral("Code='50%off'"), 0));
    rows->setFilter(old);
    EXPECT_EQ(grid::narrowToFilled(rows, QStringLiteral("ID")), old);
    EXPECT_EQ(rows->Filter(), old);
}

TEST_F(GridQuickFindTest, F4OnALinkCellChoosesTheRecordThroughTheDialog)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code='QF'"), QStringLiteral("ID"));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(6, QStringLiteral("GRCurrency.Code"))});
    g->setCurrentCell(0, 1);
    // Without a dialog F4 opens the list under the cell.
    EXPECT_FALSE(g->quickFindPossible(1));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_TRUE(g->DropOpen());
    g->dropDown()->hide();

    QuickFindStub stub;
    EXPECT_TRUE(g->quickFindPossible(1));
    EXPECT_FALSE(g->quickFindPossible(0));   // a plain cell of a list that is no list window
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    // Cancelled: nothing changes; the dialog got the register and a completion.
    ASSERT_TRUE(g->InvokeQFind(false, QStringLiteral(" ") + code.left(1).toLower() + QStringLiteral(" ")));
    ASSERT_EQ(stub.requests.size(), 1u);
    const grid::QuickFindRequest& r = stub.requests[0];
    EXPECT_FALSE(r.fromRegister);
    EXPECT_EQ(r.field, QStringLiteral("Code"));
    EXPECT_EQ(r.searchText, code.left(1).toLower());
    // The field as a person reads it, not its path.
    EXPECT_TRUE(r.caption.startsWith(QStringLiteral("Currencies > Code: "))) << r.caption.toStdString();
    ASSERT_TRUE(r.rows);
    EXPECT_EQ(r.rows->TypeName().toLower(), QStringLiteral("grcurrency"));
    EXPECT_TRUE(stub.completed.startsWith(code.left(1), Qt::CaseInsensitive));
    EXPECT_FALSE(g->DataChangedFlag());
    EXPECT_FALSE(g->QuickFindOpen());
    // A look-up list (type 6) offers no new record; an answer of one changes nothing.
    EXPECT_FALSE(r.allowAddNew);
    stub.answer = grid::QuickFindAnswer::newRecord(QStringLiteral("XYZ"));
    ASSERT_TRUE(g->InvokeQFind(false));
    EXPECT_FALSE(g->DataChangedFlag());
    EXPECT_EQ(g->model()->shownText(0, 1), QString());
    // Chosen by F4: the ID goes into the row's key field.
    stub.answer = grid::QuickFindAnswer::chosen(Variant(id.toInt()));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(stub.requests.size(), 3u);
    EXPECT_TRUE(g->DataChangedFlag());
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDGRCurrency FROM GRPriceList WHERE Code='QF'")), id);
    EXPECT_EQ(stub.requests[2].startId.toText(), QString());
    // The linked record chosen again: nothing to save.
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->InvokeQFind(false));
    EXPECT_EQ(stub.requests[3].startId.toText(), id);
    EXPECT_FALSE(g->DataChangedFlag());
    // A locked grid offers none.
    g->setLocked(true);
    EXPECT_FALSE(g->quickFindPossible(1));
}

TEST_F(GridQuickFindTest, F4InARegisterListFindsARecordOfTheList)
{
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("ID"));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))}, Mode::Plain);
    auto owner = QELDocObject::create();
    owner->isGrid = true;
    g->DocOB()->setScriptOB(owner);
    QuickFindStub stub;
    g->setCurrentCell(0, 1);
    const QString oldFilter = data->Data()->Filter();
    const int before = g->model()->cacheRows();
    stub.answer = grid::QuickFindAnswer::chosen(Variant(m_ids.at(2)));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(stub.requests.size(), 1u);
    EXPECT_TRUE(stub.requests[0].fromRegister);
    EXPECT_TRUE(stub.filterSeen.contains(QStringLiteral("Name<>''"))) << stub.filterSeen.toStdString();
    EXPECT_EQ(data->Data()->Filter(), oldFilter);   // restored
    EXPECT_EQ(g->model()->cacheRows(), before);
    EXPECT_EQ(g->model()->shownText(g->Row(), 0), QStringLiteral("5x_1"));
    EXPECT_FALSE(g->DataChangedFlag());
}

}  // namespace
}  // namespace gridtest
