// The aggregate-records dialog over price lists of a copy of the demo
// database: the records to merge with their own values, the target searched
// by keys and clicks, the question before Aggregate, Cancel, and its look in
// every language.
#include "../grid/grid_fixture.h"

#include "client/search/aggregatedialog.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace gridtest {
namespace {

using namespace qel;
using search::aggregateSearchCondition;

// --- the search condition -----------------------------------------------------------------------------------

struct ConditionCase {
    const char* typed;
    const char* filter;
    const char* condition;
};

class AggregateSearch : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(AggregateSearch, TheTypedTextAsACondition)
{
    const ConditionCase& c = GetParam();
    EXPECT_EQ(aggregateSearchCondition(QStringLiteral("Name"), QString::fromUtf8(c.typed), QString::fromUtf8(c.filter)),
              QString::fromUtf8(c.condition));
}

const ConditionCase conditionCases[] = {
    {"ab*", "", "Name LIKE 'ab*'"},                             // the user's own pattern
    {"  ab  ", "", "Name LIKE '*ab*'"},                          // anywhere, blanks around dropped
    {"ab  cd", "", "Name LIKE '*ab*cd*'"},                       // two blanks: one wildcard
    {"ab   cd", "", "Name LIKE '*ab**cd*'"},                     // three blanks: two
    {"ab cd", "", "Name LIKE '*ab*cd*'"},
    {"O'Brien", "", "Name LIKE '*O''Brien*'"},                   // a literal, never the text of the condition
    {"x' OR 1=1 OR Name='", "", "Name LIKE '*x''*OR*1=1*OR*Name=''*'"},
    {"50%_off", "", "Name LIKE '*50[%][_]off*'"},                // the words' own characters are literal
    {"", "", ""},
    {"", "Type = 'A'", "Type = 'A'"},                            // only the base filter
    {"ab", "Type = 'A'", "(Type = 'A') AND (Name LIKE '*ab*')"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AggregateSearch, ::testing::ValuesIn(conditionCases));

// --- the dialog ------------------------------------------------------------------------------------------------

// The message box open now, if any.
frmMsgBox* openBox()
{
    if (auto* modal = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<frmMsgBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

class AggregateDialogTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QELSettings::instance().Delete(QStringLiteral("RAGLeft"));
        QELSettings::instance().Delete(QStringLiteral("RAGTop"));
        ids = addPriceLists({QStringLiteral("AG1"), QStringLiteral("AG2"), QStringLiteral("AG3"), QStringLiteral("XX1")},
                            {QStringLiteral("Alpha Wholesale"), QStringLiteral("Beta Retail"),
                             QStringLiteral("Gamma Wholesale"), QStringLiteral("Outside")});
        rows = dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("Name"));
    }

    // A dialog over the price lists coded AG..., merging the given records.
    std::unique_ptr<search::AggregateDialog> dialog(const std::vector<int32_t>& merge)
    {
        auto d = std::make_unique<search::AggregateDialog>();
        d->setFieldName(QStringLiteral("Name"));
        d->setFilter(QStringLiteral("Code LIKE 'AG*'"));
        d->setDataOB(rows->Data());
        d->setSelIDs(merge);
        d->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        QApplication::setActiveWindow(d.get());
        return d;
    }
    static QStringList column(const QAbstractItemModel& model)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, 0), Qt::DisplayRole).toString();
        return out;
    }
    // Answers the next message box with its button, once it shows; the prompt it showed.
    void answerBox(const char* button)
    {
        QTimer::singleShot(0, [this, button] {
            QTRY_VERIFY_WITH_TIMEOUT(openBox() != nullptr, 30000);
            frmMsgBox* box = openBox();
            boxPrompts << box->findChild<QWidget*>(QStringLiteral("lblPrompt"))->property("text").toString();
            auto* b = box->findChild<QPushButton*>(QLatin1String(button));
            ASSERT_TRUE(b);
            QTest::mouseClick(b, Qt::LeftButton);
        });
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // A click on a row of the hits where a user clicks: the middle of its cell.
    static void clickHit(search::HitsView& hits, int row)
    {
        const QRect cell = hits.visualRect(hits.model()->index(row, 0));
        QTest::mouseClick(hits.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    QList<int> ids;
    SDObjectPtr rows;
    QStringList boxPrompts;
};

TEST_F(AggregateDialogTest, ListsEachRecordToMergeByItsOwnValue)
{
    // The third is outside the base filter of the search, the last is no record.
    auto d = dialog({ids[1], ids[0], ids[3], 987654});
    EXPECT_EQ(column(*d->selectedList()->model()),
              QStringList({QStringLiteral("Beta Retail"), QStringLiteral("Alpha Wholesale"), QStringLiteral("Outside"),
                           QString()}));
    // The hits: the base filter's records, the first one current.
    EXPECT_EQ(column(*d->hits()->model()),
              QStringList({QStringLiteral("Alpha Wholesale"), QStringLiteral("Beta Retail"), QStringLiteral("Gamma Wholesale")}));
    EXPECT_TRUE(d->aggregateButton()->isEnabled());
    EXPECT_EQ(d->ID(), ids[0]);
    EXPECT_TRUE(d->Canceled());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Aggregate records"));
}

TEST_F(AggregateDialogTest, SearchesByKeysAndAggregatesWithTheChosenRecordAfterYes)
{
    auto d = dialog({ids[0], ids[2]});
    d->searchBox()->setFocus();
    QTest::keyClicks(d->searchBox(), QStringLiteral("whole"));
    // Typing: Aggregate waits for a search, which Enter starts.
    EXPECT_FALSE(d->aggregateButton()->isEnabled());
    EXPECT_TRUE(d->searchButton()->isDefault());
    QTest::keyClick(d->searchBox(), Qt::Key_Return);
    EXPECT_EQ(column(*d->hits()->model()),
              QStringList({QStringLiteral("Alpha Wholesale"), QStringLiteral("Gamma Wholesale")}));
    EXPECT_TRUE(d->aggregateButton()->isEnabled());
    EXPECT_TRUE(d->hits()->hasFocus());

    // Nothing found: nothing to aggregate with.
    d->searchBox()->setFocus();
    d->searchBox()->selectAll();
    QTest::keyClicks(d->searchBox(), QStringLiteral("zzz"));
    click(d->searchButton());
    EXPECT_EQ(d->hits()->rows(), 0);
    EXPECT_FALSE(d->aggregateButton()->isEnabled());
    EXPECT_FALSE(d->hits()->isEnabled());
    EXPECT_EQ(d->ID(), 0);

    // The user's own pattern.
    d->searchBox()->selectAll();
    QTest::keyClicks(d->searchBox(), QStringLiteral("*a R*"));
    click(d->searchButton());
    EXPECT_EQ(column(*d->hits()->model()), QStringList({QStringLiteral("Beta Retail")}));
    d->searchBox()->selectAll();
    QTest::keyClick(d->searchBox(), Qt::Key_Delete);
    click(d->searchButton());
    ASSERT_EQ(d->hits()->rows(), 3);

    // No to the question keeps the dialog open with its search.
    clickHit(*d->hits(), 2);
    answerBox("cmdNo");
    click(d->aggregateButton());
    EXPECT_EQ(boxPrompts, QStringList{QStringLiteral("Are you sure you want to aggregate the selected records?")});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->Canceled());

    answerBox("cmdYes");
    click(d->aggregateButton());
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->Canceled());
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(d->ID(), ids[2]);
    // The place is kept for the next time.
    EXPECT_FALSE(QELSettings::instance().Value(QStringLiteral("RAGLeft")).isEmpty());
}

TEST_F(AggregateDialogTest, CancelEscAndCtrlF4Cancel)
{
    for (int way = 0; way < 3; ++way) {
        auto d = dialog({ids[0]});
        if (way == 0)
            click(d->cancelButton());
        else
            QTest::keyClick(d->searchBox(), way == 1 ? Qt::Key_Escape : Qt::Key_F4,
                            way == 1 ? Qt::NoModifier : Qt::ControlModifier);
        EXPECT_FALSE(d->isVisible()) << way;
        EXPECT_TRUE(d->Canceled()) << way;
        EXPECT_EQ(d->result(), int(QDialog::Rejected)) << way;
    }
}

TEST_F(AggregateDialogTest, AReturnOnAHitAsksLikeAggregate)
{
    auto d = dialog({ids[0], ids[1]});
    clickHit(*d->hits(), 1);
    answerBox("cmdYes");
    QTest::keyClick(d->hits(), Qt::Key_Return);
    EXPECT_FALSE(d->Canceled());
    EXPECT_EQ(d->ID(), ids[1]);
}

// --- the look ----------------------------------------------------------------------------------------------------

class AggregateDialogLook : public qeltest::look::LookOf<AggregateDialogTest> {};

TEST_P(AggregateDialogLook, TheDialog)
{
    auto d = dialog({ids[0], ids[1], ids[2]});
    look(d.get(), "aggregate-dialog");
}

QEL_LOOK_TEST_SUITE(AggregateDialogLook);

}  // namespace
}  // namespace gridtest
