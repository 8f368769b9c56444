// The Database page's Import button driven by a click: a package chosen in
// the file dialog is imported under the progress window and a client's
// connection reads its rows; a refused package is told and changes nothing.
#include "package_fixture.h"

#include "../admin_fixture.h"

#include "admin/database/database_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "components/dataserver/server/connection.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/progress.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::admin;
using pkgtest::PackageBuilder;

namespace {

class ImportButtonTest : public admintest::AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<AdminMainWindow>(AdminDatabase::instance());
        page = new DatabasePage(AdminDatabase::instance());
        window->setPage(admintab::Database, page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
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
        window.reset();
        AdminDbTest::TearDown();
    }
    // What a client's connection of the administrator reads.
    QStringList clientReadsArticles()
    {
        const auto client = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        ds::ReadRequest r;
        r.source = QStringLiteral("GRArticle");
        r.fields = {QStringLiteral("Code")};
        r.order = QStringLiteral("Code");
        QStringList out;
        for (const auto& row : client->Connection()->readRows(r).rows)
            out << row[0].toText();
        return out;
    }

    std::unique_ptr<AdminMainWindow> window;
    DatabasePage* page = nullptr;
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

    // Not trusted yet: refused, nothing written.
    {
        admintest::ScriptedAnswers answers;
        answers.answer({answer::OK});
        QTest::mouseClick(page->importButton(), Qt::LeftButton, Qt::NoModifier, page->importButton()->rect().center());
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_TRUE(answers.asked()[0].startsWith(QStringLiteral("Corrupted import file"))) << answers.asked()[0].toStdString();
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

}  // namespace

DS_ON_BOTH_BACKENDS(ImportButtonTest);
