// The plug-in manager without a database: which plug-ins serve a type text,
// which one is offered, chosen and run, and what the choice leaves in the
// user's settings.
#include "plugin_fixture.h"
#include "support/qstring_print.h"

#include "shared/filedialogcontrol.h"
#include "shared/plugman.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

using namespace qel;
using plugtest::PlugInFolder;

namespace plugmantest {

// A manager over a folder whose runner and chooser record what they get.
class PlugManTest : public ::testing::Test {
protected:
    // Puts recording lambdas in place of the runner, the chooser and the file dialog, so no window
    // opens and no plug-in program starts. Each lambda reads its answer from a member at the
    // moment it is called, so a test may change m_choice, m_file or m_runnerAnswer between two
    // imports without installing anything again.
    void SetUp() override
    {
        m_man.setSettings(&m_settings);
        m_man.setLanguage(lang::Estonian);
        m_man.setRunner([this](const ObjectPtr&, const PlugInPtr& p, int kind, const QString& name,
                               const QString& caption, const Variant&) {
            // One line per run, as name, kind and file: "Importer 1 4 /data/in/units.k1", where 4
            // is the value of plugkind::Import.
            m_ran << QStringLiteral("%1 %2 %3").arg(p->descriptor().name).arg(kind).arg(name);
            m_caption = caption;
            return m_runnerAnswer;
        });
        // The answer is the text of an entry, not its index; an empty m_choice stands for a
        // cancelled chooser.
        m_man.setChooser([this](const QString&, const QStringList& entries, const QString& preselected) {
            m_offered = entries;
            m_preselected = preselected;
            return m_choice;
        });
        // The dialog hook is shared by the whole program and not owned by the manager, and this
        // lambda holds the fixture's address. It must be taken out again before the fixture is
        // destroyed, which TearDown does.
        filedialog::chooser() = [this](const filedialog::Request& r) {
            m_filters = r.nameFilters;
            m_shownIndex = r.filterIndex;
            filedialog::Answer a;
            // An empty m_file gives an answer without paths, as a cancelled dialog would.
            if (!m_file.isEmpty())
                a.paths << m_file;
            // A negative m_answerIndex keeps the file type the dialog was opened with; 0 or more
            // acts as a user switching to another type.
            a.filterIndex = m_answerIndex < 0 ? r.filterIndex : m_answerIndex;
            return a;
        };
    }
    void TearDown() override { filedialog::chooser() = &filedialog::showChooser; }

    // Registers importers of GRUnit named "Importer 1" to "Importer <count>", each with a file
    // type of its own (number 2 has "Kind 2|*.k2"), and loads the folder. The descriptors must be
    // written before Create reads them.
    void importers(int count)
    {
        for (int i = 1; i <= count; ++i)
            m_folder.add(QStringLiteral("imp%1").arg(i), QStringLiteral("Importer %1").arg(i), plugkind::Import,
                         QStringLiteral("GRUnit"), QStringLiteral("good"),
                         {{QStringLiteral("FileFilter"), QStringLiteral("Kind %1|*.k%1").arg(i)}});
        ASSERT_TRUE(m_man.Create({m_folder.path()}));
    }

    PlugInFolder m_folder;
    QELSettings m_settings;
    clsPlugMan m_man;
    QStringList m_ran, m_offered, m_filters;
    QString m_caption, m_preselected, m_choice, m_file = QStringLiteral("/data/units.k1");
    // -1 in m_shownIndex also tells that the file dialog was not opened, since the dialog lambda
    // overwrites it.
    int m_shownIndex = -1, m_answerIndex = -1;
    bool m_runnerAnswer = true;
};

}  // namespace plugmantest

using namespace plugmantest;

// Three plug-ins of different kinds with overlapping types show that Check needs both the kind and
// the whole type text to fit. Type names are compared without regard to case, and a space after
// the comma makes no difference.
TEST_F(PlugManTest, CheckByKindAndTypeText)
{
    m_folder.add(QStringLiteral("a"), QStringLiteral("TreeFiles"), plugkind::Import, QStringLiteral("QELShortcut, QELTree"),
                 QStringLiteral("good"));
    m_folder.add(QStringLiteral("b"), QStringLiteral("ShortcutOut"), plugkind::Export, QStringLiteral("QELShortcut"),
                 QStringLiteral("good"));
    m_folder.add(QStringLiteral("c"), QStringLiteral("Prices"), plugkind::ExtArticle, QStringLiteral("GRArticle"),
                 QStringLiteral("good"));
    ASSERT_TRUE(m_man.Create({m_folder.path()}));
    struct Case {
        const char* type;
        int kind;
        bool found;
    };
    const Case cases[] = {
        {"QELShortcut", plugkind::Import, true},      {"QELShortcut", plugkind::Export, true},
        {"QELShortcut", plugkind::ExtArticle, false}, {"QELTree", plugkind::Import, true},
        {"qeltree", plugkind::Import, true},          {"QELTree", plugkind::Export, false},
        {"QELShortcut, QELTree", plugkind::Import, true},
        // Every part must have the plug-in: the exporter serves only one.
        {"QELShortcut,QELTree", plugkind::Export, false},
        // A part without any plug-in excludes them all.
        {"QELShortcut,Nothing", plugkind::Import, false},
        {"GRArticle", plugkind::ExtArticle, true},    {"GRArticle", plugkind::Import, false},
        {"Nothing", plugkind::Any, false},            {"QELTree", plugkind::Any, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_man.Check(QString::fromLatin1(c.type), c.kind), c.found) << c.type << " " << c.kind;
}

// Every descriptor here has one fault and is otherwise good, so an empty candidate list shows that
// each fault alone is enough: a program path leading out of the folder, an absolute path, an
// unknown kind and an empty name. Create still succeeds, because a bad descriptor is skipped and
// does not fail the load.
TEST_F(PlugManTest, DescriptorsThatAreNotLoaded)
{
    m_folder.add(QStringLiteral("outside"), QStringLiteral("Outside"), plugkind::Import, QStringLiteral("GRUnit"),
                 QStringLiteral("good"), {{QStringLiteral("Program"), QStringLiteral("../fake-plugin")}});
    m_folder.add(QStringLiteral("absolute"), QStringLiteral("Absolute"), plugkind::Import, QStringLiteral("GRUnit"),
                 QStringLiteral("good"), {{QStringLiteral("Program"), QStringLiteral("/bin/sh")}});
    m_folder.add(QStringLiteral("kind"), QStringLiteral("Kind7"), 7, QStringLiteral("GRUnit"), QStringLiteral("good"));
    m_folder.add(QStringLiteral("noname"), QString(), plugkind::Import, QStringLiteral("GRUnit"), QStringLiteral("good"));
    ASSERT_TRUE(m_man.Create({m_folder.path()}));
    EXPECT_TRUE(m_man.candidates(QStringLiteral("GRUnit")).empty());
}

// The two plug-ins are named "Units" and "units", which count as one name. The order of the
// folders given to Create decides between them, not the order in which the files were written.
TEST_F(PlugManTest, FirstFolderWinsAndDescriptionsByLanguage)
{
    PlugInFolder later;
    later.add(QStringLiteral("x"), QStringLiteral("Units"), plugkind::Import, QStringLiteral("GRUnit"),
              QStringLiteral("good"), {{QStringLiteral("Description"), QStringLiteral("later")}});
    m_folder.add(QStringLiteral("x"), QStringLiteral("units"), plugkind::Import, QStringLiteral("GRUnit"),
                 QStringLiteral("good"),
                 {{QStringLiteral("Description"), QStringLiteral("Units")},
                  {QStringLiteral("Description.et"), QStringLiteral("Ühikud")}});
    ASSERT_TRUE(m_man.Create({m_folder.path(), later.path()}));
    const auto found = m_man.candidates(QStringLiteral("GRUnit"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].description(lang::Estonian), QStringLiteral("Ühikud"));
    // There is no "Description.lv" key, so Latvian falls back to the plain Description. The text
    // is "Units" and not "later", which also shows that the first folder's descriptor was taken.
    EXPECT_EQ(found[0].description(lang::Latvian), QStringLiteral("Units"));
}

// With a single candidate there is nothing to choose, so the chooser is skipped but the file
// dialog still supplies the file. The plug-in is remembered under the type, and the folder of the
// file under the type and the plug-in together.
TEST_F(PlugManTest, OneImporterRunsWithoutChooserAndIsRemembered)
{
    importers(1);
    m_file = QStringLiteral("/data/in/units.k1");
    EXPECT_TRUE(m_man.Import(nullptr, QStringLiteral("GRUnit")));
    EXPECT_TRUE(m_offered.isEmpty());
    EXPECT_EQ(m_ran, QStringList{QStringLiteral("Importer 1 4 /data/in/units.k1")});
    EXPECT_EQ(m_caption, UIStrings::GetUIString(plugtext::ImportData));
    EXPECT_EQ(m_settings.Value(QStringLiteral("ImportData_GRUnit_Plugin")), QStringLiteral("Importer 1"));
    EXPECT_EQ(m_settings.Value(QStringLiteral("ImportData_GRUnit_Importer 1_Path")), QStringLiteral("/data/in"));
}

// Follows an import through its three steps: the chooser picks a plug-in, the file dialog may
// switch to another one by its file type, and the runner runs the result. The cases differ in
// which step changes the outcome and in whether the choice is stored.
TEST_F(PlugManTest, ChoosingAmongImporters)
{
    struct Case {
        const char* name;
        const char* choice;       // what the chooser answers ("" cancel)
        int dialogIndex;          // the file type the dialog ends on, -1 as offered
        bool runner;              // the runner's answer
        const char* ran;          // the plug-in that ran, "" none
        bool result;
        bool stored;              // the choice is remembered
    };
    // In the second case the chooser answers "Importer 2", but the dialog ends on index 2, the
    // third type, so "Importer 3" runs and neither is stored. In the last case the run fails and
    // Import returns false, yet "Importer 1" is stored: remembering depends on the choice, not on
    // success.
    const Case cases[] = {
        {"second kept", "Importer 2", -1, true, "Importer 2", true, true},
        {"switched to the third type", "Importer 2", 2, true, "Importer 3", true, false},
        {"cancelled chooser", "", -1, true, "", false, false},
        {"failed run", "Importer 1", -1, false, "Importer 1", false, true},
    };
    importers(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the value stored by an earlier case would remain, and a case that expects
        // nothing stored would find it.
        m_settings.Delete(QStringLiteral("ImportData_GRUnit_Plugin"));
        m_ran.clear();
        m_choice = QString::fromUtf8(c.choice);
        m_answerIndex = c.dialogIndex;
        m_runnerAnswer = c.runner;
        EXPECT_EQ(m_man.Import(nullptr, QStringLiteral("GRUnit")), c.result);
        // Holds for the cancelled case too, since the chooser is asked before anything else is
        // decided.
        EXPECT_EQ(m_offered, (QStringList{"Importer 1", "Importer 2", "Importer 3"}));
        if (*c.ran) {
            ASSERT_EQ(m_ran.size(), 1);
            EXPECT_TRUE(m_ran[0].startsWith(QString::fromUtf8(c.ran) + QStringLiteral(" 4 ")));
            // Every offered plug-in's file type is in the dialog, the chosen one shown.
            EXPECT_EQ(m_filters.size(), 3);
            // The index follows from the last digit of the choice: "Importer 2" gives 2 - 1 = 1.
            // This works only while the importers have one-digit numbers.
            EXPECT_EQ(m_shownIndex, QString::fromUtf8(c.choice).right(1).toInt() - 1);
        } else {
            EXPECT_TRUE(m_ran.isEmpty());
        }
        EXPECT_EQ(m_settings.Value(QStringLiteral("ImportData_GRUnit_Plugin")),
                  c.stored ? QString::fromUtf8(c.choice) : QString());
    }
    // The stored choice is preselected the next time.
    m_choice = QStringLiteral("Importer 3");
    m_answerIndex = -1;
    m_man.Import(nullptr, QStringLiteral("GRUnit"));
    // The last case of the table left "Importer 1" stored, so reordering the cases changes this
    // expectation. Its runner answer of false is still in force as well, which is why the result
    // of Import is not checked here.
    EXPECT_EQ(m_preselected, QStringLiteral("Importer 1"));
}

// The shipped table-files import and another plug-in serve a list's type
// and the administration program's import: the list's Import offers both in
// the chooser and runs the one chosen; the administration program finds both.
TEST_F(PlugManTest, TheShippedTableFilesImportIsOfferedBesideAnotherInBothPrograms)
{
    m_folder.add(QStringLiteral("scale"), QStringLiteral("Scale units"), plugkind::Import,
                 QStringLiteral("GRUnit,@Admin,@DAOEnabled,@SQLServerEnabled"), QStringLiteral("good"),
                 {{QStringLiteral("FileFilter"), QStringLiteral("Scale|*.scale")}});
    ASSERT_TRUE(m_man.Create({QStringLiteral(QEL_SHIPPED_PLUGINS), m_folder.path()}));
    // The chooser deals in descriptions in the manager's language, Estonian from SetUp, while the
    // runner reports the descriptor's name. That is why the choice is this text but the recorded
    // run starts with "qel-table-files-import".
    const QString tableFiles = QStringLiteral("Tabeliandmete või CSV-fail");
    m_choice = tableFiles;
    EXPECT_TRUE(m_man.Import(nullptr, QStringLiteral("GRUnit")));
    QStringList offered = m_offered;
    // Sorted, so that the test does not depend on the order in which the folders' plug-ins are
    // listed.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Scale units"), tableFiles}));
    ASSERT_EQ(m_ran.size(), 1);
    EXPECT_TRUE(m_ran[0].startsWith(QStringLiteral("qel-table-files-import 4 "))) << m_ran[0].toStdString();

    // The added plug-in lists @Admin and both database types, so it serves either pair; every part
    // of the text must be among its types.
    for (const char* kind : {"@Admin,@DAOEnabled", "@Admin,@SQLServerEnabled"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(m_man.Check(QLatin1String(kind), plugkind::Import));
        QStringList admin;
        // The candidates are asked for by type only, so other kinds are filtered out here.
        for (const PlugInDescriptor& d : m_man.candidates(QLatin1String(kind)))
            if (d.kind == plugkind::Import)
                admin << d.description(lang::Estonian);
        admin.sort();
        EXPECT_EQ(admin, (QStringList{QStringLiteral("Scale units"), tableFiles}));
    }
}

TEST_F(PlugManTest, TreeIdAndTypeReachThePlugIn)
{
    importers(1);
    PlugInPtr seen;
    // Replaces the recording runner of SetUp to keep the plug-in object itself, so its parameters
    // can be read after Import has returned; m_ran stays empty in this test.
    m_man.setRunner([&](const ObjectPtr&, const PlugInPtr& p, int, const QString&, const QString&, const Variant&) {
        seen = p;
        return true;
    });
    auto params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("QELTreeID"), Variant(17));
    EXPECT_TRUE(m_man.Import(nullptr, QStringLiteral("GRUnit"), params));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Parameters()->text(QStringLiteral("QELTreeID")), QStringLiteral("17"));
    // QELType was not among the parameters passed in: the manager adds it from the type text.
    // Description comes from the descriptor, and the caller's QELTreeID, given as the number 17,
    // is read back as text.
    EXPECT_EQ(seen->Parameters()->text(QStringLiteral("QELType")), QStringLiteral("GRUnit"));
    EXPECT_EQ(seen->Parameters()->text(QStringLiteral("Description")), QStringLiteral("Importer 1"));
}

// With UseServerFileDialog in the type text the order is reversed: the file is chosen first, from
// the patterns of all matching importers, and its name then decides which plug-in runs.
TEST_F(PlugManTest, ServerFileChoosesThePlugInByItsFileType)
{
    m_folder.add(QStringLiteral("dbf"), QStringLiteral("Times"), plugkind::Import, QStringLiteral("@Admin, @SQLServerEnabled"),
                 QStringLiteral("good"), {{QStringLiteral("FileFilter"), QStringLiteral("Times|Aeg.dbf")}});
    m_folder.add(QStringLiteral("mdb"), QStringLiteral("Old base"), plugkind::Import,
                 QStringLiteral("@Admin, @SQLServerEnabled"), QStringLiteral("good"),
                 {{QStringLiteral("FileFilter"), QStringLiteral("Old bases|*.mdb;*.accdb")}});
    // Its filter would match any file, but it serves @DAOEnabled and not @SQLServerEnabled. If it
    // were wrongly let in, "Ruum.dbf" would run it and "*.*" would appear among the patterns.
    m_folder.add(QStringLiteral("other"), QStringLiteral("Other kind"), plugkind::Import,
                 QStringLiteral("@Admin, @DAOEnabled"), QStringLiteral("good"),
                 {{QStringLiteral("FileFilter"), QStringLiteral("All|*.*")}});
    ASSERT_TRUE(m_man.Create({m_folder.path()}));
    QStringList patterns;
    QString chosen;
    // Both variables are captured by reference, so each case sets its answer through chosen
    // without installing the chooser again.
    m_man.setServerFileChooser([&](const ObjectPtr&, const QStringList& offered) {
        patterns = offered;
        return chosen;
    });
    struct Case {
        const char* name;
        const char* path;   // chosen on the server, "" cancelled
        const char* ran;    // "" nothing ran
    };
    // Only the file name after the last separator is matched, be it a backslash or a slash, and
    // case is ignored: "D:\data\AEG.DBF" fits the pattern "Aeg.dbf". "Ruum.dbf" fits no pattern,
    // so Import returns false although a file was chosen.
    const Case cases[] = {
        {"a name equal but for case", "D:\\data\\AEG.DBF", "Times"},
        {"a base by its pattern", "/srv/old/firm.MDB", "Old base"},
        {"another pattern of the same filter", "/srv/old/firm.accdb", "Old base"},
        {"a file no plug-in reads", "/srv/old/Ruum.dbf", ""},
        {"the choice cancelled", "", ""},
    };
    const QString type = QStringLiteral("@Admin,@SQLServerEnabled,UseServerFileDialog");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ran.clear();
        m_offered.clear();
        m_filters.clear();
        chosen = QString::fromUtf8(c.path);
        EXPECT_EQ(m_man.Import(nullptr, type), *c.ran != 0);
        EXPECT_EQ(m_ran, *c.ran ? QStringList{QStringLiteral("%1 4 %2").arg(QString::fromUtf8(c.ran), chosen)}
                                : QStringList());
        // Neither the chooser nor the local file dialog, and nothing is kept.
        EXPECT_TRUE(m_offered.isEmpty());
        EXPECT_TRUE(m_filters.isEmpty());
        // One entry per plug-in, holding the part of its filter after the bar; several patterns of
        // one filter stay together in one string.
        EXPECT_EQ(patterns, (QStringList{QStringLiteral("Aeg.dbf"), QStringLiteral("*.mdb;*.accdb")}));
    }
    // The key is the type text without the request part, the one a local import of these types
    // would use.
    EXPECT_TRUE(m_settings.Value(QStringLiteral("ImportData_@Admin,@SQLServerEnabled_Plugin")).isEmpty());
    // The request is no type: Check and a local import see the same plug-ins.
    EXPECT_TRUE(m_man.Check(QStringLiteral("@Admin,@SQLServerEnabled"), plugkind::Import));
    EXPECT_FALSE(m_man.Check(QStringLiteral("@Admin,@SQLiteEnabled"), plugkind::Import));
}

// The only plug-in is an importer of GRUnit, so neither an import of GRTax nor any export has a
// candidate. Both must return false before the file dialog is reached, which the untouched
// m_filters and m_shownIndex show.
TEST_F(PlugManTest, NothingRegisteredOpensNoDialog)
{
    importers(1);
    m_file.clear();
    EXPECT_FALSE(m_man.Import(nullptr, QStringLiteral("GRTax")));
    EXPECT_FALSE(m_man.Export(nullptr, Variant()));
    EXPECT_TRUE(m_filters.isEmpty());
    EXPECT_EQ(m_shownIndex, -1);
    EXPECT_TRUE(m_ran.isEmpty());
}
