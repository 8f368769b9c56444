// Imports and exports through a plug-in on copies of the demo database, on
// SQLite and on the test server: rows in through the table-data import in
// one transaction with the user's rights, rows out with the refresh request.
#include "plugin_fixture.h"
#include "template_fixture.h"

#include "components/dataserver/cache/record_cache.h"
#include "shared/errordialog.h"
#include "shared/extart.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/progress.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

using namespace qel;
using plugtest::PlugInFolder;

namespace plugindatatest {

// Runs a manager over two small plug-ins for units, one for import and one for export. The file
// dialog, error dialog and message box are replaced by answers from the fixture's fields, so a
// test sets m_file and m_answer, calls Import or Export, and then looks at the database, the file
// and the recorded prompts.
class PlugInData : public tmpltest::TemplateTest {
protected:
    void SetUp() override
    {
        TemplateTest::SetUp();
        // The last argument is the mode, which tells the test plug-in how to behave; other tests
        // pass modes that refuse, fail or hang. The name "Units" is what prompts show, and
        // "UnitsOut" becomes part of a settings key.
        m_folder.add(QStringLiteral("units"), QStringLiteral("Units"), plugkind::Import, QStringLiteral("GRUnit"),
                     QStringLiteral("units"));
        m_folder.add(QStringLiteral("unitsout"), QStringLiteral("UnitsOut"), plugkind::Export,
                     QStringLiteral("GRUnit"), QStringLiteral("units"),
                     {{QStringLiteral("FileMask"), QStringLiteral("Units|*.units")}});
        // The manager keeps the last file and the chosen plug-in in these settings, which the
        // round trip test reads back.
        m_man.setSettings(&m_settings);
        ASSERT_TRUE(m_man.Create({m_folder.path()}));
        // One chooser serves both import and export. It reads m_file when it is called, so a test
        // can change the path between two calls.
        filedialog::chooser() = [this](const filedialog::Request&) {
            filedialog::Answer a;
            a.paths << m_file;
            return a;
        };
        // An error inside the progress window is answered without a box.
        ErrorDialog::setAnswerProvider([](const QString&, int32_t, int32_t) { return answer::Ignore; });
        UIStrings::InitUIStrings();
        // Several tests compare whole English texts, so the language must not depend on what an
        // earlier test left behind.
        UIStrings::setUILanguage(lang::English);
        // The counts shown before an import is saved: answered Yes unless a
        // test says otherwise.
        setMsgBoxAnswerer([this](const QString& prompt, int32_t buttons, const QString&) {
            // The prompt and its buttons are recorded together, so equal positions in the two
            // lists belong to the same box until a test clears one of them.
            m_prompts << prompt;
            m_styles << buttons;
            return m_answer;
        });
    }
    void TearDown() override
    {
        // These hooks are global and some of them point into this fixture or into a test's local
        // variables, so they are taken back before either can be called again. The chooser returns
        // to the program's own dialog, not to null.
        setMsgBoxAnswerer(nullptr);
        filedialog::chooser() = &filedialog::showChooser;
        ErrorDialog::setAnswerProvider(nullptr);
        TemplateTest::TearDown();
    }

    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
    // when f goes out of scope, so the text is on disk once the helper returns.
    void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A missing file reads as an empty array, so a comparison with expected text fails instead of
    // stopping the test.
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The user presses the progress window's Cancel once the job works.
    static void pressCancelOnceStarted(frmProcess& w)
    {
        // The timer is a child of the window and goes with it, so it cannot fire for a window that
        // has been closed.
        auto* timer = new QTimer(&w);
        QObject::connect(timer, &QTimer::timeout, &w, [&w, timer] {
            if (!w.started())
                return;
            // Stopped before the click, because the click raises the cancel question and must not
            // be repeated while that is being answered.
            timer->stop();
            w.cancelButton()->click();
        });
        timer->start(50);
    }

    PlugInFolder m_folder;
    // Declared before m_man and so destroyed after it, since the manager is given its address.
    QELSettings m_settings;
    clsPlugMan m_man;
    // The path the replaced file dialog answers with; it must be set before an import or export.
    QString m_file;
    QStringList m_prompts;
    QList<int32_t> m_styles;
    // Read at the moment a box is shown, so a test can change it between two calls.
    int32_t m_answer = answer::Yes;
};

}  // namespace plugindatatest

using namespace plugindatatest;

// Takes two units in from a file and writes the same two out again, first as all rows of a cache
// and then as one selected row.
TEST_P(PlugInData, UnitsRoundTripThroughImportAndExport)
{
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source);
    m_file = m_dir.filePath(QStringLiteral("in.units"));
    // A new unit and one the template has (its name changes).
    write(m_file, "zz1;Zed one\npcs;piece of it\n");
    // The file holds one unit per line as code;name. The code decides between new and changed: zz1
    // is added, while pcs exists and only gets the new name.
    ASSERT_TRUE(m_man.Import(server->Connection(), QStringLiteral("GRUnit")));
    EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'zz1'")), QStringLiteral("Zed one"));
    EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'pcs'")),
              QStringLiteral("piece of it"));
    // Two rows for two codes: the import changed the existing pcs and did not add a second one.
    EXPECT_EQ(value(source, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code IN ('zz1', 'pcs')")),
              QStringLiteral("2"));

    // The same rows go out again, the user's selection as a list of bookmarks.
    ds::CachePtr cache = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QStringLiteral("Code"),
                                                     QStringLiteral("Code IN ('zz1', 'pcs')"), QString(), 4);
    ASSERT_TRUE(cache);
    m_file = m_dir.filePath(QStringLiteral("out.units"));
    // An empty selection means all rows of the cache. The cache is sorted by Code, which is why
    // pcs comes before zz1 in the file although it was imported second.
    EXPECT_TRUE(m_man.Export(cache, Variant()));
    EXPECT_EQ(read(m_file), QByteArray("pcs;piece of it\nzz1;Zed one\n"));
    EXPECT_EQ(m_man.Flag(), QStringLiteral("RefreshCurrent"));
    // The key is made of the type and the plug-in's name, so another export for the same type
    // would remember a file of its own.
    EXPECT_EQ(m_settings.Value(QStringLiteral("ExportData_GRUnit_UnitsOut_File")), m_file);
    EXPECT_EQ(m_settings.Value(QStringLiteral("ExportData_GRUnit_Index")), QStringLiteral("1"));

    // Moves to the second row by Code, which is zz1, to take its bookmark.
    cache->MoveFirst();
    cache->MoveNext();
    const Variant second = cache->Bookmark();
    // The selection is an array even for a single row. The file then holds zz1 alone, so the
    // second export replaced the first one's content and did not add to it.
    EXPECT_TRUE(m_man.Export(cache, Variant(VariantArray::fromList({second}))));
    EXPECT_EQ(read(m_file), QByteArray("zz1;Zed one\n"));
}

// The import works out its counts, asks, and saves only on a Yes. Each case checks both a new row
// and a changed one, since either could be written without the other.
TEST_P(PlugInData, CountsAreConfirmedBeforeTheImportIsSaved)
{
    struct Case {
        const char* name;
        int32_t answer;
        bool imported;
    };
    const Case cases[] = {
        {"Yes saves the rows", answer::Yes, true},
        {"No writes nothing", answer::No, false},
        {"a box closed without an answer writes nothing", answer::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each answer gets its own copy of the database, named after it, so the rows saved by the
        // Yes case are not there when No is tried.
        const QString source = demoCopy(QStringLiteral("demo%1").arg(int(c.answer)));
        ds::ServerPtr server = connect(source);
        m_file = m_dir.filePath(QStringLiteral("in.units"));
        // One new unit, one changed, one as the database has it.
        const QString kgBefore = value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'kg'"));
        // The name of kg is read from the database and written back as it is, which makes that row
        // count as unchanged whatever the demo data calls it.
        write(m_file, QByteArray("zz1;Zed one\npcs;piece of it\nkg;") + kgBefore.toUtf8() + "\n");
        m_prompts.clear();
        m_styles.clear();
        m_answer = c.answer;
        EXPECT_EQ(m_man.Import(server->Connection(), QStringLiteral("GRUnit")), c.imported);
        // Stops the test when there is no prompt, as the checks below index into both lists.
        ASSERT_EQ(m_prompts.size(), 1);
        // The table by its caption in the user's language, never its type name.
        EXPECT_TRUE(m_prompts[0].contains(QStringLiteral("\nUnits: 1 new, 1 changed, 1 unchanged"))) << m_prompts[0].toStdString();
        EXPECT_FALSE(m_prompts[0].contains(QStringLiteral("GRUnit"))) << m_prompts[0].toStdString();
        // The word stands here in quotes for the plug-in, while the "Units:" checked above is the
        // caption of the table; the two only happen to be equal.
        EXPECT_TRUE(m_prompts[0].startsWith(QStringLiteral("\"Units\""))) << m_prompts[0].toStdString();
        EXPECT_EQ(m_styles[0], msgstyle::YesNo | msgstyle::Question);
        EXPECT_EQ(value(source, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'zz1'")),
                  c.imported ? QStringLiteral("1") : QStringLiteral("0"));
        // For No and for a closed box the old name "piece" must still be there: a change to an
        // existing row is held back just like a new row.
        EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'pcs'")),
                  c.imported ? QStringLiteral("piece of it") : QStringLiteral("piece"));
    }
}

// A server-file import asks for a file on the database server's machine only
// where there is a database server; on a database file it asks as any
// import does, through the file dialog.
TEST_P(PlugInData, ServerFilesAreAskedForOnADatabaseServerOnly)
{
    const QString source = demoCopy(QStringLiteral("serverfile"));
    ds::ServerPtr server = connect(source);
    // Parameter 1 is the run on a database file; the other run is on a server.
    const bool onServer = GetParam() != 1;
    int serverAsked = 0;
    // Answers with an empty path, which counts as a cancelled choice. On a server the import must
    // therefore end without rows.
    m_man.setServerFileChooser([&](const ObjectPtr&, const QStringList&) {
        ++serverAsked;
        return QString();   // cancelled
    });
    int fileAsked = 0;
    m_file = m_dir.filePath(QStringLiteral("in.units"));
    write(m_file, QByteArray("zz7;Zed seven\n"));
    // Replaces the fixture's chooser to count the calls. It refers to local variables, which is
    // allowed because nothing calls it between the end of the test and TearDown, which puts the
    // real one back.
    filedialog::chooser() = [&](const filedialog::Request&) {
        ++fileAsked;
        filedialog::Answer a;
        a.paths << m_file;
        return a;
    };
    m_answer = answer::Yes;
    // The option follows the type after a comma. On a database file it changes nothing: the file
    // dialog is asked once, zz7 is imported and the result is true. On a server only the other
    // chooser is asked.
    EXPECT_EQ(m_man.Import(server->Connection(), QStringLiteral("GRUnit,UseServerFileDialog")), !onServer);
    EXPECT_EQ(serverAsked, onServer ? 1 : 0);
    EXPECT_EQ(fileAsked, onServer ? 0 : 1);
    EXPECT_EQ(value(source, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'zz7'")),
              onServer ? QStringLiteral("0") : QStringLiteral("1"));
}

// Checks the text of the question alone, from counts made by hand. There is no fixture here, so
// the test loads the strings and sets the language itself.
TEST(ImportCounts, OneLinePerTableInTheUsersLanguage)
{
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(lang::English);
    TemplateCounts counts;
    // The numbers are new, changed and unchanged, in that order: 2, 0, 5 reads "2 new, 0 changed,
    // 5 unchanged". Without a caption function the tables appear under their type names.
    counts.tables = {{QStringLiteral("GRUnit"), 2, 0, 5}, {QStringLiteral("GRArticle"), 0, 3, 0}};
    EXPECT_EQ(importCountsText(QStringLiteral("Units"), counts),
              QStringLiteral("\"Units\" is ready to save these rows:\nGRUnit: 2 new, 0 changed, 5 unchanged\n"
                             "GRArticle: 0 new, 3 changed, 0 unchanged\nSave them?"));
    // With captions; each link left empty named once, after the counts.
    counts.missing = {{QStringLiteral("GRArticle"), QStringLiteral("IDGRUnit"), QStringLiteral("GRUnit"), QStringLiteral("Code"),
                       QStringLiteral("box")},
                      {QStringLiteral("GRArticle"), QStringLiteral("IDGRUnit"), QStringLiteral("GRUnit"), QStringLiteral("Code"),
                       QStringLiteral("box")},
                      {QStringLiteral("GRArticle"), QStringLiteral("IDGRUnit"), QStringLiteral("GRUnit"), QStringLiteral("Code"),
                       QStringLiteral("crate")}};
    // Gives GRUnit a caption of its own and takes the first two letters off other names, so
    // GRArticle becomes "Article".
    const auto caption = [](const QString& table) { return table == QLatin1String("GRUnit") ? QStringLiteral("Units") : table.mid(2); };
    // Three missing links give two lines, because "box" is listed twice for the same table and
    // column. The caption function is applied to both tables in a line, while the column stays
    // IDGRUnit.
    EXPECT_EQ(importCountsText(QStringLiteral("Units"), counts, caption),
              QStringLiteral("\"Units\" is ready to save these rows:\nUnits: 2 new, 0 changed, 5 unchanged\n"
                             "Article: 0 new, 3 changed, 0 unchanged\n"
                             "Article, IDGRUnit: no Units \"box\" in this database, left empty\n"
                             "Article, IDGRUnit: no Units \"crate\" in this database, left empty\nSave them?"));
}

TEST_P(PlugInData, ImportRefusedByRightsChangesNothing)
{
    const QString source = demoCopy();
    // Connected as a user without the right to change units. The fixture would answer Yes to a
    // question, so a refusal here comes from the rights and not from the answer.
    ds::ServerPtr server = connect(source, QStringLiteral("Clerk"));
    m_file = m_dir.filePath(QStringLiteral("in.units"));
    write(m_file, "zz1;Zed one\npcs;changed\n");
    EXPECT_FALSE(m_man.Import(server->Connection(), QStringLiteral("GRUnit")));
    // Both the new row and the changed one are checked, as adding and changing could be refused
    // separately.
    EXPECT_EQ(value(source, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'zz1'")), QStringLiteral("0"));
    EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'pcs'")), QStringLiteral("piece"));
}

TEST_P(PlugInData, RefusedAcceptRunsNothingAndClearsTheFlag)
{
    PlugInFolder refusing;
    refusing.add(QStringLiteral("no"), QStringLiteral("Refuser"), plugkind::Export, QStringLiteral("GRUnit"),
                 QStringLiteral("refuse"));
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source);
    ds::CachePtr cache = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QStringLiteral("Code"),
                                                     QString(), QString(), 4);
    m_file = m_dir.filePath(QStringLiteral("out.units"));
    // A successful export comes first so that the flag is set; otherwise the empty flag at the end
    // would prove nothing.
    ASSERT_TRUE(m_man.Export(cache, Variant()));
    EXPECT_EQ(m_man.Flag(), QStringLiteral("RefreshCurrent"));

    // Loading another folder replaces the earlier plug-ins, so the refusing one is now the only
    // export for units.
    ASSERT_TRUE(m_man.Create({refusing.path()}));
    int runs = 0;
    // This runner would report success, so a false result from Export can only mean that the
    // plug-in was turned away before the run.
    m_man.setRunner([&](const ObjectPtr&, const PlugInPtr&, int, const QString&, const QString&, const Variant&) {
        ++runs;
        return true;
    });
    // Removes the file of the first export, so that a file found below could only come from the
    // refused one.
    QFile::remove(m_file);
    EXPECT_FALSE(m_man.Export(cache, Variant()));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(QFile::exists(m_file));
    // The refresh request belongs to the export that gave it.
    EXPECT_EQ(m_man.Flag(), QString());
}

// In each case the export must return false, show exactly one message after the progress window,
// and write no file.
TEST_P(PlugInData, ABrokenExportPlugInIsToldToTheUser)
{
    // Each plug-in fails while it is asked whether it takes the rows, under
    // the progress window; the user reads why in a message box.
    struct Case {
        const char* mode;
        int textId;
        QString detail;
    };
    // The text differs by the way the plug-in fails, and detail is the part that varies within it.
    // For "hang" it is the 3 set as the timeout below. A null detail, as for "endless", means that
    // the reason is not compared.
    const Case cases[] = {
        {"garbage", 2401, QStringLiteral("Segmentation fault (core dumped)")},
        {"hang", 2403, QStringLiteral("3")},
        {"endless", 2401, QString()},
        {"error", 2406, QStringLiteral("price file missing")},
    };
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source);
    ds::CachePtr cache = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QStringLiteral("Code"),
                                                     QString(), QString(), 4);
    m_file = m_dir.filePath(QStringLiteral("out.units"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The short timeout lets the hanging plug-in fail by itself within the test; no one
        // presses Cancel here.
        PlugInFolder broken;
        broken.add(QStringLiteral("broken"), QStringLiteral("Broken"), plugkind::Export, QStringLiteral("GRUnit"),
                   QString::fromLatin1(c.mode), {{QStringLiteral("Timeout"), QStringLiteral("3")}});
        ASSERT_TRUE(m_man.Create({broken.path()}));
        bool windowShown = false;
        // The observer writes to a local variable of this pass, so it is removed right after the
        // export.
        QelIProcessor::setWindowObserver([&](frmProcess&) { windowShown = true; });
        m_prompts.clear();
        EXPECT_FALSE(m_man.Export(cache, Variant()));
        QelIProcessor::setWindowObserver(nullptr);
        EXPECT_TRUE(windowShown);
        ASSERT_EQ(m_prompts.size(), 1);
        // With a null detail the message is built with an empty reason and only its beginning is
        // compared; the other cases must match word for word.
        if (c.detail.isNull())
            EXPECT_TRUE(m_prompts[0].startsWith(UIStrings::GetUIString(2401, {QStringLiteral("Broken"), QString()})))
                << m_prompts[0].left(200).toStdString();
        else
            EXPECT_EQ(m_prompts[0], UIStrings::GetUIString(c.textId, {QStringLiteral("Broken"), c.detail}));
        // The styles are not cleared between the cases, so the last one is read, which belongs to
        // the one new prompt.
        EXPECT_EQ(m_styles.back(), msgstyle::OKOnly | msgstyle::Exclamation);
        EXPECT_FALSE(QFile::exists(m_file));
    }
}

// The plug-in's timeout is set to 600, so the export can end in reasonable time only through the
// Cancel button.
TEST_P(PlugInData, CancelStopsAPlugInThatDoesNotAnswer)
{
    PlugInFolder hanging;
    // Only the Cancel ends the wait: the export plug-in is silent from the
    // question whether it takes the rows on.
    hanging.add(QStringLiteral("hang"), QStringLiteral("Hanging"), plugkind::Export, QStringLiteral("GRUnit"),
                QStringLiteral("hang"), {{QStringLiteral("Timeout"), QStringLiteral("600")}});
    ASSERT_TRUE(m_man.Create({hanging.path()}));
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source);
    ds::CachePtr cache = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QStringLiteral("Code"),
                                                     QString(), QString(), 4);
    m_file = m_dir.filePath(QStringLiteral("out.units"));
    // The user presses Cancel once the plug-in works, and confirms.
    QelIProcessor::setWindowObserver([](frmProcess& w) { pressCancelOnceStarted(w); });
    // The click raises a question, which the fixture answers with Yes as its default; the export
    // then ends and returns false.
    EXPECT_FALSE(m_man.Export(cache, Variant()));
    QelIProcessor::setWindowObserver(nullptr);
    // The cancel question, and no more: the user's own cancel needs no word.
    ASSERT_EQ(m_prompts.size(), 1);
    // A message about a failed plug-in would be a second prompt. The single one must be the
    // question whether to cancel.
    EXPECT_EQ(m_prompts[0], UIStrings::GetUIString(570));
    EXPECT_FALSE(QFile::exists(m_file));
}

// An external article source searches under the progress window: the rows
// it finds come back, its failure is told in a message box, the user's
// Cancel ends a search the plug-in never answers without a further word.
TEST_P(PlugInData, AnArticleSourceSearchesUnderTheProgressWindowWithCancel)
{
    struct Case {
        const char* mode;
        int found;
        QStringList prompts;
    };
    // The expected texts are built here, after SetUp has chosen English. The mode "good" expects
    // two rows and no message at all.
    const Case cases[] = {
        {"good", 2, {}},
        {"error", 0, {UIStrings::GetUIString(2406, {QStringLiteral("Prices"), QStringLiteral("price file missing")})}},
        {"hang", 0, {UIStrings::GetUIString(570)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PlugInFolder folder;
        folder.add(QStringLiteral("prices"), QStringLiteral("Prices"), plugkind::ExtArticle, QStringLiteral("GRArticle"),
                   QString::fromLatin1(c.mode), {{QStringLiteral("Timeout"), QStringLiteral("600")}});
        // A manager of its own, so the plug-ins loaded by the fixture play no part in the
        // candidates.
        clsPlugMan manager;
        ASSERT_TRUE(manager.Create({folder.path()}));
        const std::vector<PlugInDescriptor> found = manager.candidates(QStringLiteral("GRArticle"));
        // The folder holds one plug-in, so exactly one candidate is expected; the check also
        // protects the front() below.
        ASSERT_EQ(found.size(), 1u);
        clsExtArt source;
        source.Create(std::make_shared<PlugInObject>(found.front(), lang::English),
                      QStringLiteral("[DataSource]\r\nName=prices.csv\r\nQFields=CODE\r\n"));
        bool windowShown = false;
        // The user presses Cancel once a plug-in that does not answer works.
        QelIProcessor::setWindowObserver([&](frmProcess& w) {
            windowShown = true;
            // Cancel is pressed only for the plug-in that hangs. With the others the click could
            // come before the answer and change the result.
            if (QLatin1String(c.mode) == QLatin1String("hang"))
                pressCancelOnceStarted(w);
        });
        m_prompts.clear();
        const ds::CachePtr rows = source.search(QStringLiteral("Code LIKE 'A*'"), QStringLiteral("Code"), 10);
        QelIProcessor::setWindowObserver(nullptr);
        EXPECT_TRUE(windowShown);
        // A failed or cancelled search gives a null pointer, which counts as 0 rows here.
        EXPECT_EQ(rows ? rows->RecordCount() : 0, c.found);
        // The whole list is compared, so an extra message after the user's own cancel would fail
        // the test as surely as a missing one.
        EXPECT_EQ(m_prompts, c.prompts);
    }
}

// Runs the TEST_P cases above on both databases. ImportCounts is a plain TEST and runs once.
TEMPLATE_ON_BOTH(PlugInData);
