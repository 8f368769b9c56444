// Every form of the template opened in its window on a copy of the demo
// database, with the real document sheet and the form scripts running: no
// error box, no layout error, the data shown, no header cut off; the lists
// open wide enough for their columns and every column caption fits its
// column in every language.
#include "client/data/dataglobals.h"
#include "client/document/forminfo.h"
#include "client/grid/grid_fixture.h"
#include "client/scripting/docscripts.h"
#include "client/scripting/scriptman.h"
#include "client/sheet/docsheetapi.h"
#include "client/sheet/qeldocsheet.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/multisheetwindow.h"
#include "client/windows/sheetwindow.h"
#include "components/layout/layout.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using namespace qel;

// The caption languages of the template's cells: the base text, English,
// Estonian, Latvian and Finnish.
constexpr int kCaptionLanguages[] = {0, 3, 4, 6, 8};

struct FormRow {
    int32_t id = 0;
    int32_t kind = 0;
    QString type;
    QString index;
};

class FormWalk : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        // The sessions get the program's script manager, the documents
        // their form scripts and the real sheet.
        scripting::ScriptMan::install();
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        scripting::installDocumentScripts();
        installDocSheet();
        window::hooks() = window::WindowHooks();
        window::hooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            prompts << prompt;
            return int32_t(answer);
        };
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1400, 900);
        m_area->show();
        FormOpener::Host host;
        host.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
        host.msgBox = [this](const QString& prompt, int32_t) {
            prompts << prompt;
            return int32_t(1);
        };
        m_opener = std::make_unique<FormOpener>(*m_area, DataWindowFactory::program(), host);
        // Any box a window opens on its own (an error dialog) is noted and closed.
        m_boxWatch.setInterval(50);
        QObject::connect(&m_boxWatch, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QStringList texts;
                for (const QLabel* label : box->findChildren<QLabel*>())
                    texts << label->text();
                prompts << QStringLiteral("[box] ") + texts.join(QLatin1Char(' '));
                box->close();
            }
        });
        m_boxWatch.start();
    }
    void TearDown() override
    {
        m_boxWatch.stop();
        if (m_area)
            m_area->closeAllSubWindows();
        wintestSettle();
        m_opener.reset();
        m_area.reset();
        window::hooks() = window::WindowHooks();
        setDocSheetFactory(nullptr);
        GridTest::TearDown();
    }

    static void wintestSettle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::vector<FormRow> forms()
    {
        std::vector<FormRow> out;
        const QString all = dbValue(QStringLiteral(
            "SELECT group_concat(ID || ':' || Type || ':' || QelID || ':' || QELIndex, ';') FROM "
            "(SELECT * FROM QELForms ORDER BY ID)"));
        for (const QString& row : all.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList f = row.split(QLatin1Char(':'));
            out.push_back({f.value(0).toInt(), f.value(1).toInt(), f.value(2), f.value(3)});
        }
        return out;
    }

    FormRequest shortcut(int32_t id)
    {
        auto info = std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(id));
        return info ? formRequestOf(*FormObject::ofShortcut(info, 1)) : formRequestOf(FormObject());
    }

    DataWindow* open(const FormRequest& request)
    {
        FormWindow* opened = m_opener->showObject(request, false);
        wintestSettle();
        return opened ? qobject_cast<DataWindow*>(opened->widget()) : nullptr;
    }

    void closeAll()
    {
        m_area->closeAllSubWindows();
        wintestSettle();
    }

    // A list shows all its columns, and its frame lies inside the area.
    void expectListFits(ListWindow& list, const std::string& what)
    {
        QMdiSubWindow* frame = list.subWindow();
        ASSERT_TRUE(frame) << what;
        EXPECT_TRUE(m_area->viewport()->rect().contains(frame->geometry())) << what;
        const QTableView* view = list.grid()->GridCtrl();
        EXPECT_LE(view->horizontalHeader()->length(), view->viewport()->width()) << what;
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << what;
    }

    std::unique_ptr<QMdiArea> m_area;
    std::unique_ptr<FormOpener> m_opener;
    QTimer m_boxWatch;
};

TEST_F(FormWalk, EveryFormOpensWithoutAnErrorAndShowsItsData)
{
    const std::vector<FormRow> all = forms();
    ASSERT_GE(all.size(), 50u);
    int lists = 0, documents = 0;
    // The document forms that lay out the sheets of a card (a multi-sheet
    // form): they have no list of their own.
    QSet<QString> cardSheets;
    for (const FormRow& f : all) {
        const std::string what = f.index.toStdString();
        prompts.clear();
        FormRequest request;
        request.how = f.kind;
        request.formId = f.id;
        request.objectType = f.type;
        request.name = f.index;
        DataWindow* window = open(request);
        ASSERT_TRUE(window) << what;
        EXPECT_TRUE(window->layoutError().isEmpty()) << what << ": " << window->layoutError().toStdString();
        EXPECT_NE(window->docOB->LayoutOB(), nullptr) << what;
        ASSERT_TRUE(window->docOB->DataOB()) << what;
        const int count = window->docOB->DataOB()->Data()->RecordCount();
        // The change log holds what users changed: a new demo database has none.
        if (f.type != QLatin1String("QELLog")) {
            EXPECT_GT(count, 0) << what << ": the demo database has rows of every form's type";
        }
        if (auto* list = qobject_cast<ListWindow*>(window)) {
            // The forms list has no document form of its own (forms move by
            // form-definition files); every other list pairs with one.
            if (f.index != QLatin1String("QELFormsList"))
                ++lists;
            EXPECT_EQ(f.kind, doc::formkind::List) << what;
            EXPECT_GT(list->grid()->cellCount(), 1) << what;
            EXPECT_GE(list->grid()->model()->rowCount(), count) << what;
        } else if (auto* sheet = qobject_cast<SheetWindow*>(window)) {
            ++documents;
            EXPECT_EQ(f.kind, doc::formkind::Document) << what;
            EXPECT_TRUE(sheet->sheet()) << what;
            EXPECT_NE(std::dynamic_pointer_cast<layout::LayoutObject>(window->docOB->LayoutOB())->number(
                          layout::DSInfo::LOID),
                      window::kDefaultLayoutId)
                << what << ": the form's own layout ran";
            // The header's rows are all in sight above the rows.
            auto* docSheet = qobject_cast<QELDocSheet*>(sheet->sheet());
            ASSERT_TRUE(docSheet && docSheet->docHead()) << what;
            EXPECT_GE(docSheet->docHead()->height(), docSheet->docHead()->sizeHint().height())
                << what << ": a header cut off at " << docSheet->BHeight() << " %";
        } else if (auto* card = qobject_cast<MultiSheetWindow*>(window)) {
            // The first sheet shows the record through its own form.
            EXPECT_EQ(f.kind, doc::formkind::MultiSheet) << what;
            EXPECT_GE(card->tabCount(), 2) << what;
            ASSERT_EQ(card->curSheet, 1) << what;
            const DocObjectPtr first = card->sheetAt(1) ? card->sheetAt(1)->DocOB() : nullptr;
            ASSERT_TRUE(first) << what;
            const auto layout = std::dynamic_pointer_cast<layout::DSInfo>(first->LayoutOB());
            ASSERT_TRUE(layout) << what;
            EXPECT_NE(layout->loid(), window::kDefaultLayoutId) << what << ": the sheet's own form laid it out";
            for (int i = 1; i <= card->tabCount(); ++i)
                if (const auto info = card->sheetInfo(i))
                    cardSheets.insert(info->formIndex());
        } else {
            ADD_FAILURE() << what << ": an unexpected window class";
        }
        EXPECT_TRUE(prompts.isEmpty()) << what << ": " << prompts.join(QStringLiteral(" | ")).toStdString();
        closeAll();
    }
    // Every document form but a card's sheets has its list; the sales
    // invoices have a second one, the partner debt list.
    EXPECT_FALSE(cardSheets.isEmpty());
    EXPECT_EQ(lists, documents - int(cardSheets.size()) + 1);
}

// The record panel of the status bar, as the main window's would show it.
struct RecordPanel : StatusBarView {
    void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
    QString panelText(const QString& key) const override { return panels.value(key); }
    QHash<QString, QString> panels;
};

TEST_F(FormWalk, ListsOpenWideEnoughForTheirColumnsAndCaptionsFit)
{
    RecordPanel bar;
    QELStatus::instance().setViewProvider([&bar]() -> StatusBarView* { return &bar; });
    const QStyle* style = QApplication::style();
    const QStringList shortcuts = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE Type = 1 ORDER BY ID"))
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
    ASSERT_GE(shortcuts.size(), 20);
    for (const QString& id : shortcuts) {
        auto* list = qobject_cast<ListWindow*>(open(shortcut(id.toInt())));
        ASSERT_TRUE(list) << id.toStdString();
        const std::string what = list->caption().toStdString();
        expectListFits(*list, what);
        // The record panel names the object type as its list, in the user's language.
        m_area->setActiveSubWindow(list->subWindow());
        wintestSettle();
        const QString type = list->docOB->DataOB()->Data()->TypeName();
        const QString name = m_admin->Translate(type, lang::Identifiers, UIStrings::UILanguage());
        EXPECT_FALSE(name.isEmpty()) << what << " " << type.toStdString();
        EXPECT_TRUE(bar.panelText(QStringLiteral("rec"))
                        .startsWith(text::ConvertCase(Variant(name), 3).toText() + QStringLiteral(" (")))
            << what << ": " << bar.panelText(QStringLiteral("rec")).toStdString();
        const QHeaderView* header = list->grid()->GridCtrl()->horizontalHeader();
        const QFontMetrics metrics(header->font());
        const int margins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const auto& cells = list->grid()->cells();
        for (int i = 0; i < int(cells.size()); ++i)
            for (int language : kCaptionLanguages) {
                const QString caption = cells[std::size_t(i)]->langText(layout::CellInfo::Caption, language);
                EXPECT_LE(metrics.horizontalAdvance(caption) + margins, header->sectionSize(i))
                    << what << " column " << i << " \"" << caption.toStdString() << "\"";
            }
        prompts.clear();
        closeAll();
    }
    QELStatus::instance().setViewProvider(nullptr);
}

// Several lists open at once, each in full view and inside the area; a
// picture of them for the look.
TEST_F(FormWalk, SeveralListsOpenSideBySide)
{
    for (const char* index : {"QELSCGRArticle", "QELSCGRCompany", "QELSCSDInvoice", "QELSCSDInvoiceCredit"}) {
        const int id = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex = '%1'").arg(
                                   QLatin1String(index)))
                           .toInt();
        auto* list = qobject_cast<ListWindow*>(open(shortcut(id)));
        ASSERT_TRUE(list) << index;
        expectListFits(*list, index);
    }
    // Windows without a stored place open where the area puts them, not all
    // at one spot.
    std::set<std::pair<int, int>> corners;
    for (const QMdiSubWindow* sub : m_area->subWindowList())
        corners.insert({sub->x(), sub->y()});
    EXPECT_GT(corners.size(), 1);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();
    QDir().mkpath(QStringLiteral(QEL_WINDOWS_SCREENSHOTS));
    m_area->grab().save(QStringLiteral(QEL_WINDOWS_SCREENSHOTS "/form_walk_lists.png"));
}

// The sales invoices' list and an invoice in their windows, in every look.
class WindowLook : public qeltest::look::LookOf<FormWalk> {
protected:
    int demoLanguage() const override { return GetParam().language; }
};

TEST_P(WindowLook, TheInvoiceListAndAnInvoice)
{
    const int list = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex = 'QELSCSDInvoice'")).toInt();
    DataWindow* listWindow = open(shortcut(list));
    ASSERT_TRUE(listWindow);
    look(listWindow->subWindow(), QStringLiteral("window-sdinvoice-list"));
    closeAll();

    const std::vector<FormRow> all = forms();
    const auto form = std::find_if(all.begin(), all.end(),
                                   [](const FormRow& f) { return f.index == QLatin1String("QELSDInvoiceDoc"); });
    ASSERT_NE(form, all.end());
    FormRequest request;
    request.how = form->kind;
    request.formId = form->id;
    request.objectType = form->type;
    request.name = form->index;
    DataWindow* document = open(request);
    ASSERT_TRUE(document);
    look(document->subWindow(), QStringLiteral("window-sdinvoice"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();
}

// The information views: the change log, payments, related documents, last
// purchases, ordered articles and article information.
TEST_P(WindowLook, TheInformationViews)
{
    const std::vector<FormRow> all = forms();
    for (const char* index : {"QELLog", "QELDokMaksed", "QELSeotudDok", "QELViimasedOstud", "QELTellitudKaup",
                              "QELKaubaInfo"}) {
        SCOPED_TRACE(index);
        const auto form = std::find_if(all.begin(), all.end(),
                                       [&](const FormRow& f) { return f.index == QLatin1String(index); });
        ASSERT_NE(form, all.end());
        FormRequest request;
        request.how = form->kind;
        request.formId = form->id;
        request.objectType = form->type;
        request.name = form->index;
        DataWindow* window = open(request);
        ASSERT_TRUE(window);
        look(window->subWindow(), QStringLiteral("view-") + QString::fromLatin1(index).toLower());
        closeAll();
    }
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();
}

// The company card on each of its tabs.
TEST_P(WindowLook, TheCompanyCard)
{
    const int card = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex = 'QELSCGRCompanyCard'")).toInt();
    auto* window = qobject_cast<MultiSheetWindow*>(open(shortcut(card)));
    ASSERT_TRUE(window);
    auto* tabs = window->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    look(window->subWindow(), QStringLiteral("window-company-card-general"));
    tabs->setCurrentIndex(1);
    wintestSettle();
    ASSERT_EQ(window->curSheet, 2);
    look(window->subWindow(), QStringLiteral("window-company-card-terms"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();
}

// The list of the forms, opened by its shortcut in the settings folder,
// names each form in the user's language (a form's stored name is the
// Estonian one); the index column shows the stored index as it is.
TEST_P(WindowLook, TheFormsListNamesTheFormsInTheUsersLanguage)
{
    const int forms = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex = 'QELSCQELForms'")).toInt();
    auto* window = qobject_cast<ListWindow*>(open(shortcut(forms)));
    ASSERT_TRUE(window);
    const QAbstractItemModel* rows = window->grid()->GridCtrl()->model();
    ASSERT_TRUE(rows);
    // The row of a form by its index (the first column).
    const auto nameOf = [&](const QString& index) -> QString {
        const QModelIndexList found = rows->match(rows->index(0, 0), Qt::DisplayRole, index, 1, Qt::MatchFixedString);
        return found.isEmpty() ? QStringLiteral("(no row %1)").arg(index)
                               : rows->index(found.front().row(), 1).data(Qt::DisplayRole).toString();
    };
    const struct {
        const char* index;
        const char* en;
        const char* et;
        const char* lv;
        const char* fi;
    } cases[] = {
        {"QELGRArticleList", "Articles", "Artiklid", "Artikuli", "Nimikkeet"},
        {"QELGRUnitDoc", "Unit", "Ühik", "Mērvienība", "Yksikkö"},
        {"QELFormsList", "Forms", "Vormid", "Formas", "Lomakkeet"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(QString::fromLatin1(c.index)), said(c.en, c.et, c.lv, c.fi)) << c.index;
    look(window->subWindow(), QStringLiteral("window-forms-list"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();
}

QEL_LOOK_TEST_SUITE(WindowLook);

}  // namespace
