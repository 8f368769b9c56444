// Windows opened through the form opener on a copy of the demo database:
// a list form shows its records, moves and closes; a document form opens
// over a fake sheet with its layout; the layout texts written again are the
// stored ones.
#include "windows_fixture.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/document/cellstyles.h"
#include "client/document/cellvalue.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "client/grid/grid_fixture.h"
#include "client/grid/qelgrid.h"
#include "client/scripting/docscripts.h"
#include "client/scripting/funcinfo.h"
#include "client/shell/functions/funcmgr.h"
#include "client/windows/commands/command_window.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"
#include "components/dataserver/core/registry_names.h"
#include "components/layout/layout.h"
#include "components/layout/linkinfo.h"
#include "shared/keys.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace {

using namespace qel;
using namespace wintest;


class WindowOpen : public FormAreaTest {
protected:
    // The navigator's form object of a shortcut.
    FormRequest shortcut(int32_t id) { return shortcutRequest(id); }

    // Shortcut 2's list opens form 4, the article group document.
    SheetWindow* openArticleGroupDocument()
    {
        FormRequest request = shortcut(2);
        request.how = doc::formkind::Document;
        request.formId = 4;
        request.shortcutId = 0;
        return qobject_cast<SheetWindow*>(openForm(request));
    }
};

TEST_F(WindowOpen, ListFormShowsItsRecordsMovesAndCloses)
{
    // Shortcut 2: the article groups list (form 3, GRArticleCat).
    const FormRequest request = shortcut(2);
    ASSERT_EQ(request.how, doc::formkind::List);
    auto* list = qobject_cast<ListWindow*>(openForm(request));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->layoutError().isEmpty()) << list->layoutError().toStdString();
    QELGrid* grid = list->grid();
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_GT(grid->cellCount(), 0);   // the columns of the layout script
    const int rows = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticleCat")).toInt();
    ASSERT_GT(rows, 2);
    EXPECT_GE(grid->model()->rowCount(), rows);
    EXPECT_FALSE(list->caption().isEmpty());
    auto layout = std::dynamic_pointer_cast<layout::DSInfo>(list->docOB->LayoutOB());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->text(layout::DSInfo::LinkQELIndex), QStringLiteral("QELGRArticleCatDoc"));

    // Activation makes it the command target.
    m_area->setActiveSubWindow(list->subWindow());
    settleAll();
    EXPECT_TRUE(list->state().activated);
    m_hooks->passed.clear();
    QELCommands::instance().Execute(QStringLiteral("cmdDataNext"));
    EXPECT_TRUE(m_hooks->passed.contains(QStringLiteral("cmdDataNext")));

    // Moving in the grid moves the data object.
    grid->setCurrentCell(0, 0);
    settleAll();
    const QString first = list->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
    grid->setCurrentCell(2, 0);
    settleAll();
    const QString third = list->docOB->DataOB()->Field(QStringLiteral("ID")).toText();
    EXPECT_NE(third, first);
    EXPECT_TRUE(dbValue(QStringLiteral("SELECT ID FROM GRArticleCat")).split(QLatin1Char(',')).contains(third));
    grid->setCurrentCell(0, 0);
    settleAll();
    EXPECT_EQ(list->docOB->DataOB()->Field(QStringLiteral("ID")).toText(), first);

    // The stored layout text is written back unchanged (its own LF endings).
    const QString stored = list->layoutText();
    ASSERT_TRUE(stored.contains(QLatin1Char('\n')));
    EXPECT_FALSE(stored.contains(QLatin1Char('\r')));
    EXPECT_EQ(list->generateLayoutText(stored), stored);

    // Opening the shortcut again brings the same window forward.
    EXPECT_EQ(openForm(request), list);

    // A picture of the list for the look.
    QDir().mkpath(QStringLiteral(QEL_WINDOWS_SCREENSHOTS));
    m_area->grab().save(QStringLiteral(QEL_WINDOWS_SCREENSHOTS "/windows_list.png"));

    // Closed, the window leaves the registry.
    QPointer<QMdiSubWindow> sub = list->subWindow();
    sub->close();
    settleAll();
    EXPECT_TRUE(sub.isNull());
    m_hooks->passed.clear();
    QELCommands::instance().Execute(QStringLiteral("cmdDataNext"));
    EXPECT_TRUE(m_hooks->passed.isEmpty());
}

TEST_F(WindowOpen, DocumentFormOpensOverItsSheet)
{
    auto* sheetWindow = openArticleGroupDocument();
    ASSERT_TRUE(sheetWindow);
    auto* fake = qobject_cast<FakeSheet*>(sheetWindow->sheet());
    ASSERT_TRUE(fake);
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("Initialize")));
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("InitLayout")));
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("Init")));
    EXPECT_LT(fake->calls.indexOf(QStringLiteral("InitLayout")), fake->calls.indexOf(QStringLiteral("Init")));
    ASSERT_TRUE(fake->data);
    EXPECT_EQ(fake->data->OType().compare(QStringLiteral("GRArticleCat"), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(sheetWindow->layoutError().isEmpty()) << sheetWindow->layoutError().toStdString();
    auto layout = std::dynamic_pointer_cast<layout::DSInfo>(sheetWindow->docOB->LayoutOB());
    ASSERT_TRUE(layout);
    EXPECT_NE(layout->loid(), window::kDefaultLayoutId);   // the form's own layout ran
    EXPECT_EQ(sheetWindow->generateLayoutText(sheetWindow->layoutText()), sheetWindow->layoutText());
    EXPECT_FALSE(sheetWindow->caption().isEmpty());
}

TEST_F(WindowOpen, LinkWindowsAreHiddenWhenClosedAndFreedLater)
{
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(list);
    DataWindowFactory::program().setLinkArea([this] { return m_area.get(); });
    installDataWindows();
    const int id = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRArticleCat")).toInt();
    const QString suffix = list->linkFormCache->ShowLinkForm(QStringLiteral("QELGRArticleCatDoc"), doc::formkind::Document, id,
                                                             QString(), QString(), QString(), nullptr, QString(),
                                                             nullptr, QString(), false, nullptr);
    settleAll();
    EXPECT_FALSE(suffix.isEmpty());
    ASSERT_EQ(list->linkFormCache->Count(), 1);
    QPointer<SheetWindow> link = qobject_cast<SheetWindow*>(DataWindow::openWindows().back());
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->state().isLinkForm);
    EXPECT_EQ(link->state().cmdSuffix, suffix);
    EXPECT_TRUE(link->subWindow()->isVisible());
    EXPECT_EQ(link->formsRoot(), list);

    // Closing a kept link window hides it; the opener is told.
    auto* fake = qobject_cast<FakeSheet*>(link->sheet());
    ASSERT_TRUE(fake);
    link->subWindow()->close();
    settleAll();
    ASSERT_FALSE(link.isNull());
    EXPECT_FALSE(link->subWindow()->isVisible());
    EXPECT_TRUE(fake->calls.contains(QStringLiteral("cmdSelectRecordID")));

    // Opening another form frees the hidden one; the link makes it again.
    openForm(shortcut(3));
    EXPECT_TRUE(link.isNull());
    list->linkFormCache->ShowLinkForm(QStringLiteral("QELGRArticleCatDoc"), doc::formkind::Document, id, QString(),
                                      QString(), QString(), nullptr, QString(), nullptr, QString(), false, nullptr);
    settleAll();
    EXPECT_TRUE(qobject_cast<SheetWindow*>(DataWindow::openWindows().back()));
    documentHooks().createLinkForm = nullptr;
    DataWindowFactory::program().setLinkArea(nullptr);
}

// A list shown again for another window's scripts hides the archived rows of
// its register (rows never archived stay); without such an opener, or when the
// user shows archived registers, nothing is hidden.
TEST_F(WindowOpen, AListShownForAnOpenersScriptsHidesArchivedRows)
{
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));   // article groups
    ASSERT_TRUE(list);
    const ds::CachePtr cache = list->docOB->DataOB()->Data();
    ASSERT_TRUE(cache);
    const int total = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticleCat")).toInt();
    const int32_t archived = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRArticleCat")).toInt();
    m_admin->QELConnect()->updateRow(QStringLiteral("GRArticleCat"), archived, {QStringLiteral("record_state")},
                                     {Variant(QStringLiteral("A"))});
    const auto condition = [&] { return cache->GetProp(ds::cacheprop::ArchiveCondition).toText(); };

    ShowRequest plain;
    EXPECT_TRUE(list->Show(plain));
    EXPECT_TRUE(condition().isEmpty());

    // The opener: the scripts of an invoice window.
    const DocObjectPtr openerDoc = QELDocObject::create();
    SDObjectPtr invoices = SDObject::create();
    invoices->Init(QStringLiteral("SDInvoice"), list->docOB->DataOB()->Server(), 1);
    openerDoc->setDataOB(invoices);
    Variant opener(ObjectPtr(std::make_shared<scripting::DocProxy>(openerDoc, nullptr, QString())));
    ASSERT_TRUE(list->Execute(QStringLiteral("setScriptParent"), opener));
    ShowRequest forOpener;
    EXPECT_TRUE(list->Show(forOpener));
    settleAll();
    EXPECT_FALSE(condition().isEmpty());
    EXPECT_EQ(cache->RecordCount(), total - 1);   // the groups without a state are all there
    EXPECT_FALSE(cache->Find(QStringLiteral("ID=") + QString::number(archived), 0));

    // Archived registers shown: the condition is taken off again.
    m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("GDOCUMENT"),
                                       QStringLiteral("ShowArchiveRegisters"), Variant(true));
    FormInfo::archiveSettingsStale() = true;
    EXPECT_TRUE(list->Show(forOpener));
    settleAll();
    EXPECT_TRUE(condition().isEmpty());
    EXPECT_EQ(cache->RecordCount(), total);
    m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("GDOCUMENT"),
                                       QStringLiteral("ShowArchiveRegisters"), Variant(false));
    FormInfo::archiveSettingsStale() = true;
}

// A report is printable when its record has result rows (the owned rows of
// its link fields); a record without such fields keeps the state.
TEST_F(WindowOpen, AReportIsPrintableWhenItsRecordHasResultRows)
{
    const QString withRows = dbValue(QStringLiteral("SELECT MIN(IDSDInvoice) FROM SDInvoiceRow"));
    ASSERT_FALSE(withRows.isEmpty());
    const SDObjectPtr invoices = dataObject(QStringLiteral("SDInvoice"));
    const ds::CachePtr cache = invoices->Data();
    ASSERT_TRUE(cache->Find(QStringLiteral("ID=") + withRows, 0));
    EXPECT_EQ(window::reportRowsPrintable(cache), std::optional<bool>(true));
    cache->AddNew();   // a record without rows yet
    EXPECT_EQ(window::reportRowsPrintable(cache), std::optional<bool>(false));
    cache->CancelUpdate();
    EXPECT_EQ(window::reportRowsPrintable(dataObject(QStringLiteral("GRArticleCat"))->Data()), std::nullopt);
    EXPECT_EQ(window::reportRowsPrintable(nullptr), std::nullopt);

    // The window: only a report form follows its record.
    auto* sheetWindow = openArticleGroupDocument();
    ASSERT_TRUE(sheetWindow);
    const DocObjectPtr doc = sheetWindow->docOB;
    doc->setDataOB(invoices);
    cache->Find(QStringLiteral("ID=") + withRows, 0);
    doc->isPrintable = false;
    sheetWindow->checkPrintable();
    EXPECT_FALSE(doc->isPrintable);   // not a report
    doc->setIsReport(true);
    sheetWindow->checkPrintable();
    EXPECT_TRUE(doc->isPrintable);
    cache->AddNew();
    sheetWindow->checkPrintable();
    EXPECT_FALSE(doc->isPrintable);
    cache->CancelUpdate();
    doc->setDataOB(dataObject(QStringLiteral("GRArticleCat")));
    doc->isPrintable = true;
    sheetWindow->checkPrintable();
    EXPECT_TRUE(doc->isPrintable);   // no result fields: kept
}

// The defaults a window's document loads: the report by precedence (the
// run-time choice, the user's, the shortcut's), the user's report option of
// the type after it, and the name of the user's default-data template.
TEST_F(WindowOpen, ADocumentLoadsItsDefaultReportAndTemplate)
{
    const auto connection = m_admin->QELConnect();
    const int32_t templateId = connection->insertRow(
        QStringLiteral("GRFilter"), {QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("FilterType")},
        {Variant(QStringLiteral("My defaults")), Variant(QStringLiteral("GRArticleCat")), Variant(int32_t(1))});
    connection->WriteOption(m_admin->UserID(), QStringLiteral("GRArticleCat"), QStringLiteral("GRReport"),
                            Variant(int32_t(77)));

    struct Case {
        int32_t runTime, user, shortcut;
        bool partial;
        int32_t reportId;
        const char* reportIds;
        const char* templateName;
    };
    const Case cases[] = {
        {0, 0, 0, false, 77, "77", "My defaults"},      // only the option
        {5, 6, 7, false, 5, "77", "My defaults"},       // the run-time choice first
        {0, 6, 7, false, 6, "77", "My defaults"},       // then the user's
        {0, 0, 7, false, 7, "7,77", "My defaults"},     // the shortcut's report is also offered
        {0, 0, 0, true, 77, "77", ""},                  // partial: no template
    };
    for (const Case& c : cases) {
        const auto info = std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(2));
        ASSERT_TRUE(info);
        info->RTReportID = c.runTime;
        info->stored().UReportID = c.user;
        info->stored().SReportID = c.shortcut;
        info->stored().UTemplateID = templateId;
        const DocObjectPtr doc = QELDocObject::create();
        doc->setServerID(1);
        doc->setFInfo(info);
        doc->setDataOB(dataObject(QStringLiteral("GRArticleCat")));
        doc->InitDefaults(c.partial);
        SCOPED_TRACE(testing::Message() << c.runTime << "/" << c.user << "/" << c.shortcut << " " << c.partial);
        EXPECT_EQ(doc->DefaultReportID, c.reportId);
        EXPECT_EQ(doc->DefaultReportIDs, QLatin1String(c.reportIds));
        EXPECT_EQ(doc->DefaultData, QLatin1String(c.templateName));
    }

    // Without a descriptor the user's defaults of the shortcut are read.
    const int32_t reportId = connection->insertRow(QStringLiteral("GRReport"), {QStringLiteral("Name")},
                                                   {Variant(QStringLiteral("Group sheet"))});
    connection->insertRow(QStringLiteral("QELUDefault"),
                          {QStringLiteral("IDQELUser"), QStringLiteral("IDQELShortcut"), QStringLiteral("IDIndata"),
                           QStringLiteral("IDGRReport")},
                          {Variant(m_admin->UserID()), Variant(int32_t(2)), Variant(templateId), Variant(reportId)});
    const DocObjectPtr doc = QELDocObject::create();
    doc->setServerID(1);
    doc->ShortCutID = 2;
    doc->setDataOB(dataObject(QStringLiteral("GRArticleCat")));
    doc->InitDefaults(false);
    EXPECT_EQ(doc->DefaultReport, QStringLiteral("Group sheet"));
    EXPECT_EQ(doc->DefaultReportID, reportId);   // the option does not replace it
    EXPECT_EQ(doc->DefaultReportIDs, QString::number(reportId) + QStringLiteral(",77"));
    EXPECT_EQ(doc->DefaultData, QStringLiteral("My defaults"));
    connection->WriteOption(m_admin->UserID(), QStringLiteral("GRArticleCat"), QStringLiteral("GRReport"),
                            Variant(int32_t(0)));
}

// The scripts of a window as the windows see them: named values of "Doc",
// and what "@UpdateOnExit" held when the closing handlers ran.
struct RecordedScripts : DocumentScripts {
    void release() override
    {
        released = true;
        atClose = value(QLatin1String(wincmd::UpdateOnExit));
    }
    Variant value(const QString& name) const override { return values.value(name.toLower()); }
    void setValue(const QString& name, const Variant& v) override { values.insert(name.toLower(), v); }
    void publish(const QString& name, const ObjectPtr& object) override
    {
        if (object)
            published << name;
    }
    std::vector<ObjectPtr> valueTexts() const override { return lists; }
    QHash<QString, Variant> values;
    QStringList published;
    std::vector<ObjectPtr> lists;   // the value-text lists the scripts defined
    bool released = false;
    Variant atClose;
};

// The value texts the scripts define reach the list's select column of the
// field, once per script document.
TEST_F(WindowOpen, AListGivesTheScriptsValueTextsToItsSelectColumns)
{
    const auto states = layout::ValueItems::make();
    states->add(Variant(int32_t(1)), QStringLiteral("Open"));
    std::shared_ptr<RecordedScripts> scripts;
    QString field;
    documentHooks().initScripts = [&](QELDocObject& doc, const ObjectPtr&) -> std::shared_ptr<DocumentScripts> {
        // The scripts name the list after the grid's first column, made a select column.
        auto* list = dynamic_cast<ListWindow*>(doc.OBForm());
        if (list && list->grid() && !list->grid()->cells().empty()) {
            const auto& cell = list->grid()->cells().front();
            cell->setSlot(layout::CellInfo::Type, Variant(int32_t(celltype::Select)));
            field = cell->expr();
            states->setSlot(layout::ValueItems::Name, Variant(field.toUpper()));
        }
        scripts = std::make_shared<RecordedScripts>();
        scripts->lists = {states};
        return scripts;
    };
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));   // article groups
    documentHooks().initScripts = nullptr;
    ASSERT_TRUE(list);
    ASSERT_FALSE(field.isEmpty());
    const Variant given = list->grid()->cells().front()->slot(layout::CellInfo::ListItems);
    ASSERT_TRUE(given.isObject());
    EXPECT_EQ(given.toObject(), ObjectPtr(states));
    for (std::size_t i = 1; i < list->grid()->cells().size(); ++i) {
        const Variant other = list->grid()->cells()[i]->slot(layout::CellInfo::ListItems);
        EXPECT_FALSE(other.isObject() && other.toObject() == ObjectPtr(states)) << i;
    }
}

// "@UpdateOnExit" of a list: False when Esc left a link list, kept when the
// scripts set a Boolean, True at closing otherwise.
TEST_F(WindowOpen, AListTellsItsClosingScriptsWhetherItsChoiceCounts)
{
    std::shared_ptr<RecordedScripts> scripts;
    documentHooks().initScripts = [&](QELDocObject&, const ObjectPtr&) -> std::shared_ptr<DocumentScripts> {
        scripts = std::make_shared<RecordedScripts>();
        return scripts;
    };
    documentHooks().scriptObject = [&](QELDocObject&, const QString& name, const ObjectPtr& object) {
        if (scripts)
            scripts->publish(name, object);
    };
    const QString name = QLatin1String(wincmd::UpdateOnExit);
    const struct {
        const char* how;
        Variant before;   // what the scripts set
        bool escape;
        bool expected;
    } cases[] = {
        {"closed", Variant(), false, true},
        {"not a Boolean", Variant(QStringLiteral("later")), false, true},
        {"kept", Variant(false), false, false},
        {"Esc in a link list", Variant(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
        ASSERT_TRUE(list);
        ASSERT_TRUE(scripts);
        EXPECT_TRUE(scripts->published.contains(QStringLiteral("_list_")));   // the grid's face
        if (!c.before.isEmpty())
            scripts->setValue(name, c.before);
        if (c.escape) {
            list->state().isLinkForm = true;
            int16_t key = keys::vk::Escape;
            EXPECT_TRUE(list->handleKey(key, 0));
        } else {
            list->subWindow()->close();
        }
        settleAll();
        ASSERT_TRUE(scripts->released);
        ASSERT_EQ(scripts->atClose.kind(), Variant::Kind::Boolean);
        EXPECT_EQ(scripts->atClose.isTrue(), c.expected);
        scripts.reset();
    }
    documentHooks().initScripts = nullptr;
    documentHooks().scriptObject = nullptr;
}

// The list and the single-sheet window give their scripts the window as
// "_form_": its caption read and changed through it, the single-sheet
// window's focus flag; the object form changes nothing; once the window is
// gone the face reads Empty.
TEST_F(WindowOpen, TheScriptsGetTheWindowAsForm)
{
    QHash<QString, ObjectPtr> published;
    documentHooks().scriptObject = [&](QELDocObject&, const QString& name, const ObjectPtr& object) {
        published.insert(name, object);
    };
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(list);
    const ObjectPtr listFace = published.value(QStringLiteral("_form_"));
    ASSERT_TRUE(listFace);
    EXPECT_EQ(listFace->typeName(), QStringLiteral("IQELUIObject"));
    Args caption{Variant(QStringLiteral("CAPTION"))};
    Args keep{Variant(QStringLiteral("KeepFocusOnSave"))};
    EXPECT_EQ(listFace->get(QStringLiteral("Properties"), caption).toText(), list->caption());
    listFace->set(QStringLiteral("Properties"), caption, Variant(QStringLiteral("Chosen groups")));
    EXPECT_EQ(list->caption(), QStringLiteral("Chosen groups"));
    listFace->set(QStringLiteral("Properties"), caption, Variant(listFace));
    EXPECT_EQ(list->caption(), QStringLiteral("Chosen groups"));
    EXPECT_TRUE(listFace->get(QStringLiteral("Properties"), keep).isEmpty());

    published.clear();
    SheetWindow* sheet = openArticleGroupDocument();
    ASSERT_TRUE(sheet);
    const ObjectPtr sheetFace = published.value(QStringLiteral("_form_"));
    ASSERT_TRUE(sheetFace);
    EXPECT_FALSE(sheet->state().keepFocusOnSave);
    sheetFace->set(QStringLiteral("Properties"), keep, Variant(true));
    EXPECT_TRUE(sheet->state().keepFocusOnSave);
    EXPECT_TRUE(sheetFace->get(QStringLiteral("Properties"), keep).isTrue());

    list->subWindow()->close();
    settleAll();
    EXPECT_TRUE(listFace->get(QStringLiteral("Properties"), caption).isEmpty());
    documentHooks().scriptObject = nullptr;
}

// The user's column widths and alternating rows of a list: stored with the
// window's place ("cmdToolsSavePosition") and applied when the form opens
// again; the program-wide switch re-styles the open lists.
TEST_F(WindowOpen, AListKeepsItsUsersColumnWidthsAndRowStyle)
{
    struct Reset {
        ~Reset() { cellstyle::CellStyles::program().setAlternatingRows(false); }
    } reset;
    cellstyle::CellStyles& look = cellstyle::CellStyles::program();
    // The article groups' list without alternating rows in its design.
    rawExec(m_db, QStringLiteral("UPDATE QELForms SET Layout = REPLACE(Layout, '.Alternate = True', "
                                 "'.Alternate = False') WHERE ID = 3"));
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(list);
    m_area->setActiveSubWindow(list->subWindow());
    settleAll();
    QELGrid* grid = list->grid();
    ASSERT_GT(grid->cellCount(), 0);
    EXPECT_FALSE(grid->alternateRows());
    const QString key = grid->cells()[0]->baseKey();

    // The switch reaches the open list at once.
    look.setAlternatingRows(true);
    QELCommands::instance().Execute(QStringLiteral("icmdViewAlternatingRowStyle"));
    EXPECT_TRUE(grid->alternateRows());

    // The user widens the first column; the position is saved.
    grid->GridCtrl()->horizontalHeader()->resizeSection(0, 211);
    EXPECT_EQ(grid->cells()[0]->width(), 211 * 15);
    Args none{Variant::missing(), Variant::missing(), Variant::missing()};
    ASSERT_TRUE(static_cast<IQELCommands&>(*list).Execute(QStringLiteral("cmdToolsSavePosition"), none));
    const QString stored = dbValue(QStringLiteral("SELECT Layout FROM QELUDefault WHERE IDQELShortcut=2"));
    EXPECT_TRUE(stored.contains(QStringLiteral("ListColWidths"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QString::number(211 * 15))) << stored.toStdString();

    // Switched off and opened again: the stored choice and width come back.
    look.setAlternatingRows(false);
    QELCommands::instance().Execute(QStringLiteral("icmdViewAlternatingRowStyle"));
    EXPECT_FALSE(grid->alternateRows());
    list->subWindow()->close();
    settleAll();
    auto* again = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->docOB->isAlternatedRowsFromMenu);
    EXPECT_TRUE(again->grid()->alternateRows());
    EXPECT_EQ(again->grid()->cells()[0]->baseKey(), key);
    EXPECT_EQ(again->grid()->cells()[0]->width(), 211 * 15);
    EXPECT_EQ(again->grid()->GridCtrl()->columnWidth(0), 211);
    QDir().mkpath(QStringLiteral(QEL_WINDOWS_SCREENSHOTS));
    m_area->grab().save(QStringLiteral(QEL_WINDOWS_SCREENSHOTS "/windows_list_prefs.png"));
}

TEST_F(WindowOpen, AFailingLayoutScriptLeavesTheDefaultLayout)
{
    rawExec(m_db, QStringLiteral("UPDATE QELForms SET Layout = 'Public Function Browser_Layout() As Boolean' || "
                                 "char(10) || 'With DS' || char(10) || '.NoSuchMember = 1' || char(10) || "
                                 "'End With' || char(10) || 'End Function' WHERE ID = 3"));
    answers = {5, 5, 5};   // the error dialog goes on
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->layoutError().isEmpty());
    EXPECT_TRUE(std::dynamic_pointer_cast<layout::DSInfo>(list->docOB->LayoutOB()));
    EXPECT_TRUE(list->grid()->isVisible());   // the data's own fields
}

// The functions menu: made for the window kind before the document's
// scripts (they and the type's stored scripts add to it), shown while the
// window is the active one, and the menu's server functions reach the
// window's records through it.
TEST_F(WindowOpen, TheFunctionsMenuComesBeforeTheScriptsAndShowsWhileActive)
{
    scripting::RegistryMenu menu;
    std::vector<std::pair<int, std::shared_ptr<QELFuncMgr>>> made;
    QStringList order;
    documentHooks().newFunctionManager = [&](QELDocObject& doc, int menuType) -> std::shared_ptr<FunctionManager> {
        order << QStringLiteral("menu");
        auto manager = std::make_shared<QELFuncMgr>(documentFunctionOwner(doc), nullptr, &menu);
        manager->Create(doc.DataOB(), doc.isDocFunc, menuType);
        made.emplace_back(menuType, manager);
        return manager;
    };
    documentHooks().initScripts = [&](QELDocObject& doc, const ObjectPtr&) -> std::shared_ptr<DocumentScripts> {
        order << (doc.FuncMgr() ? QStringLiteral("scripts after the menu") : QStringLiteral("scripts"));
        return nullptr;
    };
    // Shortcut 9: the sales orders list.
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(9)));
    ASSERT_TRUE(list);
    EXPECT_EQ(order, QStringList({QStringLiteral("menu"), QStringLiteral("scripts after the menu")}));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first, doc::funcmenu::List);
    const std::shared_ptr<QELFuncMgr> ordersMenu = made[0].second;
    EXPECT_TRUE(list->docOB->isDocFunc);
    EXPECT_TRUE(ordersMenu->keys().contains(QStringLiteral("CreateSDInvoice"))) << ordersMenu->keys().join(QLatin1Char(',')).toStdString();

    m_area->setActiveSubWindow(list->subWindow());
    settleAll();
    EXPECT_TRUE(list->state().activated);
    EXPECT_TRUE(ordersMenu->visible());

    // Another window in front hides this one's menu; back again, it shows.
    auto* groups = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(groups);
    m_area->setActiveSubWindow(groups->subWindow());
    settleAll();
    EXPECT_FALSE(ordersMenu->visible());
    m_area->setActiveSubWindow(list->subWindow());
    settleAll();
    EXPECT_TRUE(ordersMenu->visible());

    // The list answers the menu's questions: the selected records, its filter.
    Variant ids;
    EXPECT_TRUE(list->Execute(QStringLiteral("funcQueryIDs"), ids));
    ASSERT_TRUE(ids.isArray());
    EXPECT_EQ(ids.array().size(), 1u);   // the current row, nothing selected
    Variant filter;
    EXPECT_TRUE(list->Execute(QStringLiteral("funcQueryFilter"), filter));
    // The windows give their menus back before the menu of the test goes.
    m_area->closeAllSubWindows();
    settleAll();
    documentHooks().newFunctionManager = nullptr;
    documentHooks().initScripts = nullptr;
}

// The script editor command reaches the active window's own scripts before
// the session's editor: the window is the command's first target, and
// passes it on when it has no form script.
TEST_F(WindowOpen, TheScriptEditorCommandGoesToTheActiveWindowFirst)
{
    struct Editor : IQELCommands {
        bool Execute(const QString&, Args&) override
        {
            ++calls;
            return true;
        }
        int32_t QueryID() override { return 424242; }
        int calls = 0;
    } sessionEditor;
    QELCommands::instance().AddTarget(QStringLiteral("cmdToolsScriptEditor"), sessionEditor, false);
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(list);
    m_area->setActiveSubWindow(list->subWindow());
    settleAll();
    m_hooks->passed.clear();
    QELCommands::instance().Execute(QStringLiteral("cmdToolsScriptEditor"));
    EXPECT_TRUE(m_hooks->passed.contains(QStringLiteral("cmdToolsScriptEditor")));
    // A window without a form script leaves it to the session's editor.
    EXPECT_EQ(sessionEditor.calls, 1);
    QELCommands::instance().RemoveTargets(sessionEditor);
}

}  // namespace

namespace {

using WindowOpenDb = gridtest::OnBothBackends<WindowOpen>;

// The document model's commands posted to the program's registry, as the
// shell passes them on.
class PostingRegistry : public CommandRegistry {
public:
    bool Post(const QString& command) override { return QELCommands::instance().Post(command); }
};

// The texts of the grid's cells that begin with the prefix, row by row.
QStringList cellsStartingWith(QELGrid& grid, const QString& prefix)
{
    QStringList found;
    const QAbstractItemModel* model = grid.model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int col = 0; col < model->columnCount(); ++col) {
            const QString text = model->data(model->index(row, col)).toString();
            if (text.startsWith(prefix))
                found << text;
        }
    return found;
}

// A server function on several records of a list changes rows the list
// holds: afterwards the list window shows their new values, on both database
// kinds (the rows are changed behind the list as the function would).
TEST_P(WindowOpenDb, AfterAFunctionOnSeveralRecordsTheListShowsTheirNewValues)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto* list = qobject_cast<ListWindow*>(openForm(shortcut(2)));
    ASSERT_TRUE(list);
    m_area->setActiveSubWindow(list->subWindow());
    settleAll();
    QELGrid* grid = list->grid();
    ASSERT_TRUE(grid);
    const QStringList ids = dbValue(QStringLiteral("SELECT ID FROM GRArticleCat ORDER BY ID")).split(QLatin1Char(','));
    ASSERT_GE(ids.size(), 3);
    rawExec(m_db, QStringLiteral("UPDATE GRArticleCat SET Name = 'Changed ' || Code WHERE ID IN (%1, %2)")
                      .arg(ids[0], ids[2]));
    EXPECT_TRUE(cellsStartingWith(*grid, QStringLiteral("Changed ")).isEmpty()) << "the list holds its rows";

    ds::ParamsPtr params = ds::IQELParamsImpl::create();
    const ds::ParamsPtr bag = params->section(QStringLiteral("ID"));
    bag->setItem(QStringLiteral("1"), Variant(ids[0].toInt()));
    bag->setItem(QStringLiteral("2"), Variant(ids[2].toInt()));
    params->setItem(QStringLiteral("ReturnID"), Variant(ids[2].toInt()));
    documentHooks().commands = std::make_shared<PostingRegistry>();
    const std::shared_ptr<void> restore(nullptr, [](void*) { documentHooks().commands = nullptr; });
    documentFunctionOwner(*list->docOB, doc::funcmenu::List)->afterFunc(Variant(), params);
    settleAll();
    EXPECT_EQ(cellsStartingWith(*grid, QStringLiteral("Changed ")).size(), 2);
}

// A report form of the statements' parameter table opened by two users:
// each gets one row of his own for the form (and one for the shortcut),
// found again at the next opening; the other's row is neither shown nor
// changed. A window opened on no row adds the row the opener then finds.
class ReportFormOpen : public WindowOpen {
protected:
    void SetUp() override
    {
        WindowOpen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FakeSheet::install();
        const auto c = m_admin->QELConnect();
        formId = c->insertRow(QStringLiteral("QELForms"),
                              {QStringLiteral("Name"), QStringLiteral("QelID"), QStringLiteral("Type")},
                              {Variant(QStringLiteral("Statement parameters")), Variant(kTable),
                               Variant(doc::formkind::Report)});
        shortcutId = c->insertRow(QStringLiteral("QELShortcut"),
                                  {QStringLiteral("Name"), QStringLiteral("IDQELForms"), QStringLiteral("Type")},
                                  {Variant(QStringLiteral("Statement")), Variant(formId), Variant(doc::formkind::Report)});
        clerkId = dbValue(QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Clerk'")).toInt();
        ASSERT_GT(clerkId, 0);
        c->insertRow(QStringLiteral("QELUrights"),
                     {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
                      QStringLiteral("Granted")},
                     {Variant(clerkId), Variant(QStringLiteral("REPORT")), Variant(kTable), Variant(0xFF)});
        m_clerk = logon(m_db, QStringLiteral("Clerk"), QStringLiteral("demo"));
        ASSERT_TRUE(m_clerk);
        Sessions::publish(m_clerk);
    }

    // Opens the report form on the session's server, as its user; the
    // parameter row the window stands on, or -1.
    int32_t openAs(const DataGlobalsPtr& session, int32_t shortcut)
    {
        FormOpener::Host host = FormOpener::Host::of(session);
        host.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
        host.msgBox = [this](const QString& prompt, int32_t) {
            m_hooks->prompts << prompt;
            return int32_t(1);
        };
        FormOpener opener(*m_area, DataWindowFactory::program(), host);
        FormWindow* opened = opener.showObject(request(session, shortcut), true);
        settleAll();
        auto* window = opened ? qobject_cast<SheetWindow*>(opened->widget()) : nullptr;
        if (!window)
            return -1;
        const SDObjectPtr data = window->docOB->DataOB();
        EXPECT_EQ(data->Data()->RecordCount(), 1) << "the user's row only";
        EXPECT_EQ(data->Field(QStringLiteral("IDQELUser")).toLongOr(0), session->UserID());
        EXPECT_EQ(window->state().reportUserId, session->UserID());
        const int32_t row = data->Field(QStringLiteral("ID")).toLongOr(-1);
        window->subWindow()->close();
        settleAll();
        return row;
    }
    FormRequest request(const DataGlobalsPtr& session, int32_t shortcut) const
    {
        FormRequest r;
        r.serverId = session->serverID();
        r.how = doc::formkind::Report;
        r.name = QStringLiteral("Statement parameters");
        r.formId = formId;
        r.shortcutId = shortcut;
        r.objectType = kTable;
        return r;
    }
    // The table's rows as "user:form:shortcut" by ID, empty links as 0.
    QString rows()
    {
        return dbValue(QStringLiteral("SELECT COALESCE(IDQELUser, 0) || ':' || COALESCE(IDQELForms, 0) || ':' || "
                                      "COALESCE(IDQELShortcut, 0) FROM BPStatement ORDER BY ID"));
    }
    QString row(int32_t user, int32_t shortcut) const
    {
        return QStringLiteral("%1:%2:%3").arg(user).arg(formId).arg(shortcut);
    }

    static inline const QString kTable = QStringLiteral("BPStatement");
    int32_t formId = 0, shortcutId = 0, clerkId = 0;
    DataGlobalsPtr m_clerk;
};
using ReportFormOpenDb = gridtest::OnBothBackends<ReportFormOpen>;

TEST_P(ReportFormOpenDb, EachUserGetsOneParameterRowPerFormAndShortcut)
{
    const int32_t adminId = m_admin->UserID();
    ASSERT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM BPStatement")).toInt(), 0);
    const int32_t adminRow = openAs(m_admin, 0);
    ASSERT_GT(adminRow, 0);
    EXPECT_EQ(rows(), row(adminId, 0));
    EXPECT_EQ(openAs(m_admin, 0), adminRow) << "the second opening finds the row";
    EXPECT_EQ(rows(), row(adminId, 0));

    const int32_t clerkRow = openAs(m_clerk, 0);
    ASSERT_GT(clerkRow, 0);
    EXPECT_NE(clerkRow, adminRow);
    EXPECT_EQ(openAs(m_clerk, 0), clerkRow);
    EXPECT_EQ(rows(), row(adminId, 0) + QLatin1Char(',') + row(clerkId, 0));

    // The shortcut keeps a row of its own, also found again.
    const int32_t shortcutRow = openAs(m_clerk, shortcutId);
    ASSERT_GT(shortcutRow, 0);
    EXPECT_NE(shortcutRow, clerkRow);
    EXPECT_EQ(openAs(m_clerk, shortcutId), shortcutRow);
    EXPECT_EQ(openAs(m_admin, 0), adminRow);
    EXPECT_EQ(rows(), QStringList({row(adminId, 0), row(clerkId, 0), row(clerkId, shortcutId)}).join(QLatin1Char(',')));
    EXPECT_TRUE(m_hooks->prompts.isEmpty()) << m_hooks->prompts.join(QLatin1Char('\n')).toStdString();
}

TEST_P(ReportFormOpenDb, AWindowOpenedOnNoRowAddsTheRowTheOpenerFindsAgain)
{
    // The window's data holds no row (a link form's empty data): it adds the
    // user's row of the form and shortcut.
    auto* window = qobject_cast<SheetWindow*>(DataWindowFactory::newWindow(WindowClass::Document));
    ASSERT_TRUE(window);
    m_area->addSubWindow(window)->setAttribute(Qt::WA_DeleteOnClose);
    const SDObjectPtr empty = QELDataMap::instance().Create(kTable, m_clerk->serverID());
    ASSERT_TRUE(empty);
    empty->Load(QString(), QStringLiteral("ID = 0"), true);
    ASSERT_TRUE(DataWindowFactory::program().load(*window, request(m_clerk, shortcutId), QString(), QString(), empty));
    settleAll();
    const int32_t added = window->docOB->DataOB()->Field(QStringLiteral("ID")).toLongOr(-1);
    ASSERT_GT(added, 0);
    EXPECT_EQ(rows(), row(clerkId, shortcutId));
    window->subWindow()->close();
    settleAll();
    EXPECT_EQ(openAs(m_clerk, shortcutId), added);
    EXPECT_EQ(rows(), row(clerkId, shortcutId));
}

QEL_DATA_BACKENDS(WindowOpenDb);
QEL_DATA_BACKENDS(ReportFormOpenDb);

}  // namespace
