// A data window's find from start to end: the dialog filled from the part
// searched and the user's stored choices, the codes the user changed
// stored, the choices handed to the runner, and the record found made the
// window's filter.
#include "find_fixture.h"

#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "client/search/findrunner.h"
#include "client/search/windowfind.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace findtest {
namespace {

using namespace qel::search;

// The fixture holds one article window with a list of two cells, standing on Name with the text
// "O'Brien". Each test fills a dialog from the part and takes the choices back, and reads the
// stored codes through the window's user options.
class WindowFindTest : public FindDbTest {
protected:
    void SetUp() override
    {
        FindDbTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this one, so both are checked
        // before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The articles are added before the window is opened, so that its rows include them.
        addArticles();
        doc = documentOver(QStringLiteral("GRArticle"));
        doc->setServerID(1);
        // FormID and SCID make up the end of the option keys, which is why the tests write and
        // read keys ending in ".41.7".
        doc->FInfo()->stored().FormID = 41;
        doc->FInfo()->stored().SCID = 7;
        part.mode = findmode::List;
        part.serverID = 1;
        part.rows = doc->DataOB()->Data();
        name = gridtest::makeCell(1, QStringLiteral("Name"));
        name->setSlot(layout::CellInfo::DataType, Variant(10));
        code = gridtest::makeCell(1, QStringLiteral("Code"));
        code->setSlot(layout::CellInfo::DataType, Variant(10));
        // Name is second on purpose of the checks below: the dialog can only arrive at it by
        // matching currentExpr, not by taking the first cell.
        part.cells = gridtest::cellArray({code, name});
        part.currentExpr = QStringLiteral("Name");
        part.currentText = QStringLiteral("O'Brien");
    }
    QString option(const QString& key) { return doc->ReadUserOption(QStringLiteral("Find"), key); }

    DocObjectPtr doc;
    FindPart part;
    // Carries the last field and text from one find to the next; each test starts with an empty
    // one.
    FindMemory memory;
    gridtest::CellPtr name, code;
};

TEST_P(WindowFindTest, FillsTheDialogFromThePartAndTheStoredChoicesAndStoresWhatChanged)
{
    // Stored before fill(), which reads the codes: direction 3 is shown as Up, match 1 as Start
    // and filter 1 as Documents.
    doc->WriteUserOption(QStringLiteral("Find"), QStringLiteral("FindDirection.41.7"), Variant(3));
    doc->WriteUserOption(QStringLiteral("Find"), QStringLiteral("FindMatch.41.7"), Variant(1));
    doc->WriteUserOption(QStringLiteral("Find"), QStringLiteral("FindFilterList.41.7"), Variant(1));
    FindDialog d;
    WindowFind::fill(d, *doc, part, memory);
    EXPECT_EQ(d.windowTitle(), UIStrings::GetUIString(424));
    EXPECT_EQ(d.Cell(), ObjectPtr(name));
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(d.Direction(), finddir::Up);
    EXPECT_EQ(d.MatchMode(), findmatch::Start);
    EXPECT_EQ(d.FindFilter(), findfilter::Documents);

    d.setDirection(finddir::Down);
    // Only the direction was changed, so its code goes from 3 to 2, while the match code keeps its
    // 1.
    const FindChoices c = WindowFind::takeChoices(d, *doc, part, memory);
    EXPECT_EQ(c.field, QStringLiteral("Name"));
    EXPECT_EQ(c.text, QStringLiteral("O'Brien"));
    EXPECT_EQ(c.cell, ObjectPtr(name));
    EXPECT_EQ(option(QStringLiteral("FindDirection.41.7")), QStringLiteral("2"));
    EXPECT_EQ(option(QStringLiteral("FindMatch.41.7")), QStringLiteral("1"));
    EXPECT_EQ(memory.lastField, QStringLiteral("Name"));
    EXPECT_EQ(memory.lastText, QStringLiteral("O'Brien"));

    // The next find of the same field starts from the text found last; of
    // another field, from the current cell's text.
    part.currentText = QStringLiteral("ignored");
    // The field is still Name, the one remembered, so the remembered text wins over the cell's
    // "ignored".
    memory.lastText = QStringLiteral("a*b");
    WindowFind::fill(d, *doc, part, memory);
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("a*b"));
    // Code differs from the remembered field Name, so the remembered "a*b" is passed over and the
    // cell's own text is used.
    part.currentExpr = QStringLiteral("Code");
    part.currentText = QStringLiteral("FX02");
    WindowFind::fill(d, *doc, part, memory);
    EXPECT_EQ(d.textBox()->text(), QStringLiteral("FX02"));
}

TEST_P(WindowFindTest, NothingStoredOpensWithAllAnyPartAndNoFilterAndTheLocalFindHasItsOwnKeys)
{
    FindDialog d;
    WindowFind::fill(d, *doc, part, memory);
    EXPECT_EQ(d.Direction(), finddir::All);
    EXPECT_EQ(d.MatchMode(), findmatch::AnyPart);
    EXPECT_EQ(d.FindFilter(), findfilter::None);

    part.localFind = true;
    part.mode = findmode::FirstRows;
    doc->WriteUserOption(QStringLiteral("Find"), QStringLiteral("LocalFindMatch.41.7"), Variant(3));
    // The filter code has a key for each mode: FindFilterRow for the first rows, FindFilterList
    // for a list. Unlike match and direction, it has no Local prefix in a local find.
    doc->WriteUserOption(QStringLiteral("Find"), QStringLiteral("FindFilterRow.41.7"), Variant(2));
    FindDialog& local = WindowFind::localFindDialog();
    // Each call gives the same dialog, so it is filled again before every use.
    EXPECT_EQ(&local, &WindowFind::localFindDialog());
    WindowFind::fill(local, *doc, part, memory);
    EXPECT_EQ(local.windowTitle(), UIStrings::GetUIString(425));
    EXPECT_EQ(local.MatchMode(), findmatch::Whole);
    EXPECT_EQ(local.FindFilter(), findfilter::Rows);
    local.setDirection(finddir::Last);
    WindowFind::takeChoices(local, *doc, part, memory);
    EXPECT_EQ(option(QStringLiteral("LocalFindDirection.41.7")), QStringLiteral("1"));
    // The local find stored its direction under its own key, and the ordinary find's key is still
    // empty.
    EXPECT_TRUE(option(QStringLiteral("FindDirection.41.7")).isEmpty());
}

TEST_P(WindowFindTest, OnADatabaseServerTheStartOfTheFieldIsFavouredUntilAMatchIsConfirmed)
{
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("General"), QStringLiteral("FavorSearchByStartOfField"),
                                       Variant(QStringLiteral("True")));
    doc->WriteUserOption(QStringLiteral("Find"), QStringLiteral("FindMatch.41.7"), Variant(0));
    FindDialog d;
    WindowFind::fill(d, *doc, part, memory);
    // The stored match code is 0 on both databases, yet on a server the option turns it into
    // Start.
    EXPECT_EQ(d.MatchMode(), onServer() ? findmatch::Start : findmatch::AnyPart);
    d.setMatchMode(findmatch::AnyPart);
    WindowFind::takeChoices(d, *doc, part, memory);
    WindowFind::fill(d, *doc, part, memory);
    EXPECT_EQ(d.MatchMode(), findmatch::AnyPart);   // the user's choice stands now
}

TEST_P(WindowFindTest, TheRecordFoundBecomesTheWindowsFilter)
{
    FindDialog d;
    // With no current text the box opens empty, so the typed "a*b" is the whole text searched for.
    part.currentText = QString();
    // Queued before ask() because ask() blocks while the dialog is open; the timer fires inside
    // the dialog's own event loop.
    QTimer::singleShot(0, &d, [&] {
        QTest::keyClicks(d.textBox(), QStringLiteral("a*b"));
        d.setMatchMode(findmatch::Whole);
        d.setFindFilter(findfilter::Documents);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
    });
    const std::optional<FindChoices> chosen = WindowFind::ask(d, *doc, part, memory);
    ASSERT_TRUE(chosen);
    FindRunner find;
    // The runner gets the choices, the window and the bookmark of its current record before Show()
    // starts the search.
    WindowFind::prepare(find, *chosen, doc, doc->DataOB()->Bookmark());
    find.Show();
    ASSERT_TRUE(find.found());
    EXPECT_EQ(currentCode(doc), QStringLiteral("FX04"));
    ASSERT_FALSE(find.FilterCondition.isEmpty());
    // The condition of the record found is also kept on the searched cell, as its SelFilter text.
    EXPECT_EQ(name->text(layout::CellInfo::SelFilter), find.FilterCondition);

    // A second runner does the filtering, using the condition and the cell the first one ended
    // with; after it only FX04 is left in the rows.
    FindRunner filter;
    filter.Action = FindRunner::FilterBySelection;
    filter.OB = doc;
    filter.FilterCondition = find.FilterCondition;
    filter.ActiveCell() = find.CI;
    filter.Show();
    EXPECT_EQ(datatest::fieldTexts(doc->DataOB()->Data(), QStringLiteral("Code")), QStringList{QStringLiteral("FX04")});
    EXPECT_EQ(doc->FInfo()->FilterCount(), 1);
    EXPECT_TRUE(prompts.isEmpty());

    // Cancelled: no choices.
    QTimer::singleShot(0, &d, [&] { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); });
    // Cancel gives an empty optional, so a caller must test the result before it uses the choices.
    EXPECT_FALSE(WindowFind::ask(d, *doc, part, memory));
}

QEL_DATA_BACKENDS(WindowFindTest);

}  // namespace
}  // namespace findtest
