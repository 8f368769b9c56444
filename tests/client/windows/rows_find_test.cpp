// Find and filter in the rows of the demo's sales invoice, driven by the
// keys and clicks of a user: Ctrl+Shift+F finds a row in the invoice (not
// another invoice), Shift+F3 the next one; a rows find with the rows filter
// leaves the rows that hold the value; the toolbar's row filter button
// filters the rows by the cell under the cursor and, pressed again, shows
// them all; the menu's excluding row filter leaves the others. None of it
// changes the invoice in the database. The find options the window's find
// and the rows find store, per part of the window, on both databases.
#include "docflow_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/document/forminfo.h"
#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "client/sheet/qeldocsheet.h"
#include "components/dataserver/server/connection.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

namespace {

using namespace qel;
namespace sc = qel::search;

// The demo invoice with eight rows of different articles, two of them screws.
constexpr const char* kInvoice = "300";
const QStringList kRowNames = {QStringLiteral("Silicone sealant grey"),   QStringLiteral("Wood stain teak 0.75 l"),
                               QStringLiteral("Combination pliers 200 mm"), QStringLiteral("Ceiling light square"),
                               QStringLiteral("Wood screw 5x80 (100)"),    QStringLiteral("Interior wall paint white 9 l"),
                               QStringLiteral("Drywall screw 3.5x35 (500)"), QStringLiteral("Delivery")};

// What the user does in the find dialog the next command opens.
struct FindAnswer {
    QString text;
    int match = sc::findmatch::AnyPart;
    int filter = sc::findfilter::None;
    int direction = -1;      // -1: as shown
    bool ok = true;
};

class RowsFindFixture : public flowtest::DocumentFlow {
protected:
    void SetUp() override
    {
        DocumentFlow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        list = openShortcut(QStringLiteral("QELSCSDInvoice"));
        ASSERT_TRUE(list);
        doc = openInvoice(list, QString::fromLatin1(kInvoice));
        ASSERT_TRUE(doc);
        sheet = sheetOf(doc);
        ASSERT_TRUE(sheet);
        rows = sheet->docBrow()->grid(1);
        ASSERT_TRUE(rows);
        nameCol = -1;
        for (int c = 0; c < rows->cellCount() && nameCol < 0; ++c)
            if (shown(*rows, 0, c) == kRowNames[0])
                nameCol = c;
        ASSERT_GE(nameCol, 0);
        answer = 1;
    }

    // The dialog of the next command answered as the user would, once it is
    // on the screen: the text typed over the proposed one, the choices made,
    // OK or Cancel clicked.
    void answerFind(const FindAnswer& a)
    {
        delete m_answer.data();
        dialogTitle.clear();
        shownMatch = shownDirection = shownFilter = -1;
        m_answer = new QTimer;
        m_answer->setInterval(10);
        QObject::connect(m_answer, &QTimer::timeout, m_answer, [this, a] {
            auto* d = qobject_cast<sc::FindDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            m_answer->stop();
            m_answer->deleteLater();
            dialogTitle = d->windowTitle();
            shownMatch = d->MatchMode();
            shownDirection = d->Direction();
            shownFilter = d->FindFilter();
            d->textBox()->selectAll();
            QTest::keyClicks(d->textBox(), a.text);
            d->setMatchMode(a.match);
            d->setFindFilter(a.filter);
            if (a.direction >= 0)
                d->setDirection(a.direction);
            QTest::mouseClick(a.ok ? d->okButton() : d->cancelButton(), Qt::LeftButton);
            if (d->isVisible()) {
                ADD_FAILURE() << "the find dialog stayed open on field \""
                              << d->fieldBox()->currentText().toStdString() << "\"";
                d->reject();
            }
        });
        m_answer->start();
    }
    // The key of a command that opens the find dialog; the dialog was answered.
    void findKey(int k, Qt::KeyboardModifiers modifiers)
    {
        key(k, modifiers);
        EXPECT_FALSE(m_answer) << "no find dialog came up";
        delete m_answer.data();
        // The main window active again once the dialog closed (the window
        // manager's work, which the offscreen platform does not do).
        QApplication::setActiveWindow(m_main);
        settle();
    }
    // The names the rows grid shows, top to bottom.
    QStringList rowNames()
    {
        QStringList names;
        for (int r = 0; r < dataRows(*rows); ++r)
            names << shown(*rows, r, nameCol);
        return names;
    }
    QString currentName() { return shown(*rows, rows->Row(), nameCol); }
    QAction* action(const QString& command, bool toolbar)
    {
        for (QAction* a : m_main->findChildren<QAction*>(command))
            for (QObject* owner : a->associatedObjects())
                if (bool(qobject_cast<QToolBar*>(owner)) == toolbar)
                    return a;
        return nullptr;
    }
    // A click on the toolbar's button of the command.
    void clickButton(const QString& command)
    {
        QAction* a = action(command, true);
        ASSERT_TRUE(a) << command.toStdString();
        ASSERT_TRUE(a->isEnabled()) << command.toStdString();
        auto* bar = qobject_cast<QToolBar*>(a->associatedObjects().value(0));
        for (QObject* owner : a->associatedObjects())
            if (auto* b = qobject_cast<QToolBar*>(owner))
                bar = b;
        ASSERT_TRUE(bar);
        QWidget* button = bar->widgetForAction(a);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // A stored find option of the logged-on user for the form of a window
    // (the invoice window's by default); "" none.
    static QString optionName(const QString& prefix, DataWindow* w)
    {
        // A window opened from a list row has no descriptor of its own: 0.0.
        const FormInfoPtr info = w->docOB->FInfo();
        return prefix + QString::number(info ? info->FormID() : 0) + QLatin1Char('.')
               + QString::number(info ? info->SCID() : 0);
    }
    QString stored(const QString& prefix, DataWindow* w = nullptr)
    {
        return dbValue(QStringLiteral("SELECT OptValue FROM QELUserOption WHERE Category='Find' AND Name='%1'")
                           .arg(optionName(prefix, w ? w : doc)));
    }
    // The stored option rewritten behind the window's back (a value the
    // window reads as the same code but would never write itself).
    void restore(const QString& prefix, DataWindow* w, const QString& value)
    {
        exec(m_admin, QStringLiteral("UPDATE QELUserOption SET OptValue='%1' WHERE Category='Find' AND Name='%2'")
                                 .arg(value, optionName(prefix, w)));
    }
    QString invoiceRows()
    {
        return dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(QLatin1String(kInvoice)));
    }

    ListWindow* list = nullptr;
    SheetWindow* doc = nullptr;
    QELDocSheet* sheet = nullptr;
    QELGrid* rows = nullptr;
    int nameCol = -1;
    QString dialogTitle;
    int shownMatch = -1, shownDirection = -1, shownFilter = -1;
    QPointer<QTimer> m_answer;
};

using RowsFind = RowsFindFixture;

TEST_F(RowsFind, CtrlShiftFFindsARowOfTheInvoiceAndShiftF3TheNext)
{
    click(*rows, 0, nameCol);
    answerFind({QStringLiteral("screw")});
    findKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogTitle, UIStrings::GetUIString(425));
    EXPECT_EQ(currentName(), kRowNames[4]);
    EXPECT_EQ(doc->docOB->DataOB()->Field(QStringLiteral("ID")).toText(), QLatin1String(kInvoice));

    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(currentName(), kRowNames[6]);
    // No further row: said so, the row stays.
    prompts.clear();
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(466)});
    EXPECT_EQ(currentName(), kRowNames[6]);
    EXPECT_EQ(rowNames(), kRowNames);   // nothing was filtered

    // The rows find keeps its three codes after every find, also unchanged ones.
    EXPECT_EQ(stored(QStringLiteral("LocalFindDirection.")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("LocalFindMatch.")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("FindFilterRow.")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("FindDirection.")), QString());

    // Up from the last row, whole field.
    answerFind({kRowNames[1], sc::findmatch::Whole, sc::findfilter::None, sc::finddir::Up});
    findKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(currentName(), kRowNames[1]);
    EXPECT_EQ(stored(QStringLiteral("LocalFindDirection.")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("LocalFindMatch.")), QStringLiteral("3"));
    EXPECT_EQ(invoiceRows(), QStringLiteral("8"));
}

TEST_F(RowsFind, ARowsFindWithTheRowsFilterLeavesTheRowsFoundAndTheButtonShowsThemAllAgain)
{
    click(*rows, 0, nameCol);
    answerFind({QStringLiteral("screw"), sc::findmatch::AnyPart, sc::findfilter::Rows});
    findKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rowNames(), (QStringList{kRowNames[4], kRowNames[6]}));
    EXPECT_EQ(stored(QStringLiteral("FindFilterRow.")), QStringLiteral("2"));
    EXPECT_TRUE(doc->docOB->isRowFilterActive);
    ASSERT_TRUE(action(QStringLiteral("cmdRowFilterBySel"), true));
    EXPECT_TRUE(action(QStringLiteral("cmdRowFilterBySel"), true)->isChecked());

    // The next rows find proposes the rows filter the user stored.
    answerFind({QStringLiteral("zzz-none"), sc::findmatch::Whole, sc::findfilter::Rows});
    findKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownFilter, sc::findfilter::Rows);
    // Nothing found: the rows stay filtered as they were.
    EXPECT_EQ(rowNames(), (QStringList{kRowNames[4], kRowNames[6]}));

    click(*rows, 0, nameCol);
    clickButton(QStringLiteral("cmdRowFilterBySel"));
    EXPECT_EQ(rowNames(), kRowNames);
    EXPECT_FALSE(doc->docOB->isRowFilterActive);
    EXPECT_FALSE(action(QStringLiteral("cmdRowFilterBySel"), true)->isChecked());
    EXPECT_EQ(invoiceRows(), QStringLiteral("8"));
}

TEST_F(RowsFind, TheRowFilterButtonFiltersByTheCellAndTheMenuExcludes)
{
    // The quantities of the rows differ: the filter by one leaves its row.
    const int quantity = column(*rows, QStringLiteral("Quantity"));
    ASSERT_GE(quantity, 0);
    click(*rows, 4, quantity);
    clickButton(QStringLiteral("cmdRowFilterBySel"));
    EXPECT_EQ(rowNames(), QStringList{kRowNames[4]});
    EXPECT_TRUE(action(QStringLiteral("cmdRowFilterBySel"), true)->isChecked());
    clickButton(QStringLiteral("cmdRowFilterBySel"));
    EXPECT_EQ(rowNames(), kRowNames);

    // Excluding: every row but the one under the cursor.
    click(*rows, 0, quantity);
    QAction* exclude = action(QStringLiteral("cmdExRowFilterBySel"), false);
    ASSERT_TRUE(exclude);
    ASSERT_TRUE(exclude->isEnabled());
    exclude->trigger();
    settle();
    EXPECT_EQ(rowNames(), kRowNames.mid(1));
    EXPECT_TRUE(doc->docOB->isExRowFilterActive);
    // Given again (from the toolbar's button) it goes off, whichever kind.
    clickButton(QStringLiteral("cmdRowFilterBySel"));
    EXPECT_EQ(rowNames(), kRowNames);
    EXPECT_FALSE(doc->docOB->isExRowFilterActive);

    // In the header no row filter can be set: the commands are grey.
    const auto [r, c] = position(*sheet->docHead(), QStringLiteral("DocNo"));
    ASSERT_GE(r, 0);
    click(*sheet->docHead(), r, c);
    EXPECT_FALSE(action(QStringLiteral("cmdRowFilterBySel"), true)->isEnabled());
    EXPECT_FALSE(exclude->isEnabled());
    EXPECT_EQ(invoiceRows(), QStringLiteral("8"));
    EXPECT_TRUE(prompts.isEmpty());
}

// Ctrl+F in the rows finds the invoice whose rows hold the value; with the
// documents and rows filter the invoices are those with such a row and the
// rows of the invoice shown are the rows that hold it. (The invoice window
// of the navigator's shortcut: its documents have a run-time filter.)
TEST_F(RowsFind, AFindInTheRowsWithTheDocumentsAndRowsFilterFiltersBoth)
{
    auto* invoices = qobject_cast<SheetWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoiceDoc")));
    ASSERT_TRUE(invoices && invoices->docOB->FInfo());
    activate(invoices);
    QELGrid* invoiceRows = sheetOf(invoices)->docBrow()->grid(1);
    ASSERT_TRUE(invoiceRows);
    const int name = column(*invoiceRows, QStringLiteral("GRArticle.Name"));
    ASSERT_EQ(name, nameCol);
    click(*invoiceRows, 0, name);
    answerFind({QStringLiteral("screw"), sc::findmatch::AnyPart, sc::findfilter::DocumentsAndRows});
    findKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();

    // The invoices: those with a screw row.
    const ds::CachePtr documents = invoices->docOB->DataOB()->Data();
    EXPECT_FALSE(invoices->docOB->FInfo()->RTFilter.isEmpty());
    EXPECT_EQ(QString::number(documents->RecordCount()),
              dbValue(QStringLiteral("SELECT COUNT(DISTINCT R.IDSDInvoice) FROM SDInvoiceRow R JOIN GRArticle A "
                                     "ON A.ID = R.IDGRArticle JOIN SDInvoice I ON I.ID = R.IDSDInvoice "
                                     "WHERE lower(A.Name) LIKE '%screw%' AND I.TotalAmount >= 0")));   // no credit notes
    // The rows of the invoice shown: its screw rows, the first one current.
    const QString id = invoices->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
    const QString screws = dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow R JOIN GRArticle A ON A.ID = "
                                                  "R.IDGRArticle WHERE R.IDSDInvoice = %1 AND lower(A.Name) LIKE '%screw%'")
                                       .arg(id));
    ASSERT_EQ(QString::number(dataRows(*invoiceRows)), screws);
    for (int r = 0; r < dataRows(*invoiceRows); ++r)
        EXPECT_TRUE(shown(*invoiceRows, r, name).contains(QStringLiteral("screw"), Qt::CaseInsensitive))
            << shown(*invoiceRows, r, name).toStdString();
    EXPECT_TRUE(invoices->docOB->isRowFilterActive);
    EXPECT_EQ(invoiceRows->Row(), 0);
}

// The window's find stores the user's choices per window form (direction,
// match) and part (find filter): each code only when the user confirmed
// another one than the dialog showed; on a database server the option to
// favour the start of the field opens the dialog with "Start of Field",
// where the rows find takes no notice of it.
using FindOptions = gridtest::OnBothBackends<RowsFindFixture>;
QEL_DATA_BACKENDS(FindOptions);

TEST_P(FindOptions, AreKeptPerPartWrittenOnlyWhenChangedAndFavourTheStartOnTheServerOnly)
{
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("General"), QStringLiteral("FavorSearchByStartOfField"),
                                       Variant(QStringLiteral("True")));
    const int favoured = onServer() ? sc::findmatch::Start : sc::findmatch::AnyPart;
    const auto focusHeader = [&] {
        activate(doc);
        const auto [r, c] = position(*sheet->docHead(), QStringLiteral("DocNo"));
        click(*sheet->docHead(), r, c);
    };
    struct Part {
        const char* name;
        const char* filterKey;
    };
    // The list window and the invoice window have forms (and codes) of their
    // own. (The list comes last: the invoice window follows the list's record.)
    const auto checkPart = [&](const Part& part) {
        SCOPED_TRACE(part.name);
        const bool inList = QLatin1String(part.name) == QLatin1String("list");
        DataWindow* w = inList ? static_cast<DataWindow*>(list) : doc;
        const auto focusPart = [&] {
            if (!inList)
                return focusHeader();
            activate(list);
            click(*list->grid(), 0, 0);
        };
        const QString filterKey = QLatin1String(part.filterKey);
        // Nothing stored: all, any part (or the start on the server), no filter.
        focusPart();
        answerFind({QStringLiteral("no such text 1"), favoured, sc::findfilter::None});
        findKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(shownDirection, sc::finddir::All);
        EXPECT_EQ(shownMatch, favoured);
        EXPECT_EQ(shownFilter, sc::findfilter::None);
        // Confirmed as shown: the direction was none stored, so it is now;
        // the match shown and confirmed is written only where it was none.
        EXPECT_EQ(stored(QStringLiteral("FindDirection."), w), QStringLiteral("0"));
        EXPECT_EQ(stored(QStringLiteral("FindMatch."), w), onServer() ? QString() : QStringLiteral("0"));
        EXPECT_EQ(stored(filterKey, w), QString());

        // The filter changed, the rest as shown: only the filter is written.
        restore(QStringLiteral("FindDirection."), w, QStringLiteral("00"));
        focusPart();
        answerFind({QStringLiteral("no such text 2"), favoured, sc::findfilter::Documents});
        findKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(shownDirection, sc::finddir::All);
        EXPECT_EQ(stored(QStringLiteral("FindDirection."), w), QStringLiteral("00"));
        EXPECT_EQ(stored(filterKey, w), QStringLiteral("1"));

        // Whole field confirmed: stored, and shown from then on, also on the server.
        focusPart();
        answerFind({QStringLiteral("no such text 3"), sc::findmatch::Whole, sc::findfilter::None});
        findKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(shownFilter, sc::findfilter::Documents);
        EXPECT_EQ(stored(QStringLiteral("FindMatch."), w), QStringLiteral("3"));
        focusPart();
        answerFind({QStringLiteral("no such text 4"), sc::findmatch::Whole, sc::findfilter::None, -1, false});
        findKey(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(shownMatch, sc::findmatch::Whole);
    };
    checkPart({"header", "FindFilterHead."});
    // The rows part of the invoice window: the window's direction and match,
    // a find filter of its own (documents and rows offered).
    activate(doc);
    click(*rows, 0, nameCol);
    answerFind({QStringLiteral("no such text 5"), sc::findmatch::Whole, sc::findfilter::DocumentsAndRows});
    findKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shownMatch, sc::findmatch::Whole);
    EXPECT_EQ(shownFilter, sc::findfilter::None);
    EXPECT_EQ(stored(QStringLiteral("FindFilterBrow.")), QStringLiteral("4"));
    EXPECT_EQ(stored(QStringLiteral("FindFilterHead.")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("FindFilterList.")), QString());
    // The rows find has keys of its own and takes no notice of the option.
    click(*rows, 0, nameCol);
    answerFind({QStringLiteral("screw")});
    findKey(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownMatch, sc::findmatch::AnyPart);
    EXPECT_EQ(shownDirection, sc::finddir::All);
    EXPECT_EQ(currentName(), kRowNames[4]);
    EXPECT_EQ(stored(QStringLiteral("LocalFindMatch.")), QStringLiteral("0"));
    EXPECT_EQ(rowNames(), kRowNames);

    checkPart({"list", "FindFilter."});
    EXPECT_EQ(stored(QStringLiteral("FindFilter."), doc), QString());
}

}  // namespace
