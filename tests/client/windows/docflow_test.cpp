// A user's way through the client on a copy of the demo database, with the
// real windows, sheets and form scripts: the sales invoice list opened as the
// navigator opens it (the main window's ShowObject), a new invoice entered in
// the document window (partner, rows chosen through the grid's link
// drop-down), saved, closed, opened again from its list through
// "cmdViewAsDoc"; and the list's rule that a row with unsaved changes opens
// no document.
#include "docflow_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/data/dataglobals.h"
#include "client/document/document.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "client/grid/gridlookup.h"
#include "client/header/qelheader.h"
#include "client/navigator/navigatorwindow.h"
#include "client/runtime/langdialog.h"
#include "client/scripting/docscripts.h"
#include "client/scripting/scriptman.h"
#include "client/scripting/scriptrun.h"
#include "client/sheet/qeldocsheet.h"
#include "client/shell/forms/formlookup.h"
#include "client/shell/mainwin/mainwindow.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/shellservices.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"
#include "shared/appicons.h"
#include "shared/commands.h"
#include "shared/errordialog.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace {

using namespace qel;

using flowtest::DocumentFlow;

TEST_F(DocumentFlow, AnInvoiceOpenedFromItsListTakesRowsAndIsFoundAgain)
{
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    QELGrid* listGrid = list->grid();
    ASSERT_TRUE(listGrid);
    ASSERT_GT(listGrid->model()->rowCount(), 1);
    shot(QStringLiteral("docflow_list.png"));

    // The second invoice of the list opens as a document (the list's double click).
    listGrid->setCurrentCell(1, 0);
    settle();
    const QString id = list->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
    ASSERT_TRUE(listGrid->openRowAsDocument()) << prompts.join(QLatin1Char('|')).toStdString();
    settle();
    ASSERT_EQ(documentWindows().size(), 1u);
    SheetWindow* doc = documentWindows().front();
    EXPECT_TRUE(listGrid->docSelectTargetAdded());
    ASSERT_TRUE(doc->docOB->DataOB());
    EXPECT_EQ(doc->docOB->DataOB()->Field(QStringLiteral("ID")).toText(), id);
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->docHead());
    ASSERT_TRUE(sheet->docBrow());
    activate(doc);

    // The document's scripts see the list's "Doc" as their Parent.
    const auto scripts = std::dynamic_pointer_cast<scripting::DocumentScriptSet>(doc->docOB->scripts());
    ASSERT_TRUE(scripts && scripts->collection());
    const auto ask = [&](const char* expression) {
        return scripting::evaluateExpr(*scripts->collection(), QLatin1String(expression), scripting::RunFlags{});
    };
    EXPECT_EQ(ask("Doc.Parent.Properties(\"IDQELForms\")").toLongOr(0), list->docOB->FInfo()->FormID());
    // The form script goes by the form's name in the user's language (the script editor's sheet shows it).
    const scripting::ScriptPtr formScript = scripts->collection()->item(QStringLiteral("@"));
    ASSERT_TRUE(formScript);
    EXPECT_EQ(formScript->caption, QStringLiteral("Sales invoice"));
    EXPECT_NE(ask("Doc.Properties(\"IDQELForms\")").toLongOr(0), list->docOB->FInfo()->FormID());

    // Two rows whose articles are chosen from the grid's link drop-down.
    const QString rowCount = QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id);
    const int before = dbValue(rowCount).toInt();
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    const QStringList codes = twoArticles();
    ASSERT_EQ(codes.size(), 2);
    addRow(*rows, codes[0], QStringLiteral("2"));
    addRow(*rows, codes[1], QStringLiteral("3"));
    ASSERT_TRUE(run(QStringLiteral("cmdDataSave"))) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(doc->docOB->isChanged);
    EXPECT_EQ(dbValue(rowCount).toInt(), before + 2);

    closeAndReopen(list, doc, id, before + 2);
}

// Every window inside the main window shows the picture of its kind, the
// main window the program's, never the toolkit's own.
TEST_F(DocumentFlow, EveryWindowShowsThePictureOfItsKind)
{
    EXPECT_EQ(m_main->windowIcon().cacheKey(), appicons::program(appicons::Program::Client).cacheKey());
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list && list->subWindow());
    EXPECT_EQ(list->windowIcon().cacheKey(), appicons::window(appicons::Window::List).cacheKey());
    EXPECT_EQ(list->subWindow()->windowIcon().cacheKey(), appicons::window(appicons::Window::List).cacheKey());
    SheetWindow* doc = openFromList(list, 0);
    ASSERT_TRUE(doc && doc->subWindow());
    EXPECT_EQ(doc->subWindow()->windowIcon().cacheKey(), appicons::window(appicons::Window::Document).cacheKey());
    // A document form opened from the navigator, and a window the list opened as a link form.
    DataWindow* form = openShortcutWindow(QStringLiteral("QELSCSDOrderDoc"));
    ASSERT_TRUE(form && form->subWindow());
    EXPECT_EQ(form->subWindow()->windowIcon().cacheKey(), appicons::window(appicons::Window::Document).cacheKey());
}

TEST_F(DocumentFlow, ANewSalesInvoiceIsEnteredSavedAndOpenedAgainFromItsList)
{
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    QELGrid* listGrid = list->grid();
    listGrid->setCurrentCell(0, 0);
    settle();
    ASSERT_TRUE(listGrid->openRowAsDocument());
    settle();
    ASSERT_EQ(documentWindows().size(), 1u);
    SheetWindow* doc = documentWindows().front();
    const QString shownBefore = doc->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
    const int rowsBefore =
        dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(shownBefore)).toInt();
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    ASSERT_TRUE(sheet);
    activate(doc);

    // A new invoice: the partner, two rows whose articles come from the drop-down.
    ASSERT_TRUE(run(QStringLiteral("cmdDataNew")));
    EXPECT_TRUE(doc->docOB->isAddNew);
    QELHeader& head = *sheet->docHead();
    const auto [pr, pc] = position(head, QStringLiteral("Partner.Name"));
    ASSERT_GE(pr, 0);
    const QString partnerId = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRCompany"));
    const QString partnerName = dbValue(QStringLiteral("SELECT Name FROM GRCompany WHERE ID=%1").arg(partnerId));
    ASSERT_TRUE(head.beginCellEdit(pr, pc));
    ASSERT_TRUE(head.commitCellText(pr, pc, partnerName)) << head.cellError().toStdString();
    settle();
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    const QStringList codes = twoArticles();
    ASSERT_EQ(codes.size(), 2);
    addRow(*rows, codes[0], QStringLiteral("2"));
    addRow(*rows, codes[1], QStringLiteral("3"));
    shot(QStringLiteral("docflow_new_invoice.png"));
    ASSERT_TRUE(run(QStringLiteral("cmdDataSave"))) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(doc->docOB->isAddNew);
    EXPECT_FALSE(doc->docOB->isChanged);

    // The invoice, under its own ID with its rows; the one shown before keeps its own.
    const QString id = dbValue(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    ASSERT_NE(id, shownBefore);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDPartner FROM SDInvoice WHERE ID=%1").arg(id)), partnerId);
    EXPECT_FALSE(dbValue(QStringLiteral("SELECT DocNo FROM SDInvoice WHERE ID=%1").arg(id)).isEmpty());
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(shownBefore)).toInt(),
              rowsBefore);
    closeAndReopen(list, doc, id, 2);
}

TEST_F(DocumentFlow, TheNavigatorsDocumentFormShowsItsRowsAndStartsANewDocument)
{
    // The document form opened on its own loads only the fields its header
    // shows; its rows must still come with it.
    auto* doc = qobject_cast<SheetWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoiceDoc")));
    ASSERT_TRUE(doc);
    activate(doc);
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    ASSERT_TRUE(sheet);
    const SDObjectPtr shown = doc->docOB->DataOB();
    ASSERT_TRUE(shown);
    const QString id = shown->Field(QStringLiteral("ID")).toText();
    ASSERT_FALSE(id.isEmpty());
    const int count =
        dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id)).toInt();
    ASSERT_GT(count, 0);
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->model()->rowCount() - (rows->AllowAddNew() ? 1 : 0), count);

    ASSERT_TRUE(run(QStringLiteral("cmdDataNew"))) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(doc->docOB->isAddNew);
    EXPECT_TRUE(rows->AllowAddNew());
    ASSERT_TRUE(run(QStringLiteral("cmdDataRevert")));
    EXPECT_FALSE(doc->docOB->isAddNew);
}

TEST_F(DocumentFlow, SendToEmailIsOfferedAlikeFromTheNavigatorAndFromTheList)
{
    auto mailItem = [this] { return m_main->findChild<QAction*>(QStringLiteral("cmdFileMassMail")); };
    auto* fromNavigator = qobject_cast<SheetWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoiceDoc")));
    ASSERT_TRUE(fromNavigator);
    activate(fromNavigator);
    ASSERT_TRUE(mailItem());
    const bool navigatorState = mailItem()->isEnabled();
    fromNavigator->closeByCode();
    settle();
    SheetWindow* fromList = openInvoice(0);
    ASSERT_TRUE(fromList);
    activate(fromList);
    const bool listState = mailItem()->isEnabled();
    EXPECT_TRUE(listState);
    EXPECT_EQ(navigatorState, listState);
}

TEST_F(DocumentFlow, EveryNavigatorDocumentFormOpensInTheLayoutLanguageWithoutAnError)
{
    // The client passes the user's language to every window it opens; no
    // form may meet an error on the way (an error box is answered and noted).
    window::hooks().languageLayout = true;
    QStringList errors;
    ErrorDialog::setAnswerProvider([&](const QString& prompt, int32_t, int32_t) {
        errors << prompt;
        return int32_t(2);
    });
    const QStringList indexes =
        dbValue(QStringLiteral("SELECT group_concat(QELIndex) FROM QELShortcut WHERE Type=2")).split(QLatin1Char(','));
    ASSERT_FALSE(indexes.isEmpty());
    for (const QString& index : indexes) {
        SCOPED_TRACE(index.toStdString());
        DataWindow* doc = openShortcutWindow(index);
        ASSERT_TRUE(doc);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
        errors.clear();
        doc->subWindow()->close();
        settle();
    }
    ErrorDialog::setAnswerProvider(nullptr);
}

TEST_F(DocumentFlow, ARowWithUnsavedChangesOpensNoDocument)
{
    // The units list may be edited in place.
    ListWindow* list = openShortcut(QStringLiteral("QELSCGRUnit"));
    ASSERT_TRUE(list);
    QELGrid* grid = list->grid();
    ASSERT_TRUE(grid);
    const int code = column(*grid, QStringLiteral("Code"));
    ASSERT_GE(code, 0);
    grid->setCurrentCell(0, code);
    settle();
    ASSERT_TRUE(grid->beginCellEdit(code));
    ASSERT_TRUE(grid->commitCellText(code, QStringLiteral("ZZ1")));
    ASSERT_TRUE(grid->DataChangedFlag());

    // Neither the command nor a double click on the row's selector opens it.
    grid->GridCtrl()->setFocus();
    EXPECT_FALSE(run(QStringLiteral("cmdViewAsDoc")));
    QHeaderView* selectors = grid->GridCtrl()->verticalHeader();
    QTest::mouseDClick(selectors->viewport(), Qt::LeftButton, {},
                       QPoint(selectors->width() / 2, selectors->sectionViewportPosition(0) + 2));
    settle();
    EXPECT_TRUE(documentWindows().empty());
    EXPECT_FALSE(grid->docSelectTargetAdded());
    EXPECT_TRUE(grid->DataChangedFlag());   // the edit is kept

    // Saved, the same double click opens the unit.
    ASSERT_TRUE(run(QStringLiteral("cmdDataSave"))) << prompts.join(QLatin1Char('|')).toStdString();
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code='ZZ1'")), QStringLiteral("1"));
    QTest::mouseDClick(selectors->viewport(), Qt::LeftButton, {},
                       QPoint(selectors->width() / 2, selectors->sectionViewportPosition(0) + 2));
    settle();
    ASSERT_EQ(documentWindows().size(), 1u);
    EXPECT_EQ(documentWindows().front()->docOB->DataOB()->Field(QStringLiteral("Code")).toText(), QStringLiteral("ZZ1"));

    // A request named with another window's handle is not the list's.
    Variant other(UIGlobal::windowHandle(m_main.data()));
    EXPECT_FALSE(grid->ShowAsDocument(other));

    // The window it opened is unloaded once, by the list.
    EXPECT_TRUE(grid->UnloadLinkForm());
    settle();
    EXPECT_TRUE(documentWindows().empty());
    EXPECT_FALSE(grid->UnloadLinkForm());

    // Enter on a row chosen by its selector opens it too.
    activate(list);
    grid->GridCtrl()->selectRow(0);
    grid->GridCtrl()->setFocus();
    QTest::keyClick(grid->GridCtrl(), Qt::Key_Return);
    settle();
    EXPECT_EQ(documentWindows().size(), 1u);
}

// Every list of the demo's navigator opens its first row's record in the
// form the list names, and every document type of the demo finds its
// document form when a list names none.
TEST_F(DocumentFlow, EveryDemoListOpensItsRowsDocument)
{
    const QStringList shortcuts =
        dbValue(QStringLiteral("SELECT S.QELIndex FROM QELShortcut S JOIN QELForms F ON F.ID=S.IDQELForms "
                               "WHERE S.Type=1 AND F.Type=1 ORDER BY S.ID"))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_GT(shortcuts.size(), 10);
    int opened = 0;
    for (const QString& index : shortcuts) {
        SCOPED_TRACE(index.toStdString());
        // The forms list's rows open nothing: forms change in the designer
        // and move by form-definition files.
        if (index == QLatin1String("QELSCQELForms"))
            continue;
        ListWindow* list = openShortcut(index);
        ASSERT_TRUE(list);
        QELGrid* grid = list->grid();
        if (grid->model()->rowCount() <= (grid->AllowAddNew() ? 1 : 0))
            continue;   // an empty register: nothing to open
        grid->setCurrentCell(0, 0);
        settle();
        const SDObjectPtr rows = list->docOB->DataOB();
        const QString id = rows->Field(QStringLiteral("ID")).toText();
        ASSERT_TRUE(grid->openRowAsDocument()) << prompts.join(QLatin1Char('|')).toStdString();
        settle();
        std::vector<DataWindow*> shown;
        for (DataWindow* w : DataWindow::openWindows())
            if (w != list && w->kind() != window::Kind::List && w->subWindow() && w->subWindow()->isVisible())
                shown.push_back(w);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front()->docOB->DataOB()->Field(QStringLiteral("ID")).toText(), id);
        EXPECT_TRUE(shown.front()->layoutError().isEmpty()) << shown.front()->layoutError().toStdString();
        if (auto* single = qobject_cast<SheetWindow*>(shown.front())) {
            EXPECT_TRUE(qobject_cast<QELDocSheet*>(single->sheet()));
        }
        ++opened;
        if (UIGlobalForms::IsDocument(rows)) {
            auto link = layout::LinkInfo::make();
            const std::optional<int32_t> form = UIGlobalForms::FindDocumentForm(rows, link.get());
            ASSERT_TRUE(form);
            EXPECT_EQ(dbValue(QStringLiteral("SELECT QelID FROM QELForms WHERE ID=%1").arg(*form)).toLower(),
                      rows->OType().toLower());
        }
        m_main->mdiArea()->closeAllSubWindows();
        settle();
    }
    EXPECT_GT(opened, shortcuts.size() / 2);
}

// What the navigator asks of the program; nothing is opened through it here.
class QuietNavigatorHost : public nav::NavigatorHost {
public:
    void openForm(const FormObjectPtr&, bool) override {}
};

// Operates the language dialog once it is up: clicks the language's entry,
// then OK, as a user would.
void chooseLanguageInDialog(const QString& name, int tries = 200)
{
    auto* dialog = qobject_cast<QELChangeLang*>(QApplication::activeModalWidget());
    if (!dialog) {
        if (tries > 0)
            QTimer::singleShot(10, [name, tries] { chooseLanguageInDialog(name, tries - 1); });
        return;
    }
    const QList<QListWidgetItem*> found = dialog->LanguageList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        QTest::mouseClick(dialog->LanguageList->viewport(), Qt::LeftButton, {},
                          dialog->LanguageList->visualItemRect(found.front()).center());
    QTest::mouseClick(dialog->CmdOK, Qt::LeftButton);
}

// A switch of the language through Tools, Change language reaches
// everything on the screen: the navigator (its title and folders), the
// titles of a list and of a document window (so the Window menu's entries),
// and the status bar's record panel.
TEST_F(DocumentFlow, TheLanguageSwitchReachesNavigatorWindowTitlesWindowMenuAndStatusBar)
{
    UIStrings::setUILanguage(lang::Estonian);
    QELStatus::instance().setViewProvider([this]() -> StatusBarView* { return m_main ? m_main->statusView() : nullptr; });
    QuietNavigatorHost navigatorHost;
    auto* navigator = new nav::QELNavig(navigatorHost);
    m_main->mdiArea()->addSubWindow(navigator);
    navigator->show();
    navigator->Init();
    settle();

    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    QELGrid* listGrid = list->grid();
    ASSERT_TRUE(listGrid);
    listGrid->setCurrentCell(1, 0);
    settle();
    ASSERT_TRUE(listGrid->openRowAsDocument()) << prompts.join(QLatin1Char('|')).toStdString();
    settle();
    ASSERT_EQ(documentWindows().size(), 1u);
    SheetWindow* doc = documentWindows().front();
    activate(doc);

    const auto folders = [navigator] {
        QStringList texts;
        auto* tree = navigator->findChild<QTreeWidget*>();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    };
    const auto recordPanel = [this] {
        const auto* panel = m_main->statusBar()->findChild<QLabel*>(QStringLiteral("rec"));
        return panel ? panel->text() : QString();
    };
    const auto windowMenu = [this] {
        auto* menu = m_main->findChild<QMenu*>(QStringLiteral("WindowGroup"));
        menu->popup(m_main->mapToGlobal(QPoint(40, 40)));
        settle();
        QStringList entries;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        menu->hide();
        return entries;
    };
    EXPECT_EQ(navigator->windowTitle(), QStringLiteral("Navigaator"));
    EXPECT_TRUE(folders().contains(QStringLiteral("Müük"))) << folders().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(list->caption().startsWith(QStringLiteral("Müügiarved"))) << list->caption().toStdString();
    EXPECT_EQ(doc->caption(), QStringLiteral("Müügiarve"));
    EXPECT_TRUE(recordPanel().startsWith(QStringLiteral("Müügiarved ("))) << recordPanel().toStdString();

    // Tools, Change language, English, OK.
    auto* tools = m_main->findChild<QMenu*>(QStringLiteral("ToolsGroup"));
    auto* item = m_main->findChild<QAction*>(QStringLiteral("cmdToolsChangeLanguage"));
    ASSERT_TRUE(tools && item);
    tools->popup(m_main->mapToGlobal(QPoint(40, 40)));
    settle();
    QTimer::singleShot(0, [] { chooseLanguageInDialog(QStringLiteral("English")); });
    QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(item).center());
    settle();
    ASSERT_EQ(UIStrings::UILanguage(), lang::English);

    EXPECT_EQ(navigator->windowTitle(), QStringLiteral("Navigator"));
    EXPECT_EQ(navigator->parentWidget()->windowTitle(), QStringLiteral("Navigator"));
    EXPECT_TRUE(folders().contains(QStringLiteral("Sales"))) << folders().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(folders().contains(QStringLiteral("Müük")));
    // The list's title may end in the current invoice's currency, as before.
    EXPECT_TRUE(list->caption().startsWith(QStringLiteral("Sales invoices"))) << list->caption().toStdString();
    EXPECT_EQ(doc->caption(), QStringLiteral("Sales invoice"));
    EXPECT_TRUE(recordPanel().startsWith(QStringLiteral("Sales invoices ("))) << recordPanel().toStdString();
    const QStringList entries = windowMenu();
    for (const char* title : {"Navigator", "Sales invoices", "Sales invoice"})
        EXPECT_EQ(entries.filter(QRegularExpression(QStringLiteral("^&\\d+ %1( \\[.*\\])?$").arg(QLatin1String(title)))).size(), 1)
            << title << ": " << entries.join(QLatin1Char('|')).toStdString();
    shot(QStringLiteral("language_switch.png"));

    QELStatus::instance().setViewProvider({});
    navigator->setUnloadEnabled(true);
    navigator->close();
}

// Rows 1 to 3 of a saved invoice chosen with the mouse and an article typed
// into each: each row takes its own article, on screen and in the database
// after the save; the other rows keep theirs.
TEST_F(DocumentFlow, ArticlesTypedIntoClickedRowsOfASavedInvoiceGoToThoseRows)
{
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    const QString id = dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice "
                                              "HAVING COUNT(*) >= 4 ORDER BY IDSDInvoice LIMIT 1"));
    ASSERT_FALSE(id.isEmpty());
    SheetWindow* doc = openInvoice(list, id);
    ASSERT_TRUE(doc);
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    ASSERT_TRUE(sheet);
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    const int article = column(*rows, QStringLiteral("GRArticle.Code"));
    ASSERT_GE(article, 0);
    QStringList expected = invoiceArticles(id);
    ASSERT_GE(expected.size(), 4);
    // Articles no row holds, each beginning like the rows' own codes.
    const QStringList codes =
        dbValue(QStringLiteral("SELECT group_concat(Code) FROM (SELECT Code FROM GRArticle WHERE Code LIKE 'A%' AND "
                               "IDGRTax IS NOT NULL AND ID NOT IN (SELECT IDGRArticle FROM SDInvoiceRow WHERE "
                               "IDSDInvoice = %1) ORDER BY Code DESC LIMIT 3)")
                    .arg(id))
            .split(QLatin1Char(','));
    ASSERT_EQ(codes.size(), 3);
    for (const int row : {1, 0, 2}) {
        QApplication::setActiveWindow(m_main);
        gridtest::clickCell(*rows, row, article);
        ASSERT_EQ(rows->Row(), row);
        gridtest::typeKeys(codes[row]);
        ASSERT_TRUE(rows->DropOpen()) << row;
        gridtest::pressKey(Qt::Key_Return);
        expected[row] = codes[row];
        EXPECT_EQ(rows->Row(), row);
        EXPECT_EQ(rows->model()->shownText(row, article), codes[row]);
    }
    ASSERT_TRUE(run(QStringLiteral("cmdDataSave"))) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(invoiceArticles(id), expected);
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(rows->model()->shownText(row, article), expected[row]) << row;
    shot(QStringLiteral("docflow_typed_articles.png"));
}

// In a new invoice each article typed on the add-new row starts a row of
// its own; none replaces the first.
TEST_F(DocumentFlow, ArticlesTypedOnTheAddNewRowOfANewInvoiceEachMakeARow)
{
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    list->grid()->setCurrentCell(0, 0);
    settle();
    SheetWindow* doc = openInvoice(list, list->docOB->DataOB()->Field(QStringLiteral("ID")).toText());
    ASSERT_TRUE(doc);
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    ASSERT_TRUE(run(QStringLiteral("cmdDataNew")));
    QELHeader& head = *sheet->docHead();
    const auto [pr, pc] = position(head, QStringLiteral("Partner.Name"));
    ASSERT_GE(pr, 0);
    ASSERT_TRUE(head.beginCellEdit(pr, pc));
    ASSERT_TRUE(head.commitCellText(pr, pc, dbValue(QStringLiteral("SELECT Name FROM GRCompany ORDER BY ID LIMIT 1"))));
    settle();
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    const int article = column(*rows, QStringLiteral("GRArticle.Code"));
    const QStringList codes = twoArticles();
    ASSERT_EQ(codes.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const int addNew = rows->model()->rowCount() - 1;
        ASSERT_TRUE(rows->model()->isAddNewRow(addNew)) << i;
        QApplication::setActiveWindow(m_main);
        gridtest::clickCell(*rows, addNew, article);
        gridtest::typeKeys(codes[i]);
        gridtest::pressKey(Qt::Key_Return);
        EXPECT_EQ(rows->model()->shownText(i, article), codes[i]) << i;
        for (int before = 0; before < i; ++before)
            EXPECT_EQ(rows->model()->shownText(before, article), codes[before]) << i;
    }
    ASSERT_TRUE(run(QStringLiteral("cmdDataSave"))) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(invoiceArticles(dbValue(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"))), codes);
}

// The amounts of an invoice read the same in its list and in its header (by
// the field's Format; money without one with two decimals and thousands
// separators).
TEST_F(DocumentFlow, AnInvoicesAmountsReadTheSameInItsListAndItsHeader)
{
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    QELGrid* listGrid = list->grid();
    const int total = column(*listGrid, QStringLiteral("TotalAmount"));
    const int vat = column(*listGrid, QStringLiteral("VatAmount"));
    ASSERT_GE(total, 0);
    ASSERT_GE(vat, 0);
    // An invoice of a thousand or more.
    int row = 0;
    while (row < listGrid->model()->cacheRows()
           && std::abs(listGrid->model()->stored(row, total).toDoubleOr(0)) < 1000)
        ++row;
    ASSERT_LT(row, listGrid->model()->cacheRows());
    const QString listTotal = listGrid->model()->shownText(row, total);
    const QString listVat = listGrid->model()->shownText(row, vat);
    listGrid->setCurrentCell(row, 0);
    settle();
    ASSERT_TRUE(listGrid->openRowAsDocument());
    settle();
    ASSERT_EQ(documentWindows().size(), 1u);
    auto* sheet = qobject_cast<QELDocSheet*>(documentWindows().front()->sheet());
    ASSERT_TRUE(sheet);
    QELHeader& head = *sheet->docHead();
    const auto [tr, tc] = position(head, QStringLiteral("TotalAmount"));
    const auto [vr, vc] = position(head, QStringLiteral("VatAmount"));
    ASSERT_GE(tr, 0);
    ASSERT_GE(vr, 0);
    EXPECT_EQ(head.shownText(tr, tc), listTotal);
    EXPECT_EQ(head.shownText(vr, vc), listVat);
}

// Rows of a saved invoice copied and pasted with the keys come back whole
// (article, unit, VAT and the amounts the form script works out for them),
// the totals follow at once, and the save writes them.
TEST_F(DocumentFlow, CopiedInvoiceRowsPasteBackWholeAndTheTotalsFollow)
{
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    const QString id = dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice "
                                              "HAVING COUNT(*) >= 3 ORDER BY IDSDInvoice LIMIT 1"));
    SheetWindow* doc = openInvoice(list, id);
    ASSERT_TRUE(doc);
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    const int before = rows->model()->cacheRows();
    const auto shownRow = [&](int row) {
        QStringList texts;
        for (int c = 0; c < rows->cellCount(); ++c)
            if (!rows->GridCtrl()->isColumnHidden(c))
                texts << rows->model()->shownText(row, c);
        return texts;
    };
    QStringList copiedIds;
    for (int r = 0; r < 3; ++r) {
        rows->SheetOB()->Data()->setBookmark(rows->model()->bookmarkAt(r));
        copiedIds << rows->SheetOB()->Data()->Field(QStringLiteral("ID")).toText();
    }
    const QString lastId = dbValue(QStringLiteral("SELECT MAX(ID) FROM SDInvoiceRow"));
    QApplication::setActiveWindow(m_main);
    gridtest::clickCell(*rows, 0, 0);
    rows->GridCtrl()->selectionModel()->select(QItemSelection(rows->model()->index(0, 0), rows->model()->index(2, 0)),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    gridtest::pressKey(Qt::Key_C, Qt::ControlModifier);
    gridtest::clickCell(*rows, rows->model()->rowCount() - 1, column(*rows, QStringLiteral("Quantity")));
    gridtest::pressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(rows->model()->cacheRows(), before + 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(shownRow(before + r), shownRow(r)) << r;
    // The totals are those of every row, the pasted ones included.
    const int amount = column(*rows, QStringLiteral("Amount"));
    const int vat = column(*rows, QStringLiteral("VatAmount"));
    ASSERT_GE(amount, 0);
    ASSERT_GE(vat, 0);
    double sum = 0;
    for (int r = 0; r < rows->model()->cacheRows(); ++r)
        sum += rows->model()->stored(r, amount).toDoubleOr(0) + rows->model()->stored(r, vat).toDoubleOr(0);
    // (The document's record, which the header shows.)
    const auto scripts = std::dynamic_pointer_cast<scripting::DocumentScriptSet>(doc->docOB->scripts());
    ASSERT_TRUE(scripts && scripts->collection());
    EXPECT_NEAR(scripting::evaluateExpr(*scripts->collection(), QStringLiteral("DocData.Field(\"TotalAmount\")"),
                                        scripting::RunFlags{})
                    .toDoubleOr(0),
                sum, 0.005);

    ASSERT_TRUE(run(QStringLiteral("cmdDataSave"))) << prompts.join(QLatin1Char('|')).toStdString();
    // The new rows hold what the copied ones hold.
    const auto rowsWhere = [&](const QString& condition) {
        QStringList found = dbValue(QStringLiteral("SELECT group_concat(Row, '~') FROM (SELECT IDGRArticle || ':' || "
                                                   "IDGRUnit || ':' || IDGRTax || ':' || Quantity || ':' || Price AS Row "
                                                   "FROM SDInvoiceRow WHERE IDSDInvoice=%1 AND %2)")
                                        .arg(id, condition))
                                .split(QLatin1Char('~'));
        found.sort();
        return found;
    };
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id)).toInt(),
              before + 3);
    EXPECT_EQ(rowsWhere(QStringLiteral("ID > ") + lastId), rowsWhere(QStringLiteral("ID IN (") + copiedIds.join(QLatin1Char(',')) + QLatin1Char(')')));
    EXPECT_NEAR(dbValue(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID=%1").arg(id)).toDouble(), sum, 0.005);
}

// The record counter of the sales invoice list: the shortcut's own filter
// (sales invoices, not credit notes) is no filter of the user's, so the last
// row reads "n/n" with no "+", the count exact; a filter the user sets shows
// its "+".
TEST_F(DocumentFlow, TheRecordCounterIsExactAndMarksOnlyAFilterTheUserSet)
{
    QELStatus::instance().setViewProvider([this]() -> StatusBarView* { return m_main ? m_main->statusView() : nullptr; });
    struct Uninstall {
        ~Uninstall() { QELStatus::instance().setViewProvider(nullptr); }
    } uninstall;
    const auto recordText = [&] {
        const QString pending = QELStatus::instance().pendingRecordText();
        return pending.isEmpty() ? m_main->statusView()->panelText(QStringLiteral("rec")) : pending;
    };
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    const QString count = dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE TotalAmount >= 0"));
    QELGrid* grid = list->grid();
    EXPECT_TRUE(recordText().endsWith(QStringLiteral(" (1/") + count + QLatin1Char(')'))) << recordText().toStdString();
    QApplication::setActiveWindow(m_main);
    gridtest::clickCell(*grid, 0, column(*grid, QStringLiteral("Partner.Name")));
    gridtest::pressKey(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), count.toInt() - 1);
    EXPECT_TRUE(recordText().endsWith(QLatin1Char(' ') + QStringLiteral("(%1/%1)").arg(count)))
        << recordText().toStdString();

    // A filter given to the window (as a script's ShowForm gives one) is a
    // run-time filter: the mark, and the count of what it leaves.
    m_main->mdiArea()->closeAllSubWindows();
    settle();
    auto* big = qobject_cast<ListWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoice"),
                                                             QStringLiteral("TotalAmount >= 1000")));
    ASSERT_TRUE(big);
    activate(big);
    const QString left = dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE TotalAmount >= 1000"));
    EXPECT_TRUE(recordText().endsWith(QStringLiteral("/") + left + QStringLiteral(", filtered)"))) << recordText().toStdString();
}

}  // namespace
