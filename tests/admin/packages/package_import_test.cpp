// The import of a signed package on both database kinds: rows, navigator
// rights copied to the other administrators, scripts in their positions,
// and a failing script that takes everything back.
#include "package_fixture.h"

#include "../admin_fixture.h"

#include "admin/database/package_import.h"
#include "components/dataserver/server/connection.h"

#include <gtest/gtest.h>

using namespace qel::admin::package;
using pkgtest::PackageBuilder;

namespace {

class PackageImportTest : public admintest::AdminDbTest {
protected:
    QString importBuilt(PackageBuilder& b)
    {
        return importOpened(*admin, openPackage(b.pack(QStringLiteral("p.qelpack")), {pkgtest::trusted(b)}));
    }
    QString rows(const QString& sql) const { return dstest::rawRows(db, sql); }
};

TEST_P(PackageImportTest, ScriptsRunByPositionAndOnlyPositionedOnes)
{
    struct Case {
        const char* name;
        QStringList positions;   // script=position for s1 (Cost = 2) and s2 (Cost = Cost * 3 + 1)
        const char* cost;        // A1's cost afterwards
    };
    // s1 then s2 gives 7, s2 then s1 gives 2, s2 alone 1, s1 alone 2, none 0.
    const std::vector<Case> cases = {
        {"1 before 2", {QStringLiteral("s1=1"), QStringLiteral("s2=2")}, "7"},
        {"order by position, not name", {QStringLiteral("s1=2"), QStringLiteral("s2=1")}, "2"},
        {"a gap runs nothing empty", {QStringLiteral("s1=1"), QStringLiteral("s2=5")}, "7"},
        {"-1 is not run", {QStringLiteral("s1=-1"), QStringLiteral("s2=1")}, "1"},
        {"no position is not run", {QStringLiteral("s1="), QStringLiteral("s2=3")}, "1"},
        {"no script positioned", {}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dstest::rawExec(db, QStringLiteral("DELETE FROM GRArticle"));
        PackageBuilder b;
        b.file(QStringLiteral("GRArticle.qeldata"), pkgtest::articleFile({QStringLiteral("A1\tHammer")}));
        b.file(QStringLiteral("s1.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 2 WHERE Code = 'A1';\n"));
        b.file(QStringLiteral("s2.sql"), QStringLiteral("UPDATE GRArticle\nSET Cost = Cost * 3 + 1\nWHERE Code = 'A1';\n"));
        b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor(c.positions));
        EXPECT_EQ(importBuilt(b), QString());
        EXPECT_EQ(rows(QStringLiteral("SELECT Name, CAST(Cost AS INTEGER) FROM GRArticle")),
                  QString(QStringLiteral("Hammer:") + QLatin1String(c.cost)));
    }
}

TEST_P(PackageImportTest, AFailingThirdScriptRollsBackTheRowsAndNamesFileAndLine)
{
    PackageBuilder b;
    b.file(QStringLiteral("GRArticle.qeldata"),
           pkgtest::articleFile({QStringLiteral("A1\tHammer"), QStringLiteral("A2\tSaw")}));
    b.file(QStringLiteral("one.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 2;\n"));
    b.file(QStringLiteral("two.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 3;\n"));
    b.file(QStringLiteral("three.sql"),
           QStringLiteral("UPDATE GRArticle SET Cost = 4;\n\nUPDATE NoSuchTable\nSET Cost = 5;\n"));
    b.file(QStringLiteral("QELInf.ini"),
           pkgtest::descriptor({QStringLiteral("one=1"), QStringLiteral("two=2"), QStringLiteral("three=3")}));
    const QString message = importBuilt(b);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Nothing of the package was imported. three.sql, line 3: ")))
        << message.toStdString();
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt(), 0);
}

TEST_P(PackageImportTest, ADataFileErrorNamesItsLineAndKeepsNothing)
{
    PackageBuilder b;
    b.file(QStringLiteral("GRArticle.qeldata"),
           pkgtest::articleFile({QStringLiteral("A1\tHammer"), QStringLiteral("A2\tSaw\tonly two columns")}));
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
    const QString message = importBuilt(b);
    EXPECT_TRUE(message.contains(QStringLiteral("The file GRArticle.qeldata, line 5:"))) << message.toStdString();
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt(), 0);
}

// The data pass gives the progress window its turn between batches of rows
// (so it paints and reads its Cancel); a cancel there, after rows were
// written, takes everything back.
TEST_P(PackageImportTest, ACancelBetweenTheSlicesOfTheDataPassKeepsNothing)
{
    PackageBuilder b;
    b.file(QStringLiteral("GRArticle.qeldata"), pkgtest::manyArticles(250));
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
    const auto package = openPackage(b.pack(QStringLiteral("p.qelpack")), {pkgtest::trusted(b)});
    struct Case {
        const char* what;
        int cancelAt;   // the slice of the data pass answered with a cancel; 0 none
        int articles;   // afterwards
    };
    const Case cases[] = {{"cancelled after the first hundred rows", 2, 0}, {"not cancelled", 0, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dstest::rawExec(db, QStringLiteral("DELETE FROM GRArticle"));
        int slices = 0;
        const QString message = importOpened(*admin, package, [&](int code, int value) {
            if (code != 4 || value != 0)
                return true;
            ++slices;
            return slices != c.cancelAt;
        });
        EXPECT_EQ(message.isEmpty(), c.cancelAt == 0) << message.toStdString();
        // Three batches of rows and the file's end: four turns while the rows were written.
        EXPECT_EQ(slices, c.cancelAt ? c.cancelAt : 4);
        EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt(), c.articles);
    }
}

TEST_P(PackageImportTest, NewNavigatorRowsReachTheOtherAdministratorsOnly)
{
    const int32_t boss = addUser(admin, QStringLiteral("Boss"), QStringLiteral("pw"), true);
    PackageBuilder b;
    b.file(QStringLiteral("QELTree.qeldata"),
           QStringLiteral("table\tQELTree\nkey\tQELIndex\ncolumns\tQELIndex\tName\nPKG1\tOne\nPKG2\tTwo\n"));
    // The built-in administrator gets both folders; Boss has his own row
    // for the second (no folder rights), which stays as it is.
    b.file(QStringLiteral("QELUTrees.qeldata"),
           QStringLiteral("table\tQELUTrees\nkey\tIDQELUser,IDQELTree\n"
                          "columns\tIDQELUser>QELUser.Name\tIDQELTree>QELIndex\tMakeFolder\tDelFolder\tQELTreeSortNo\n"
                          "Admin\tPKG1\t1\t1\t4\nAdmin\tPKG2\t1\t0\t5\nBoss\tPKG2\t0\t0\t9\n"));
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
    ASSERT_EQ(importBuilt(b), QString());
    const QString sql = QStringLiteral(
        "SELECT u.Name, t.QELIndex, CASE WHEN r.MakeFolder THEN 1 ELSE 0 END, CASE WHEN r.DelFolder THEN 1 ELSE 0 END, "
        "r.QELTreeSortNo FROM QELUTrees r "
        "JOIN QELUser u ON u.ID = r.IDQELUser JOIN QELTree t ON t.ID = r.IDQELTree "
        "WHERE t.QELIndex LIKE 'PKG%' ORDER BY u.Name, t.QELIndex");
    EXPECT_EQ(rows(sql), QStringLiteral("Admin:PKG1:1:1:4,Admin:PKG2:1:0:5,Boss:PKG1:1:1:4,Boss:PKG2:0:0:9"));
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser = %1").arg(clerkId))
                  .toInt(),
              dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser = %1 AND IDQELTree IS NULL")
                                       .arg(clerkId))
                  .toInt());
    (void)boss;
}

}  // namespace

DS_ON_BOTH_BACKENDS(PackageImportTest);
