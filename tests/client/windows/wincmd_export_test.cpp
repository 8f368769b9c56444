// "cmdFileExport" and "cmdFileImport" of a list window over the forms table,
// opened as the main window opens it on a copy of the demo database: the rows
// the user selected (in the list's order), else the current one, reach the
// document's export; the import runs; a type with plug-ins and a list of
// another type are left alone.
#include "client/grid/grid_fixture.h"
#include "windows_fixture.h"

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/windows/datawindow.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/commands.h"
#include "shared/errordialog.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QMdiArea>

using namespace qel;

namespace {

class ListWindowExport : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window::hooks().activeForm = [this]() -> QWidget* { return m_active; };
        documentHooks().formFiles = [this](QELDocObject& doc, DocumentHooks::FormFiles run) {
            ++m_runs;
            m_run = run;
            const ds::CachePtr c = doc.DataOB()->Data();
            m_exported.clear();
            if (doc.prnSelBookmarks) {
                for (const Variant& mark : *doc.prnSelBookmarks) {
                    c->setBookmark(mark);
                    m_exported.push_back(c->Field(QStringLiteral("ID")).toLongOr(0));
                }
            } else if (!doc.prnBookmark.isNull()) {
                c->setBookmark(doc.prnBookmark);
                m_exported.push_back(-c->Field(QStringLiteral("ID")).toLongOr(0));   // negative: the current row
            }
        };
    }
    void TearDown() override
    {
        documentHooks().formFiles = nullptr;
        documentHooks().plugInCheck = nullptr;
        m_area.reset();
        window::hooks() = window::WindowHooks();
        GridTest::TearDown();
    }

    DataWindow* open(int32_t formId, const QString& type)
    {
        if (!m_area) {
            m_area = std::make_unique<QMdiArea>();
            m_area->resize(1000, 700);
            m_area->show();
        }
        DataWindow* w = wintest::openListForm(*m_area, formId, type);
        m_active = w;
        return w;
    }
    // A list form of the forms table: the code and name of each form.
    int32_t formsList()
    {
        const QString layout = dbValue(QStringLiteral("SELECT Layout FROM QELForms WHERE QELIndex = 'QELGRCompanyList'"));
        return m_admin->QELConnect()->insertRow(
            QStringLiteral("QELForms"),
            {QStringLiteral("Name"), QStringLiteral("QELIndex"), QStringLiteral("DXCode"), QStringLiteral("QelID"),
             QStringLiteral("Type"), QStringLiteral("Layout")},
            {Variant("Forms"), Variant("XFORMSLIST"), Variant("XFORMSLIST"), Variant("QELForms"), Variant(1),
             Variant(layout)});
    }
    static bool command(DataWindow& w, const QString& name)
    {
        Args params{Variant::missing(), Variant::missing(), Variant::missing()};
        return static_cast<IQELCommands&>(w).Execute(name, params);
    }
    static int rowOf(DataWindow& w, int32_t id) { return wintest::rowOfRecord(w, id); }
    static void select(DataWindow& w, const std::vector<int32_t>& ids) { wintest::selectRecords(w, ids); }

    std::unique_ptr<QMdiArea> m_area;
    QWidget* m_active = nullptr;
    int m_runs = 0;
    DocumentHooks::FormFiles m_run = DocumentHooks::FormFiles::Export;
    std::vector<int32_t> m_exported;
};

TEST_F(ListWindowExport, TheSelectedRowsElseTheCurrentOne)
{
    const int32_t list = formsList();
    const int32_t a = dbValue(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'QELGRCompanyList'")).toInt();
    DataWindow* w = open(list, QStringLiteral("QELForms"));
    ASSERT_TRUE(w && w->grid());
    ASSERT_GE(rowOf(*w, a), 0);

    // Selected last to first: exported in the list's order.
    ASSERT_LT(rowOf(*w, a), rowOf(*w, list));
    select(*w, {list, a});
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFileExport")));
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(m_run, DocumentHooks::FormFiles::Export);
    EXPECT_EQ(m_exported, (std::vector<int32_t>{a, list}));

    // One row clicked: that row.
    gridtest::clickCell(*w->grid(), rowOf(*w, a), 0);
    settle();
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFileExport")));
    EXPECT_EQ(m_runs, 2);
    EXPECT_EQ(m_exported, std::vector<int32_t>{-a});

    // Export plug-ins of the type take the command (their host is not
    // built): nothing is exported here.
    QString asked;
    documentHooks().plugInCheck = [&](const QString& types, int kind) {
        asked = types + QLatin1Char('/') + QString::number(kind);
        return true;
    };
    EXPECT_FALSE(command(*w, QStringLiteral("cmdFileExport")));
    EXPECT_EQ(asked, QStringLiteral("QELForms/3"));
    EXPECT_EQ(m_runs, 2);
    EXPECT_FALSE(command(*w, QStringLiteral("cmdFileImport")));
    EXPECT_EQ(asked, QStringLiteral("QELForms/4"));
    EXPECT_EQ(m_runs, 2);

    // Without plug-ins the import of form definitions runs.
    documentHooks().plugInCheck = nullptr;
    EXPECT_TRUE(command(*w, QStringLiteral("cmdFileImport")));
    EXPECT_EQ(m_runs, 3);
    EXPECT_EQ(m_run, DocumentHooks::FormFiles::Import);
}

TEST_F(ListWindowExport, ListsOfOtherTypesExportNothing)
{
    const int32_t form = dbValue(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'QELGRCompanyList'")).toInt();
    DataWindow* w = open(form, QStringLiteral("GRCompany"));
    ASSERT_TRUE(w && w->grid());
    EXPECT_FALSE(command(*w, QStringLiteral("cmdFileExport")));
    EXPECT_FALSE(command(*w, QStringLiteral("cmdFileImport")));
    EXPECT_EQ(m_runs, 0);
}

// The program's plug-in manager over one plug-in of units (the host's fake
// plug-in run in a mode), the file dialog answering a file, message boxes
// and the error dialog answered and recorded.
class UnitsPlugIn {
public:
    UnitsPlugIn(int kind, const QString& mode, const QByteArray& fileText)
    {
        EXPECT_TRUE(QFile::link(QStringLiteral(QEL_FAKE_PLUGIN), m_dir.filePath(QStringLiteral("fake-plugin"))));
        QFile d(m_dir.filePath(QStringLiteral("units.qelplugin")));
        EXPECT_TRUE(d.open(QIODevice::WriteOnly));
        d.write(QStringLiteral("[Plugin]\nName=Units\nKind=%1\nTypes=GRUnit\nProgram=fake-plugin\nArguments=%2\n"
                               "Protocol=1.0\nDescription=Units\nFileFilter=Units|*.units\nFileMask=Units|*.units\n"
                               "Timeout=3\n")
                    .arg(kind)
                    .arg(mode)
                    .toUtf8());
        d.close();
        file = m_dir.filePath(QStringLiteral("units.units"));
        if (!fileText.isNull()) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fileText);
        }
        man.setSettings(&m_settings);
        EXPECT_TRUE(man.Create({m_dir.path()}));
        clsPlugMan::setProgram(&man);
        documentHooks().plugInCheck = [this](const QString& types, int k) { return man.Check(types, k); };
        filedialog::chooser() = [this](const filedialog::Request&) {
            filedialog::Answer a;
            a.paths << file;
            return a;
        };
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            asked << prompt;
            return answer::Yes;
        });
        ErrorDialog::setAnswerProvider([this](const QString& prompt, int32_t, int32_t) {
            asked << prompt;
            return answer::Ignore;
        });
    }
    ~UnitsPlugIn()
    {
        setMsgBoxAnswerer(nullptr);
        ErrorDialog::setAnswerProvider(nullptr);
        clsPlugMan::setProgram(nullptr);
        documentHooks().plugInCheck = nullptr;
        filedialog::chooser() = &filedialog::showChooser;
    }

    QString file;
    QStringList asked;
    clsPlugMan man;

private:
    QTemporaryDir m_dir;
    QELSettings m_settings;
};

TEST_F(ListWindowExport, OpenListsOfTheImportedTableShowTheImport)
{
    // An import plug-in of units (the host's fake: "code;name" lines).
    UnitsPlugIn host(4, QStringLiteral("units"), "zz1;Zed one\npcs;piece of it\n");
    clsPlugMan& man = host.man;
    QStringList& asked = host.asked;

    const int32_t form = dbValue(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'QELGRUnitList'")).toInt();
    ASSERT_GT(form, 0);
    DataWindow* importing = open(form, QStringLiteral("GRUnit"));
    DataWindow* other = open(form, QStringLiteral("GRUnit"));
    ASSERT_TRUE(importing && other && importing->grid() && other->grid());
    // The user works in the first list.
    m_area->setActiveSubWindow(importing->subWindow());
    m_active = importing;
    settle();
    const int32_t pcs = dbValue(QStringLiteral("SELECT ID FROM GRUnit WHERE Code = 'pcs'")).toInt();
    ASSERT_GE(rowOf(*importing, pcs), 0);

    // The counts question is answered Yes.
    EXPECT_TRUE(command(*importing, QStringLiteral("cmdFileImport"))) << asked.join(QStringLiteral(" / ")).toStdString();
    ASSERT_EQ(asked.size(), 1);
    settle();
    const int32_t added = dbValue(QStringLiteral("SELECT ID FROM GRUnit WHERE Code = 'zz1'")).toInt();
    ASSERT_GT(added, 0);
    EXPECT_EQ(man.ImportedTables(), QStringList{QStringLiteral("GRUnit")});
    for (DataWindow* w : {importing, other}) {
        SCOPED_TRACE(w == importing ? "the importing list" : "another list");
        EXPECT_GE(rowOf(*w, added), 0);
        const ds::CachePtr c = w->docOB->DataOB()->Data();
        QString name;
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            if (c->Field(QStringLiteral("ID")).toLongOr(0) == pcs)
                name = c->Field(QStringLiteral("Name")).toText();
        EXPECT_EQ(name, QStringLiteral("piece of it"));
    }
}

TEST_F(ListWindowExport, ABrokenExportPlugInIsToldOnTheScreen)
{
    // File > Export in the list: the plug-in writes garbage where it should
    // say whether it takes the rows; the user reads why.
    UnitsPlugIn host(3, QStringLiteral("garbage"), QByteArray());
    const int32_t form = dbValue(QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'QELGRUnitList'")).toInt();
    DataWindow* w = open(form, QStringLiteral("GRUnit"));
    ASSERT_TRUE(w && w->grid());
    EXPECT_FALSE(command(*w, QStringLiteral("cmdFileExport")));
    // "Apply to all?" (nothing selected), then the plug-in's failure.
    ASSERT_EQ(host.asked.size(), 2) << host.asked.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(host.asked[1], UIStrings::GetUIString(2401, {QStringLiteral("Units"),
                                                           QStringLiteral("Segmentation fault (core dumped)")}));
    EXPECT_FALSE(QFile::exists(host.file));
}

}  // namespace
