// Entering a sales invoice as a user does, by keys and clicks on the real
// windows over a copy of the demo database: a new document, its rows, the
// totals and defaults that follow each change, the required fields, and Esc.
// Each case checks what the screen shows and what the database holds.
#include "docflow_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/header/headerview.h"
#include "client/sheet/qeldocsheet.h"
#include "client/windows/commands/defaultdata_choosers.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

namespace {

using namespace qel;

class DocumentEntry : public flowtest::DocumentFlow {
public:
    // The toolbar button of a command, clicked.
    void clickToolButton(const QString& command)
    {
        for (QToolBar* bar : m_main->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->objectName() == command) {
                    QWidget* button = bar->widgetForAction(action);
                    ASSERT_TRUE(button && button->isEnabled()) << command.toStdString();
                    QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    return;
                }
        FAIL() << "no button " << command.toStdString();
    }

protected:
    QAction* toolAction(const QString& command)
    {
        for (QToolBar* bar : m_main->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->objectName() == command)
                    return action;
        return nullptr;
    }
    QELGrid* rowsOf(SheetWindow* doc)
    {
        QELDocSheet* sheet = sheetOf(doc);
        return sheet && sheet->docBrow() ? sheet->docBrow()->grid(1) : nullptr;
    }
    QString headText(SheetWindow* doc, const QString& expr)
    {
        QELHeader& head = *sheetOf(doc)->docHead();
        const auto [r, c] = position(head, expr);
        return r < 0 ? QStringLiteral("<no cell>") : head.shownText(r, c);
    }
    int invoices() { return dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")).toInt(); }
    // An invoice of the list opened and Ctrl+N pressed in it: the new
    // invoice's window (null when no new document started).
    SheetWindow* newInvoice()
    {
        SheetWindow* doc = openInvoice(1);
        if (!doc)
            return nullptr;
        key(Qt::Key_N, Qt::ControlModifier);
        return doc->docOB->isAddNew ? doc : nullptr;
    }
    QString firstPartner() { return dbValue(QStringLiteral("SELECT Name FROM GRCompany ORDER BY ID LIMIT 1")); }
    // Every window closed, unsaved changes discarded.
    void closeAllDiscarding()
    {
        answer = 7;   // No to "Save changes?"
        m_main->mdiArea()->closeAllSubWindows();
        settle();
        answer = 6;
    }
    // A number as the screen shows it (thousands separated or not).
    static double number(const QString& shown)
    {
        bool ok = false;
        const double value = QString(shown).remove(QLatin1Char(',')).remove(QLatin1Char(' ')).toDouble(&ok);
        return ok ? value : -1e9;
    }
    // The sum of a column of the rows grid as shown.
    static double columnSum(QELGrid& rows, const QString& expr)
    {
        const int col = column(rows, expr);
        double sum = 0;
        for (int r = 0; r < dataRows(rows); ++r)
            sum += number(shown(rows, r, col));
        return sum;
    }
    // The header's VAT and total agree with the rows the grid shows.
    void expectTotalsOfRows(SheetWindow* doc, QELGrid& rows)
    {
        const double vat = columnSum(rows, QStringLiteral("VatAmount"));
        const double net = columnSum(rows, QStringLiteral("Amount"));
        EXPECT_GT(vat, 0.0);
        EXPECT_NEAR(number(headText(doc, QStringLiteral("VatAmount"))), vat, 0.005);
        EXPECT_NEAR(number(headText(doc, QStringLiteral("TotalAmount"))), vat + net, 0.005);
    }
    // The partner chosen in the header as a typed name is committed.
    void choosePartner(SheetWindow* doc, const QString& name)
    {
        QELHeader& head = *sheetOf(doc)->docHead();
        const auto [pr, pc] = position(head, QStringLiteral("Partner.Name"));
        ASSERT_GE(pr, 0);
        ASSERT_TRUE(head.beginCellEdit(pr, pc));
        ASSERT_TRUE(head.commitCellText(pr, pc, name)) << head.cellError().toStdString();
        settle();
    }
};

// ---------------------------------------------------------------- New

// Ctrl+N and the toolbar's New on an invoice with rows: the header and the
// rows grid are empty, the grid waits on its add-new row with the first cell
// current, and nothing says a row cannot be added.
TEST_F(DocumentEntry, NewGivesAnEmptyDocumentReadyForItsFirstRow)
{
    const std::vector<std::pair<const char*, std::function<void(DocumentEntry&)>>> ways = {
        {"Ctrl+N", [](DocumentEntry&) { key(Qt::Key_N, Qt::ControlModifier); }},
        {"toolbar", [](DocumentEntry& t) { t.clickToolButton(QStringLiteral("cmdDataNew")); }},
    };
    for (const auto& [name, how] : ways) {
        SCOPED_TRACE(name);
        SheetWindow* doc = openInvoice(1);
        ASSERT_TRUE(doc);
        QELGrid* rows = rowsOf(doc);
        ASSERT_TRUE(rows);
        ASSERT_GT(dataRows(*rows), 0);
        ASSERT_FALSE(headText(doc, QStringLiteral("Partner.Name")).isEmpty());
        status.clear();

        how(*this);
        EXPECT_TRUE(doc->docOB->isAddNew);
        EXPECT_EQ(headText(doc, QStringLiteral("Partner.Name")), QString());
        // The number the save will take unless another document takes it first.
        EXPECT_TRUE(headText(doc, QStringLiteral("DocNo")).startsWith(QLatin1String("SI-")))
            << headText(doc, QStringLiteral("DocNo")).toStdString();
        EXPECT_EQ(dataRows(*rows), 0);
        ASSERT_EQ(rows->model()->rowCount(), 1);
        EXPECT_TRUE(rows->model()->isAddNewRow(0));
        EXPECT_EQ(rows->Row(), 0);
        EXPECT_EQ(rows->Col(), column(*rows, QStringLiteral("GRArticle.Code")));
        EXPECT_FALSE(status.contains(UIStrings::GetUIString(1206))) << status.join(QLatin1Char('|')).toStdString();
        shot(QStringLiteral("docentry_new.png"));

        closeAllDiscarding();
    }
}

// The menu, the toolbar's tool tip and the keys agree: the Document menu's
// New is Ctrl+N (the empty document), its second entry Ctrl+Shift+N the
// chooser of default data, whose buttons speak the user's language.
TEST_F(DocumentEntry, MenuToolTipAndKeysOfNewAgree)
{
    SheetWindow* doc = openInvoice(1);
    ASSERT_TRUE(doc);
    QMenu* menu = m_main->findChild<QMenu*>(QStringLiteral("DocGroup"));
    ASSERT_TRUE(menu);
    QAction* plain = nullptr;
    QAction* fromMenu = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("cmdDataNew"))
            plain = a;
        if (a->objectName() == QLatin1String("cmdDataNewFromMenu"))
            fromMenu = a;
    }
    ASSERT_TRUE(plain && fromMenu);
    const QString ctrlN = QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText);
    const QString ctrlShiftN = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText);
    EXPECT_TRUE(plain->text().contains(ctrlN)) << plain->text().toStdString();
    EXPECT_TRUE(fromMenu->text().contains(ctrlShiftN)) << fromMenu->text().toStdString();
    const auto caption = [](const QAction* a) { return a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); };
    EXPECT_NE(caption(plain), caption(fromMenu));
    QAction* button = toolAction(QStringLiteral("cmdDataNew"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->toolTip().startsWith(caption(plain))) << button->toolTip().toStdString();
    EXPECT_TRUE(button->toolTip().contains(ctrlN)) << button->toolTip().toStdString();

    // The menu's New gives the empty document as Ctrl+N does.
    plain->trigger();
    settle();
    EXPECT_TRUE(doc->docOB->isAddNew);
    EXPECT_EQ(dataRows(*rowsOf(doc)), 0);
    key(Qt::Key_R, Qt::ControlModifier);   // "Discard changes?" Yes
    ASSERT_FALSE(doc->docOB->isAddNew);

    // Ctrl+Shift+N: the chooser, in Estonian for an Estonian user.
    UIStrings::setUILanguage(TextTable::languageOfColumn(QStringLiteral("et")));
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (const QPushButton* b : dialog->findChildren<QPushButton*>())
            buttons << b->text();
        dialog->reject();
    });
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    UIStrings::setUILanguage(TextTable::languageOfColumn(QStringLiteral("en")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Ka&tkesta"))) << buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")) || buttons.contains(QStringLiteral("&Cancel")));
    EXPECT_FALSE(doc->docOB->isAddNew);   // cancelled: no new document
}

// ---------------------------------------------------------------- rows

// Articles typed into the add-new row of a new invoice and chosen with Enter
// or Tab: each choice is one row (no empty one), the rows are saved in the
// order shown (SortNo 1, 2, 3) and the invoice carries its author; the order
// holds through a deletion and a save.
TEST_F(DocumentEntry, RowsKeepTheirOrderAndTheDocumentItsAuthor)
{
    SheetWindow* doc = newInvoice();
    ASSERT_TRUE(doc);
    choosePartner(doc, firstPartner());
    QELGrid* rows = rowsOf(doc);
    ASSERT_TRUE(rows);
    const int article = column(*rows, QStringLiteral("GRArticle.Code"));
    const QStringList codes =
        dbValue(QStringLiteral("SELECT group_concat(Code) FROM (SELECT Code FROM GRArticle WHERE IDGRTax IS NOT NULL "
                               "ORDER BY Code DESC LIMIT 3)"))
            .split(QLatin1Char(','));
    ASSERT_EQ(codes.size(), 3);
    const std::vector<int> choosing = {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Return};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(codes[i].toStdString());
        click(*rows, rows->model()->rowCount() - 1, article);
        type(codes[i]);
        ASSERT_TRUE(rows->dropDown() && rows->dropDown()->isVisible());
        key(choosing[std::size_t(i)]);
        EXPECT_EQ(dataRows(*rows), i + 1);
        EXPECT_EQ(shown(*rows, i, article), codes[i]);
    }
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    const QString id = dbValue(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    const auto saved = [&] {
        return dbValue(QStringLiteral("SELECT group_concat(C||':'||S) FROM (SELECT A.Code C, R.SortNo S FROM "
                                      "SDInvoiceRow R JOIN GRArticle A ON A.ID=R.IDGRArticle WHERE R.IDSDInvoice=%1 "
                                      "ORDER BY R.SortNo, R.ID)")
                           .arg(id));
    };
    EXPECT_EQ(saved(), QStringLiteral("%1:1,%2:2,%3:3").arg(codes[0], codes[1], codes[2]));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id)),
              QStringLiteral("3"));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDQELUser FROM SDInvoice WHERE ID=%1").arg(id)),
              dbValue(QStringLiteral("SELECT ID FROM QELUser WHERE Name='Admin'")));

    // The middle row deleted: the others close up in their order.
    click(*rows, 1, article);
    rows->GridCtrl()->selectRow(1);
    key(Qt::Key_Delete);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved(), QStringLiteral("%1:1,%2:2").arg(codes[0], codes[2]));
}

// A row without an article: left with nothing typed (a zero discount) it is
// simply not saved; with a quantity typed it refuses the save with a message
// naming the row and the article column, the cell to fill current, nothing written.
TEST_F(DocumentEntry, ARowWithoutItsArticleIsNotSaved)
{
    struct Case {
        const char* name;
        const char* expr;
        const char* typed;
        bool refused;
    };
    const Case cases[] = {
        {"untouched", "Discount", "0", false},
        {"quantity typed", "Quantity", "3", true},
    };
    window::hooks().languageLayout = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetWindow* doc = newInvoice();
        ASSERT_TRUE(doc);
        choosePartner(doc, firstPartner());
        QELGrid* rows = rowsOf(doc);
        ASSERT_TRUE(rows);
        addRow(*rows, twoArticles()[0], QStringLiteral("2"));
        click(*rows, rows->model()->rowCount() - 1, column(*rows, QString::fromLatin1(c.expr)));
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Return);
        ASSERT_EQ(dataRows(*rows), 2);
        const int before = invoices();
        prompts.clear();

        key(Qt::Key_S, Qt::ControlModifier);
        const int article = column(*rows, QStringLiteral("GRArticle.Code"));
        if (c.refused) {
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts.front(), UIStrings::GetUIString(1862, {Variant(2), Variant(QStringLiteral("Article"))}));
            EXPECT_EQ(invoices(), before);
            EXPECT_EQ(rows->Row(), 1);
            EXPECT_EQ(rows->Col(), article);
            EXPECT_EQ(QApplication::focusWidget(), rows->GridCtrl());
            EXPECT_EQ(dataRows(*rows), 2);   // the typed row stays for correction
        } else {
            EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(invoices(), before + 1) << status.join(QLatin1Char('|')).toStdString();
            const QString id = dbValue(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
            EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id)),
                      QStringLiteral("1"));
            EXPECT_EQ(dataRows(*rows), 1);
        }
        closeAllDiscarding();
    }
}

// ---------------------------------------------------------------- totals and defaults as you type

// The partner's price list, payment term, currency, rate and due date show
// as soon as the partner is chosen; VAT and total follow each row and each
// quantity typed into a row, all before any save.
TEST_F(DocumentEntry, PartnerDefaultsAndTotalsFollowEachChangeAtOnce)
{
    SheetWindow* doc = newInvoice();
    ASSERT_TRUE(doc);
    const QString partner = QStringLiteral("Harbour Timber AB");
    const QStringList expected =
        dbValue(QStringLiteral("SELECT P.Name||'|'||T.Name||'|'||T.Days||'|'||Cu.Code FROM GRCompany C "
                               "JOIN GRPriceList P ON P.ID=C.IDGRPriceList JOIN GRTermPayment T ON "
                               "T.ID=C.IDGRTermPayment JOIN GRCurrency Cu ON Cu.ID=C.IDGRCurrency WHERE C.Name='%1'")
                    .arg(partner))
            .split(QLatin1Char('|'));
    ASSERT_EQ(expected.size(), 4);
    const int before = invoices();

    choosePartner(doc, partner);
    EXPECT_EQ(headText(doc, QStringLiteral("GRPriceList.Name")), expected[0]);
    EXPECT_EQ(headText(doc, QStringLiteral("GRTermPayment.Name")), expected[1]);
    EXPECT_EQ(headText(doc, QStringLiteral("GRCurrency.Code")), expected[3]);
    const double rate = number(headText(doc, QStringLiteral("ExchangeRate")));
    EXPECT_GT(rate, 0.0);
    EXPECT_NE(rate, 1.0);
    EXPECT_FALSE(headText(doc, QStringLiteral("DueDate")).isEmpty());
    EXPECT_NE(headText(doc, QStringLiteral("DueDate")), headText(doc, QStringLiteral("DocDate")));

    // Two rows: the totals follow each.
    QELGrid* rows = rowsOf(doc);
    ASSERT_TRUE(rows);
    const QStringList codes = twoArticles();
    addRow(*rows, codes[0], QStringLiteral("2"));
    expectTotalsOfRows(doc, *rows);
    addRow(*rows, codes[1], QStringLiteral("3"));
    expectTotalsOfRows(doc, *rows);

    // A quantity typed into the first row: its amounts and the totals follow.
    const int quantity = column(*rows, QStringLiteral("Quantity"));
    const double firstAmount = number(shown(*rows, 0, column(*rows, QStringLiteral("Amount"))));
    click(*rows, 0, quantity);
    type(QStringLiteral("7"));
    key(Qt::Key_Return);
    EXPECT_EQ(number(shown(*rows, 0, quantity)), 7.0);
    EXPECT_NEAR(number(shown(*rows, 0, column(*rows, QStringLiteral("Amount")))), firstAmount * 7 / 2, 0.02);
    expectTotalsOfRows(doc, *rows);
    shot(QStringLiteral("docentry_totals.png"));
    EXPECT_EQ(invoices(), before);   // all of it before any save
}

// ---------------------------------------------------------------- required fields

// Ctrl+S on a new invoice without a partner: refused with a message naming
// the partner's caption in the user's language, the focus on that cell,
// nothing written; with the partner the same keys save it.
TEST_F(DocumentEntry, AnEmptyRequiredFieldRefusesTheSaveAndTakesTheFocus)
{
    window::hooks().languageLayout = true;
    SheetWindow* doc = newInvoice();
    ASSERT_TRUE(doc);
    QELHeader& head = *sheetOf(doc)->docHead();
    const auto [pr, pc] = position(head, QStringLiteral("Partner.Name"));
    ASSERT_GE(pr, 0);
    ASSERT_EQ(head.aCells(pr, pc)->caption(), QStringLiteral("Partner"));
    // Something typed elsewhere makes the document changed.
    const auto [rr, rc] = position(head, QStringLiteral("ReferenceNo"));
    ASSERT_GE(rr, 0);
    click(head, rr, rc);
    type(QStringLiteral("77"));
    key(Qt::Key_Return);
    const int before = invoices();
    const QString proposed = headText(doc, QStringLiteral("DocNo"));
    prompts.clear();

    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts.front(), UIStrings::GetUIString(1861, {Variant(QStringLiteral("Partner"))}));
    EXPECT_TRUE(prompts.front().contains(QLatin1String("Partner")));
    EXPECT_EQ(invoices(), before);
    EXPECT_TRUE(doc->docOB->isAddNew);
    EXPECT_EQ(QApplication::focusWidget(), head.view());
    EXPECT_EQ(head.currentRow(), pr);
    EXPECT_EQ(head.currentCol(), pc);
    EXPECT_EQ(headText(doc, QStringLiteral("ReferenceNo")), QStringLiteral("77"));
    EXPECT_EQ(headText(doc, QStringLiteral("DocNo")), proposed);   // no script ran for the refused save

    // The partner given, the same keys save.
    choosePartner(doc, firstPartner());
    prompts.clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(invoices(), before + 1);
    EXPECT_FALSE(doc->docOB->isAddNew);
}

// A number another invoice holds, typed into an invoice and saved with
// Ctrl+S: the form script's own warning reaches the program's message box,
// the save is refused and the database keeps the invoice's own number.
TEST_F(DocumentEntry, ANumberAnotherInvoiceHoldsBringsTheTemplatesWarning)
{
    // The script speaks the language the server is told, as the logon tells it.
    m_admin->Server()->SetProp(ds::serverprop::Language, Variant(lang::English));
    SheetWindow* doc = openInvoice(0);
    ASSERT_TRUE(doc);
    const QString id = doc->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
    const QString own = dbValue(QStringLiteral("SELECT DocNo FROM SDInvoice WHERE ID=%1").arg(id));
    const QString taken = dbValue(QStringLiteral("SELECT MAX(DocNo) FROM SDInvoice WHERE ID<>%1 AND DocNo<>''").arg(id));
    ASSERT_FALSE(taken.isEmpty());
    ASSERT_NE(taken, own);
    QELHeader& head = *sheetOf(doc)->docHead();
    const auto [r, col] = position(head, QStringLiteral("DocNo"));
    ASSERT_GE(r, 0);
    click(head, r, col);
    type(taken);
    key(Qt::Key_Return);
    ASSERT_EQ(headText(doc, QStringLiteral("DocNo")), taken);
    prompts.clear();

    key(Qt::Key_S, Qt::ControlModifier);
    const QString warning = QStringLiteral("The number %1 belongs to another document.").arg(taken);
    EXPECT_TRUE(prompts.contains(warning)) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT DocNo FROM SDInvoice WHERE ID=%1").arg(id)), own);
    EXPECT_TRUE(doc->docOB->isChanged);
    closeAllDiscarding();
}

// ---------------------------------------------------------------- Esc

// Esc in a cell editor of the header or the rows cancels the edit and leaves
// the window as it was; a further Esc closes the window as Ctrl+F4 does: a
// clean document goes at once (the Window menu lists it no more, its list
// shows it again), a changed one asks first.
TEST_F(DocumentEntry, EscCancelsTheEditThenClosesTheWindowAsCtrlF4Does)
{
    const auto windowMenuTitles = [&] {
        QStringList titles;
        QMenu* menu = m_main->findChild<QMenu*>(QStringLiteral("WindowGroup"));
        if (!menu)
            return titles;
        Q_EMIT menu->aboutToShow();
        for (QAction* a : menu->actions())
            titles << a->text();
        return titles;
    };
    // Whether the Window menu offers a window of the title ("&2 Sales invoice",
    // maybe followed by a currency view), not one whose title only begins so.
    const auto offered = [&](const QString& title) {
        static const QRegularExpression number(QStringLiteral("^&\\d+ "));
        for (QString entry : windowMenuTitles()) {
            entry.remove(number);
            if (entry == title || entry.startsWith(title + QLatin1Char(' ')))
                return true;
        }
        return false;
    };
    SheetWindow* doc = openInvoice(1);
    ASSERT_TRUE(doc);
    QMdiSubWindow* frame = doc->subWindow();
    const QString title = frame->windowTitle();
    QELHeader& head = *sheetOf(doc)->docHead();
    const auto [rr, rc] = position(head, QStringLiteral("ReferenceNo"));
    const QString reference = head.shownText(rr, rc);

    // A header cell being typed into: Esc drops the text, the window stays.
    click(head, rr, rc);
    type(QStringLiteral("abc"));
    ASSERT_TRUE(head.view()->editorOpen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(head.view()->editorOpen());
    EXPECT_EQ(head.shownText(rr, rc), reference);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(doc->docOB->isChanged);

    // A row's quantity being typed into: the same.
    QELGrid* rows = rowsOf(doc);
    const int quantity = column(*rows, QStringLiteral("Quantity"));
    const QString before = shown(*rows, 0, quantity);
    click(*rows, 0, quantity);
    type(QStringLiteral("9"));
    key(Qt::Key_Escape);
    EXPECT_EQ(shown(*rows, 0, quantity), before);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(doc->docOB->isChanged);

    // A committed change: Esc asks as Ctrl+F4 does; Cancel keeps window and change.
    ASSERT_TRUE(head.beginCellEdit(rr, rc));
    ASSERT_TRUE(head.commitCellText(rr, rc, QStringLiteral("R-1")));
    settle();
    ASSERT_TRUE(doc->docOB->isChanged);
    prompts.clear();
    answer = 2;   // Cancel
    head.view()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_EQ(prompts, QStringList{UIStrings::GetUIString(387)});
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(head.shownText(rr, rc), QStringLiteral("R-1"));
    answer = 6;

    // Clean again (the change reverted): Esc closes, and the window is no
    // more offered by the Window menu.
    key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_FALSE(doc->docOB->isChanged);
    EXPECT_TRUE(offered(title));
    head.view()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_TRUE(documentWindows().empty());
    EXPECT_FALSE(offered(title));

    // The list shows the invoice again.
    ListWindow* list = nullptr;
    for (DataWindow* w : DataWindow::openWindows())
        if (auto* l = qobject_cast<ListWindow*>(w))
            list = l;
    ASSERT_TRUE(list);
    activate(list);
    SheetWindow* again = openFromList(list, 1);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->subWindow()->isVisible());
}

// A document window of the navigator (no list behind it) closes with Esc too.
TEST_F(DocumentEntry, EscClosesTheNavigatorsDocumentWindow)
{
    auto* doc = qobject_cast<SheetWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoiceDoc")));
    ASSERT_TRUE(doc);
    activate(doc);
    sheetOf(doc)->docHead()->view()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_TRUE(documentWindows().empty());
    EXPECT_TRUE(m_main->mdiArea()->subWindowList().isEmpty());
}

}  // namespace
