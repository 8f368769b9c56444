// The commands of a list window over a copy of the demo database: the
// window is opened as the main window opens it, and commands reach it
// through its command target.
#include "client/grid/grid_fixture.h"
#include "windows_fixture.h"
#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/windows/datawindow.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"

#include "client/search/findcodes.h"
#include "client/search/finddialog.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace qel;

namespace {

using wintest::kPriceListForm;

class ListWindowCommands : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window::hooks().activeForm = [this]() -> QWidget* { return m_active; };
        window::hooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            prompts << prompt;
            return int32_t(answer);
        };
    }
    void TearDown() override
    {
        m_area.reset();
        window::hooks() = window::WindowHooks();
        GridTest::TearDown();
    }

    DataWindow* open()
    {
        if (!m_area) {
            m_area = std::make_unique<QMdiArea>();
            m_area->resize(900, 700);
            m_area->show();
        }
        DataWindow* w = wintest::openListForm(*m_area, kPriceListForm, QStringLiteral("GRPriceList"));
        m_active = w;
        return w;
    }
    static bool command(DataWindow& w, const QString& name)
    {
        Args params{Variant::missing(), Variant::missing(), Variant::missing()};
        return static_cast<IQELCommands&>(w).Execute(name, params);
    }
    static ds::CachePtr cache(DataWindow& w)
    {
        const SDObjectPtr data = w.docOB ? w.docOB->DataOB() : nullptr;
        return data ? data->Data() : nullptr;
    }
    int rows() { return dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt(); }

    std::unique_ptr<QMdiArea> m_area;
    QWidget* m_active = nullptr;
};

TEST_F(ListWindowCommands, NavigationMovesTheListsRecordAndStaysAtTheEnds)
{
    addPriceLists({QStringLiteral("NAV1"), QStringLiteral("NAV2"), QStringLiteral("NAV3")});
    DataWindow* w = open();
    ASSERT_TRUE(w && cache(*w));
    const int count = cache(*w)->RecordCount();
    ASSERT_GE(count, 3);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataTop")));
    EXPECT_EQ(cache(*w)->AbsolutePosition(), 0);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataPrev")));   // stays on the first
    EXPECT_EQ(cache(*w)->AbsolutePosition(), 0);
    EXPECT_TRUE(command(*w, QStringLiteral("CMDDATANEXT")));
    EXPECT_EQ(cache(*w)->AbsolutePosition(), 1);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataBottom")));
    EXPECT_EQ(cache(*w)->AbsolutePosition(), count - 1);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataNext")));   // stays on the last
    EXPECT_EQ(cache(*w)->AbsolutePosition(), count - 1);
    EXPECT_EQ(cache(*w)->Field(QStringLiteral("Code")).toText(), QStringLiteral("NAV3"));
    settle();
    EXPECT_EQ(w->grid()->Bookmark().toText(), cache(*w)->Bookmark().toText());   // the grid shows the record
}

TEST_F(ListWindowCommands, DeleteAsksAndAnswersWhetherTheRecordWent)
{
    addPriceLists({QStringLiteral("DEL1"), QStringLiteral("DEL2")});
    DataWindow* w = open();
    ASSERT_TRUE(w && cache(*w));
    ASSERT_TRUE(command(*w, QStringLiteral("cmdDataBottom")));
    settle();
    const int before = rows();

    answer = answer::No;
    EXPECT_FALSE(command(*w, QStringLiteral("cmdDataDelete")));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(rows(), before);

    answer = answer::Yes;
    prompts.clear();
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataDelete")));
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(380)});
    EXPECT_EQ(rows(), before - 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList WHERE Code='DEL2'")), QStringLiteral("0"));
}

TEST_F(ListWindowCommands, OnlyTheActiveWindowRunsACommand)
{
    addPriceLists({QStringLiteral("ACT1"), QStringLiteral("ACT2")});
    DataWindow* first = open();
    DataWindow* second = open();
    ASSERT_TRUE(first && second && cache(*first) && cache(*second));
    ASSERT_TRUE(command(*first, QStringLiteral("cmdDataTop")) == false);   // not the active one
    cache(*first)->MoveFirst();
    cache(*second)->MoveFirst();
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdDataNext")));
    EXPECT_EQ(cache(*first)->AbsolutePosition(), 0);
    EXPECT_EQ(cache(*second)->AbsolutePosition(), 1);
}

}  // namespace

namespace {

// The demo's price-list form is a locked list: its pending changes are
// marked on the document object as the grid's notice would.
TEST_F(ListWindowCommands, NoToDiscardKeepsThePendingChanges)
{
    DataWindow* w = open();
    ASSERT_TRUE(w && w->docOB);
    w->docOB->isChanged = true;
    answer = answer::No;
    EXPECT_FALSE(command(*w, QStringLiteral("cmdDataRevert")));
    EXPECT_TRUE(w->docOB->isChanged);
    EXPECT_EQ(prompts.size(), 1);
}

}  // namespace

namespace {

class ListWindowFilters : public ListWindowCommands {
protected:
    static bool command(DataWindow& w, const QString& name, const Variant& cell = Variant::missing(),
                        const Variant& condition = Variant::missing())
    {
        Args params{cell, condition, Variant::missing()};
        return static_cast<IQELCommands&>(w).Execute(name, params);
    }
    static FormInfoPtr form(DataWindow& w) { return w.docOB->FInfo(); }
    // The list as a shortcut opens it: with its form descriptor.
    DataWindow* openWithForm()
    {
        DataWindow* w = open();
        if (w && w->docOB && !w->docOB->FInfo())
            w->docOB->setFInfo(std::make_shared<FormInfo>());
        return w;
    }
    static QString code(DataWindow& w) { return cache(w)->Field(QStringLiteral("Code")).toText(); }
    static QStringList codes(DataWindow& w)
    {
        QStringList all;
        const ds::CachePtr c = cache(w);
        const Variant at = c->Bookmark();
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            all << c->Field(QStringLiteral("Code")).toText();
        c->setBookmark(at);
        return all;
    }
    // Clicks the cell of the record's column where the user would.
    static void clickCell(DataWindow& w, const QString& codeValue, const QString& column)
    {
        QELGrid* grid = w.grid();
        ASSERT_TRUE(grid);
        int col = -1;
        for (int i = 0; i < grid->cellCount(); ++i)
            if (grid->cells()[std::size_t(i)]->expr().compare(column, Qt::CaseInsensitive) == 0)
                col = i;
        ASSERT_GE(col, 0) << column.toStdString();
        const QStringList all = codes(w);
        const int row = int(all.indexOf(codeValue));
        ASSERT_GE(row, 0);
        QWidget* viewport = grid->GridCtrl()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, grid->GridCtrl()->visualRect(grid->model()->index(row, col)).center());
        QCoreApplication::processEvents();
    }
    void SetUp() override
    {
        ListWindowCommands::SetUp();
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            prompts << prompt;
            return int32_t(answer);
        };
    }
    void TearDown() override
    {
        documentHooks().orderDialog = nullptr;
        documentHooks().msgBox = nullptr;
        ListWindowCommands::TearDown();
    }
};

// Filter by selection narrows the list and keeps the record, the excluding
// form leaves the record's value out, undo steps back one filter and remove
// drops them all; a filter without records restores the one before.
TEST_F(ListWindowFilters, FilterExcludeUndoAndRemove)
{
    addPriceLists({QStringLiteral("FLTA"), QStringLiteral("FLTB"), QStringLiteral("FLTC")},
                  {QStringLiteral("Same"), QStringLiteral("Same"), QStringLiteral("Other")});
    DataWindow* w = openWithForm();
    ASSERT_TRUE(w && cache(*w) && form(*w));
    const int all = cache(*w)->RecordCount();
    ASSERT_TRUE(cache(*w)->Find(QStringLiteral("Code='FLTB'"), 0));

    EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterBySel"), Variant::nothing(), Variant(QStringLiteral("Name='Same'"))));
    EXPECT_EQ(form(*w)->RTFilter, QStringLiteral("Name='Same'"));
    EXPECT_EQ(codes(*w), (QStringList{QStringLiteral("FLTA"), QStringLiteral("FLTB")}));
    EXPECT_EQ(code(*w), QStringLiteral("FLTB"));   // the record stays current
    EXPECT_EQ(form(*w)->FilterCount(), 1);

    // Nothing left: the filter before is back and nothing is pushed.
    prompts.clear();
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterBySel"), Variant::nothing(), Variant(QStringLiteral("Code='NONE'"))));
    EXPECT_EQ(form(*w)->RTFilter, QStringLiteral("Name='Same'"));
    EXPECT_EQ(form(*w)->FilterCount(), 1);
    EXPECT_EQ(code(*w), QStringLiteral("FLTB"));
    EXPECT_EQ(cache(*w)->RecordCount(), 2);
    EXPECT_EQ(prompts, QStringList{QStringLiteral("No records - filter restored")});

    // A script's condition the filter cannot read leaves the filter as it
    // was, says so, and never reaches the database as SQL of its own.
    const int tables = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt();
    for (const char* bad : {"Code = = 'X'", "1=1; DELETE FROM GRPriceList", "Code='A' OR"}) {
        prompts.clear();
        EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterBySel"), Variant::nothing(), Variant(QString::fromLatin1(bad))));
        EXPECT_EQ(form(*w)->RTFilter, QStringLiteral("Name='Same'")) << bad;
        EXPECT_EQ(form(*w)->FilterCount(), 1) << bad;
        EXPECT_EQ(cache(*w)->RecordCount(), 2) << bad;
        ASSERT_EQ(prompts.size(), 1) << bad;
        EXPECT_TRUE(prompts.first().contains(QString::fromLatin1(bad))) << prompts.first().toStdString();
    }
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt(), tables);

    // Excluding the clicked cell's value (the grid's condition from its current cell).
    clickCell(*w, QStringLiteral("FLTB"), QStringLiteral("Code"));
    EXPECT_TRUE(command(*w, QStringLiteral("cmdExFilterBySel")));
    EXPECT_TRUE(form(*w)->RTFilter.startsWith(QStringLiteral("(Name='Same') AND EXCL (")));
    EXPECT_EQ(form(*w)->FilterCount(), 2);
    EXPECT_EQ(cache(*w)->RecordCount(), 1);

    EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterUndo")));
    EXPECT_EQ(form(*w)->RTFilter, QStringLiteral("Name='Same'"));
    EXPECT_EQ(cache(*w)->RecordCount(), 2);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterRemove")));
    EXPECT_EQ(form(*w)->RTFilter, QString());
    EXPECT_EQ(form(*w)->FilterCount(), 0);
    EXPECT_EQ(cache(*w)->RecordCount(), all);
    // Undo with nothing left to undo never counts below 0.
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterUndo")));
    EXPECT_EQ(form(*w)->FilterCount(), 0);
    EXPECT_EQ(cache(*w)->RecordCount(), all);
}

// A new order keeps the current record; cancelling the dialog changes
// nothing; removing the order clears the run-time order.
TEST_F(ListWindowFilters, OrderKeepsTheRecordAndRemoveClearsIt)
{
    addPriceLists({QStringLiteral("ORD1"), QStringLiteral("ORD2"), QStringLiteral("ORD3")});
    DataWindow* w = openWithForm();
    ASSERT_TRUE(w && cache(*w) && form(*w));
    ASSERT_TRUE(cache(*w)->Find(QStringLiteral("Code='ORD2'"), 0));
    const QString opened = form(*w)->RTOrder;   // the opener's order
    int asked = 0;
    std::optional<QString> chosen;
    documentHooks().orderDialog = [&](const OrderDialogRequest&) {
        ++asked;
        return chosen;
    };
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataOrder")));   // cancelled
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form(*w)->RTOrder, opened);
    chosen = QStringLiteral("Code DESC");
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataOrder")));
    EXPECT_EQ(form(*w)->RTOrder, QStringLiteral("Code DESC"));
    EXPECT_EQ(code(*w), QStringLiteral("ORD2"));
    const QStringList desc = codes(*w);
    ASSERT_GE(desc.size(), 3);
    EXPECT_GT(desc.first(), desc.last());
    EXPECT_TRUE(command(*w, QStringLiteral("cmdDataOrderRemove")));
    EXPECT_EQ(form(*w)->RTOrder, QString());
    EXPECT_EQ(code(*w), QStringLiteral("ORD2"));
    // Select all answers false (the grid selects its rows).
    EXPECT_FALSE(command(*w, QStringLiteral("cmdEditSelectAll")));
}

// The find dialog the next command opens: the text typed, the match and
// the find filter chosen, then OK (or Cancel) clicked.
void answerFind(const QString& text, int match, int filter, bool ok = true)
{
    QTimer::singleShot(0, [=] {
        auto* d = qobject_cast<search::FindDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("txtFind"));
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        d->setMatchMode(match);
        d->setFindFilter(filter);
        QTest::mouseClick(ok ? d->okButton() : d->cancelButton(), Qt::LeftButton);
    });
}

// Find moves to the record whose field holds the text, find next goes on
// to the next one without the dialog, a find with the documents filter
// filters the list by the record found, and a failed find keeps the record.
TEST_F(ListWindowFilters, FindFindNextAndFindWithFilter)
{
    addPriceLists({QStringLiteral("FNDA1"), QStringLiteral("FNDB1"), QStringLiteral("FNDA2"), QStringLiteral("FNDA3")});
    DataWindow* w = openWithForm();
    ASSERT_TRUE(w && cache(*w) && form(*w));
    clickCell(*w, QStringLiteral("FNDB1"), QStringLiteral("Code"));
    ASSERT_EQ(code(*w), QStringLiteral("FNDB1"));

    answerFind(QStringLiteral("FNDA2"), search::findmatch::Whole, search::findfilter::None);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdEditFind")));
    EXPECT_EQ(code(*w), QStringLiteral("FNDA2"));
    EXPECT_EQ(w->state().findCriteria.compare(QStringLiteral("Code"), Qt::CaseInsensitive), 0);

    // Start of the field, down from the current record.
    clickCell(*w, QStringLiteral("FNDA1"), QStringLiteral("Code"));
    answerFind(QStringLiteral("FNDA"), search::findmatch::Start, search::findfilter::None);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdEditFind")));
    const QString first = code(*w);
    EXPECT_TRUE(first.startsWith(QStringLiteral("FNDA")));
    EXPECT_TRUE(command(*w, QStringLiteral("cmdEditFindNext")));
    EXPECT_TRUE(code(*w).startsWith(QStringLiteral("FNDA")));
    EXPECT_NE(code(*w), first);
    EXPECT_EQ(form(*w)->RTFilter, QString());   // find next never filters

    // Nothing found: told so, the record stays.
    prompts.clear();
    const QString before = code(*w);
    answerFind(QStringLiteral("NOSUCHCODE"), search::findmatch::Whole, search::findfilter::Documents);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdEditFind")));
    EXPECT_EQ(code(*w), before);
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(form(*w)->RTFilter, QString());

    // Cancelled: nothing moves.
    answerFind(QStringLiteral("FNDB1"), search::findmatch::Whole, search::findfilter::None, false);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdEditFind")));
    EXPECT_EQ(code(*w), before);

    // With the documents filter: the list holds the record found only.
    answerFind(QStringLiteral("FNDB1"), search::findmatch::Whole, search::findfilter::Documents);
    EXPECT_TRUE(command(*w, QStringLiteral("cmdEditFind")));
    EXPECT_EQ(code(*w), QStringLiteral("FNDB1"));
    EXPECT_FALSE(form(*w)->RTFilter.isEmpty());
    EXPECT_EQ(codes(*w), QStringList{QStringLiteral("FNDB1")});
    EXPECT_EQ(form(*w)->FilterCount(), 1);

    // Moving by ID, as scripts do.
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFilterRemove")));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRPriceList WHERE Code='FNDA3'"));
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFindRowByID"), Variant(id.toInt())));
    EXPECT_EQ(code(*w), QStringLiteral("FNDA3"));
}

}  // namespace
