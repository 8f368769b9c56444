// The Database page's Import button driven by a click: a package chosen in
// the file dialog is imported under the progress window and a client's
// connection reads its rows; a refused package is told and changes nothing.
#include "package_fixture.h"

#include "../database_page_fixture.h"

#include "admin/database/database_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"
#include "shared/filedialogcontrol.h"
#include "shared/errordialog.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/progress.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "../../shared/plugins/plugin_fixture.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::admin;
using pkgtest::PackageBuilder;

namespace {

class ImportButtonTest : public admintest::DatabasePageWindowTest {
protected:
    void SetUp() override
    {
        DatabasePageWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        before = filedialog::chooser();
        filedialog::chooser() = [this](const filedialog::Request& r) {
            offered = r.nameFilters;
            filedialog::Answer a;
            a.paths << chosen;
            return a;
        };
        QelIProcessor::setWindowObserver([this](frmProcess&) { ++progressShown; });
    }
    void TearDown() override
    {
        QelIProcessor::setWindowObserver({});
        filedialog::chooser() = before;
        DatabasePageWindowTest::TearDown();
    }
    // What a client's connection of the administrator reads: the article codes.
    QStringList clientReadsArticles()
    {
        return clientReads(QStringLiteral("GRArticle"), QStringLiteral("Code"), QString());
    }
    // One field of the rows of a source that meet the filter, in its order.
    QStringList clientReads(const QString& source, const QString& field, const QString& filter)
    {
        const auto client = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        ds::ReadRequest r;
        r.source = source;
        r.fields = {field};
        r.filter = filter;
        r.order = field;
        QStringList out;
        for (const auto& row : client->Connection()->readRows(r).rows)
            out << row[0].toText();
        return out;
    }

    filedialog::Chooser before;
    QStringList offered;
    QString chosen;
    int progressShown = 0;
};

TEST_P(ImportButtonTest, ImportsTheChosenPackageOrTellsItsRefusal)
{
    ASSERT_EQ(open(), QString());
    PackageBuilder b;
    b.file(QStringLiteral("GRArticle.qeldata"),
           pkgtest::articleFile({QStringLiteral("P1\tPliers"), QStringLiteral("P2\tPunch")}));
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
    chosen = b.pack(QStringLiteral("tools.qelpack"));

    // Not trusted yet: refused as a package that cannot be trusted (not as a
    // damaged one), nothing written.
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::OK});
        QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_TRUE(answers.asked()[0].startsWith(QStringLiteral("The package cannot be trusted, so nothing of it was imported.")))
            << answers.asked()[0].toStdString();
        EXPECT_TRUE(answers.asked()[0].contains(QStringLiteral("Tests"))) << answers.asked()[0].toStdString();
    }
    EXPECT_EQ(clientReadsArticles(), QStringList());
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains(QStringLiteral("*.qelpack"))) << offered[0].toStdString();

    pkgtest::trust({pkgtest::trusted(b)});
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::OK});
        QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0], QStringLiteral("The data package tools.qelpack was imported."));
    }
    EXPECT_EQ(progressShown, 2);
    EXPECT_EQ(clientReadsArticles(), QStringList({QStringLiteral("P1"), QStringLiteral("P2")}));
    EXPECT_TRUE(page->importButton()->isEnabled());
}

// In Estonian: a package's data file with a column the database does not
// have is asked about by its file, line and column before anything is
// written; Yes imports the rest, No imports nothing. A row the database
// refuses is told why in Estonian.
TEST_P(ImportButtonTest, AnUnknownColumnIsAskedAboutAndARefusedRowToldInTheUsersLanguage)
{
    ASSERT_EQ(open(), QString());
    const int before = AdminUIStrings::UILanguage();
    // The shared texts in the program's language, as the program starts them.
    UIStrings::InitUIStrings();
    AdminUIStrings::setUILanguage(lang::Estonian);
    UIStrings::setUILanguage(lang::Estonian);
    struct Case {
        const char* name;
        QString file;
        int32_t reply;            // to the question about the column; 0: none asked
        QString told;             // how the last message begins
        QStringList articles;     // the codes a client reads afterwards
    };
    const QString withColour = QStringLiteral("table\tGRArticle\nkey\tCode\ncolumns\tCode\tColour\tName\n"
                                              "C1\tred\tChisel\n");
    const Case cases[] = {
        {"No stops the import", withColour, answer::No,
         QStringLiteral("Paketist ei imporditud midagi. Valisite impordi peatamise."), {}},
        {"Yes imports the rest", withColour, answer::Yes,
         QStringLiteral("Andmepakett colour.qelpack imporditi."), {QStringLiteral("C1")}},
        {"a refused row", pkgtest::articleFile({QStringLiteral("C2\tAwl"), QStringLiteral("\tNo code")}), 0,
         QStringLiteral("Paketist ei imporditud midagi. Fail GRArticle.qeldata, rida 5: Võtmeveerg Code on tühi."),
         {QStringLiteral("C1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageBuilder b;
        b.file(QStringLiteral("GRArticle.qeldata"), c.file);
        b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
        chosen = b.pack(QStringLiteral("colour.qelpack"));
        pkgtest::trust({pkgtest::trusted(b)});
        admintest::ScriptedAnswers answers;
        if (c.reply != 0)
            answers.answer({c.reply});
        answers.answer({answer::OK});
        QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
        ASSERT_EQ(answers.asked().size(), c.reply != 0 ? 2 : 1);
        if (c.reply != 0) {
            EXPECT_TRUE(answers.asked()[0].startsWith(
                QStringLiteral("Fail GRArticle.qeldata, rida 3: „Colour“ ei ole tabeli ")))
                << answers.asked()[0].toStdString();
        }
        EXPECT_TRUE(answers.asked().back().startsWith(c.told)) << answers.asked().back().toStdString();
        EXPECT_EQ(clientReadsArticles(), c.articles);
    }
    AdminUIStrings::setUILanguage(before);
    UIStrings::setUILanguage(before);
}

// The progress window's Cancel, clicked while the package's rows are being
// written, stops the import there: nothing of it is kept and nothing is said.
TEST_P(ImportButtonTest, CancelDuringTheDataPassKeepsNothing)
{
    ASSERT_EQ(open(), QString());
    PackageBuilder b;
    b.file(QStringLiteral("GRArticle.qeldata"), pkgtest::manyArticles(250));
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
    chosen = b.pack(QStringLiteral("chisels.qelpack"));
    pkgtest::trust({pkgtest::trusted(b)});

    // Once the files are read (the bar one step on), the window's next turn
    // comes inside the data pass: Cancel is clicked there and the question
    // answered Yes.
    int turns = 0;
    bool clicked = false;
    QelIProcessor::setWindowObserver([&](frmProcess& window) {
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, [&window, &turns, &clicked] {
            if (window.Value() < 1 || clicked || ++turns < 2)
                return;
            clicked = true;
            window.cancelButton()->click();
        });
        timer->start(0);
    });
    QStringList asked;
    setMsgBoxAnswerer([&](const QString& prompt, int32_t, const QString&) {
        asked << prompt;
        return answer::Yes;
    });
    {
        admintest::ScriptedAnswers answers;
        QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
        EXPECT_EQ(answers.asked(), QStringList());
    }
    setMsgBoxAnswerer(nullptr);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(asked, QStringList{UIStrings::GetUIString(570)});
    EXPECT_EQ(clientReadsArticles(), QStringList());
    EXPECT_TRUE(page->importButton()->isEnabled());
}

TEST_P(ImportButtonTest, ImportsThroughAPlugInOfTheDatabaseKind)
{
    ASSERT_EQ(open(), QString());
    // An import plug-in of this database's kind and one of the other kind.
    const QString own = page->plugInTypes();
    const QString other = own.endsWith(QStringLiteral("@DAOEnabled")) ? QStringLiteral("@Admin,@SQLServerEnabled")
                                                                      : QStringLiteral("@Admin,@DAOEnabled");
    plugtest::PlugInFolder folder;
    folder.add(QStringLiteral("units"), QStringLiteral("Units"), plugkind::Import, own, QStringLiteral("units"),
               {{QStringLiteral("FileFilter"), QStringLiteral("Units|*.units")}});
    folder.add(QStringLiteral("others"), QStringLiteral("Other kind"), plugkind::Import, other,
               QStringLiteral("units"));
    QELSettings settings;
    clsPlugMan plugIns;
    plugIns.setSettings(&settings);
    ASSERT_TRUE(plugIns.Create({folder.path()}));
    QStringList entries;
    QString choice;
    plugIns.setChooser([&](const QString&, const QStringList& offered, const QString&) {
        entries = offered;
        return choice;
    });
    page->setPlugInManager(&plugIns);
    // An error inside the progress window fails the test instead of waiting.
    ErrorDialog::setAnswerProvider([](const QString& text, int32_t, int32_t) {
        ADD_FAILURE() << text.toStdString();
        return answer::Ignore;
    });
    struct Restore {
        ~Restore() { ErrorDialog::setAnswerProvider(nullptr); }
    } restore;
    chosen = path(QStringLiteral("in.units"));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("zz1;Zed one\n");
    }
    auto click = [&] {
        QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
    };
    auto units = [&] { return clientReads(QStringLiteral("GRUnit"), QStringLiteral("Name"), QStringLiteral("Code='zz1'")); };

    // Cancelled in the chooser: nothing runs.
    click();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Data package (.qelpack, .qelupdate)"), QStringLiteral("Units")}));
    EXPECT_EQ(progressShown, 0);
    EXPECT_TRUE(offered.isEmpty());

    // The plug-in: its file type in the dialog, the counts confirmed, rows in.
    choice = QStringLiteral("Units");
    setMsgBoxAnswerer([](const QString& prompt, int32_t, const QString&) {
        EXPECT_TRUE(prompt.contains(QStringLiteral("GRUnit: 1 new, 0 changed, 0 unchanged"))) << prompt.toStdString();
        return answer::Yes;
    });
    click();
    setMsgBoxAnswerer(nullptr);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Units (*.units)")});
    EXPECT_EQ(progressShown, 1);
    EXPECT_EQ(units(), QStringList{QStringLiteral("Zed one")});
    EXPECT_TRUE(page->importButton()->isEnabled());

    // The package entry goes the package's way.
    choice = QStringLiteral("Data package (.qelpack, .qelupdate)");
    chosen = path(QStringLiteral("none.qelpack"));
    offered.clear();
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::OK});
        click();
        EXPECT_EQ(answers.asked().size(), 1);
    }
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered[0].contains(QStringLiteral("*.qelpack"))) << offered[0].toStdString();
}

// The shipped table-files import serves the administration program's Import
// beside another plug-in: the chooser offers the data package and both, and
// the table-files entry reads a table data file of units into the database.
TEST_P(ImportButtonTest, TheShippedTableFilesImportIsOfferedBesideAnotherPlugIn)
{
    ASSERT_EQ(open(), QString());
    plugtest::PlugInFolder folder;
    folder.add(QStringLiteral("units"), QStringLiteral("Units"), plugkind::Import, page->plugInTypes(),
               QStringLiteral("units"), {{QStringLiteral("FileFilter"), QStringLiteral("Units|*.units")}});
    QELSettings settings;
    clsPlugMan plugIns;
    plugIns.setSettings(&settings);
    ASSERT_TRUE(plugIns.Create({QStringLiteral(QEL_SHIPPED_PLUGINS), folder.path()}));
    QStringList entries;
    const QString tableFiles = QStringLiteral("Table data or CSV file");
    plugIns.setChooser([&](const QString&, const QStringList& offered, const QString&) {
        entries = offered;
        return tableFiles;
    });
    page->setPlugInManager(&plugIns);
    chosen = path(QStringLiteral("units.qeldata"));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\nzz7\tSeven\n");
    }
    setMsgBoxAnswerer([](const QString&, int32_t, const QString&) { return answer::Yes; });
    QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
    setMsgBoxAnswerer(nullptr);
    entries.sort();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Data package (.qelpack, .qelupdate)"), tableFiles,
                                    QStringLiteral("Units")}));
    EXPECT_EQ(clientReads(QStringLiteral("GRUnit"), QStringLiteral("Name"), QStringLiteral("Code='zz7'")),
              QStringList{QStringLiteral("Seven")});
}

}  // namespace

DS_ON_BOTH_BACKENDS(ImportButtonTest);
