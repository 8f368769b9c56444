// The tree items of the grid with the program's own input box installed (as
// the client does at start-up): enabled only then, a child row described in
// the real box (a choice from the fixed list, a unit from the register, a
// typed price) and placed; a cancelled box leaves the rows as they were.
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/shell/shellservices.h"
#include "shared/inputbox.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

namespace gridtest {
namespace {

using namespace qel;
using Action = QELGrid::TreeAction;

class GridTreeBoxTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        m_saved = documentHooks().inputBox;
        documentHooks().inputBox = nullptr;
    }
    void TearDown() override
    {
        documentHooks().inputBox = m_saved;
        GridTest::TearDown();
    }
    // The rows of the first sales order (levels 1, 2, 2, ... in Discount) with the tree shown.
    std::unique_ptr<QELGrid> treeGrid()
    {
        m_rows = fullCacheOf(QStringLiteral("SDOrderRow"),
                             QStringLiteral("IDSDOrder=") + dbValue(QStringLiteral("SELECT ID FROM SDOrder WHERE DocNo='SO-00001'")));
        auto quantity = makeCell(celltype::Select, QStringLiteral("Quantity"));
        addListItem(quantity, Variant(1), QStringLiteral("one"));
        addListItem(quantity, Variant(4), QStringLiteral("four"));
        auto g = makeGrid(m_rows,
                          {makeCell(celltype::Data, QStringLiteral("SortNo")), makeCell(celltype::Data, QStringLiteral("Discount")),
                           quantity, makeCell(celltype::LinkCombo, QStringLiteral("GRUnit.Code")),
                           makeCell(celltype::Data, QStringLiteral("Price"))},
                          Mode::Plain);
        const ds::CachePtr cache = m_rows->Data();
        int level = 1;
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext(), level = 3 - level)
            cache->setField(QStringLiteral("Discount"), Variant(level));
        cache->MoveFirst();
        g->model()->reload();
        g->TreeSrc = QStringLiteral("Discount");
        g->TreeName = QStringLiteral("SortNo");
        g->TreeFields = QStringLiteral("Quantity,GRUnit.Code,Price");
        EXPECT_TRUE(g->ToggleTree());
        g->setCurrentCell(0, 0);
        g->treePane()->setCurrentItem(g->treePane()->topLevelItem(0));
        return g;
    }

    std::function<bool(const ObjectPtr&, int32_t, const QString&)> m_saved;
    SDObjectPtr m_rows;
};

TEST_F(GridTreeBoxTest, AChildRowIsDescribedInTheProgramsInputBox)
{
    auto g = treeGrid();
    const int rows = g->model()->cacheRows();
    EXPECT_FALSE(g->treeActionPossible(Action::AddChild));   // no input box yet
    installInputBox();
    EXPECT_TRUE(g->treeActionPossible(Action::AddChild));
    EXPECT_TRUE(g->treeActionPossible(Action::AddRow));

    QStringList prompts;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        auto* quantity = qobject_cast<QComboBox*>(box->input(QStringLiteral("Quantity")));
        auto* unit = qobject_cast<QComboBox*>(box->input(QStringLiteral("GRUnit.Code")));
        auto* price = qobject_cast<QLineEdit*>(box->input(QStringLiteral("Price")));
        ASSERT_TRUE(quantity && unit && price);
        // The list's texts only: a letter no entry begins with leaves an entry.
        QTest::keyClicks(quantity, QStringLiteral("z"));
        EXPECT_GE(quantity->findText(quantity->currentText()), 0) << quantity->currentText().toStdString();
        prompts << box->prompt(QStringLiteral("Quantity"))->text();
        quantity->setCurrentIndex(quantity->findText(QStringLiteral("four")));
        unit->setCurrentIndex(unit->findText(QStringLiteral("kg")));
        price->setText(QStringLiteral("7.5"));
        box->accept();
    });
    ASSERT_TRUE(g->TreeCommand(Action::AddChild));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Quantity")});
    ASSERT_EQ(g->model()->cacheRows(), rows + 1);
    const int added = g->Row();
    EXPECT_EQ(g->model()->stored(added, 1).toLongOr(0), 2);   // a child of a level-1 row
    EXPECT_EQ(g->model()->stored(added, 2).toLongOr(0), 4);
    EXPECT_EQ(g->model()->shownText(added, 3), QStringLiteral("kg"));
    EXPECT_EQ(g->model()->stored(added, 4).toText(), QStringLiteral("7.5"));

    // Cancelled: the new row goes again.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    EXPECT_FALSE(g->TreeCommand(Action::AddRow));
    EXPECT_EQ(g->model()->cacheRows(), rows + 1);
}

}  // namespace
}  // namespace gridtest
