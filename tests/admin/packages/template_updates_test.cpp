// Template updates: the newest update chosen by its name, applied once when
// due (again by the repair's force), the stored queries' sort numbers
// renumbered, and a failed update neither recorded nor half applied.
#include "package_fixture.h"

#include "../admin_fixture.h"

#include "admin/database/template_updates.h"
#include "admin/shell/admin_texts.h"
#include "shared/msgbox.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace qel::admin;
using pkgtest::PackageBuilder;

// The name alone decides whether a file is an update: the prefix, the extension and eight digits
// forming a real day must all fit, whatever the case of the letters. Otherwise updateDate gives a
// null QDate, and two null dates compare equal, which lets the refusals stand in the same table.
TEST(TemplateUpdateNames, DateFromTheName)
{
    struct Case {
        const char* name;
        QDate date;
    };
    // 2024 is a leap year, so 20240229 is a day; 20230229 has eight digits but no such day exists.
    // The last three names fail on seven digits, on a letter among the digits and on the shortened
    // prefix.
    const Case cases[] = {
        {"Update_20100531.qelupdate", QDate(2010, 5, 31)},
        {"UPDATE_20240229.QELUPDATE", QDate(2024, 2, 29)},
        {"Update_20230229.qelupdate", QDate()},
        {"Update_2010053.qelupdate", QDate()},
        {"Update_x0100531.qelupdate", QDate()},
        {"Upd_20100531.qelupdate", QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(updates::updateDate(QLatin1String(c.name)), c.date) << c.name;
    // Counting back 39009 days from 19 October 2006 gives 30 December 1899, which is therefore day
    // 0 of the stored number.
    EXPECT_EQ(updates::dayNumber(QDate(2006, 10, 19)), 39009);
}

class TemplateUpdateTest : public admintest::AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        // A skip or a fatal failure in the base class returns from its own SetUp only, so this one
        // has to look for it before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // For the test that opens the database: nothing there passes a list of trusted signers, as
        // apply() below does.
        pkgtest::trust({pkgtest::trusted(b)});
    }
    void TearDown() override
    {
        // The folders are set outside the fixture object and outlive it. Left in place, they would
        // point the next test's open at a folder already removed.
        updates::setUpdateFolders({});
        AdminDbTest::TearDown();
    }
    // An update adding one article, written into the folder.
    void update(const QString& name, const QString& code, const QString& script = QString(),
                const QString& words = QString())
    {
        // A builder of its own for each package, so no file of an earlier call gets in, but with
        // the one signer and key the tests trust.
        PackageBuilder p(b.signer);
        p.key = b.key;
        if (!words.isEmpty())
            p.file(QStringLiteral("QELLanguage.qeldata"), words);
        p.file(QStringLiteral("GRArticle.qeldata"), pkgtest::articleFile({code + QStringLiteral("\tFrom ") + name}));
        QStringList positions;
        if (!script.isEmpty()) {
            p.file(QStringLiteral("fix.sql"), script);
            // The descriptor lists the script without its extension, together with its position.
            positions << QStringLiteral("fix=1");
        }
        p.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor(positions));
        const QString built = p.pack(name);
        // QFile::copy does not overwrite, so a test can use a name once. A failure here ends this
        // helper, not the test that called it.
        ASSERT_TRUE(QFile::copy(built, folder.filePath(name)));
    }
    updates::Result apply(bool force)
    {
        return updates::apply(*admin, {folder.path()}, force, {pkgtest::trusted(b)});
    }
    int lastUpdate() const
    {
        // No stored option reads as 0, while a value that is no number gives -1, so a test
        // expecting 0 also notices a spoilt entry.
        return admin->Connection()->ReadOption(0, QStringLiteral("DATABASE"), QStringLiteral("LASTUPDATE"),
                                               qel::Variant(0)).toLongOr(-1);
    }
    QString articles() const { return dstest::rawRows(db, QStringLiteral("SELECT Code FROM GRArticle ORDER BY Code")); }

    PackageBuilder b;
    QTemporaryDir folder;
};

TEST_P(TemplateUpdateTest, NewestAppliedOnceAndAgainByForce)
{
    update(QStringLiteral("Update_20100101.qelupdate"), QStringLiteral("OLD"));
    update(QStringLiteral("update_20200531.QELUPDATE"), QStringLiteral("NEW"));
    // Rows of the stored queries out of their numbers.
    dstest::rawExec(db, QStringLiteral("INSERT INTO BQList (Code, Name, SYS_FLAGS) VALUES ('L1', 'List', 0)"));
    const QString list = dstest::rawValue(db, QStringLiteral("SELECT ID FROM BQList WHERE Code = 'L1'")).toString();
    // Field keeps the number a row started with, so the row can still be told after the
    // renumbering. The two 4s check that duplicates are parted.
    for (const char* sortNo : {"9", "4", "4", "20"})
        dstest::rawExec(db, QStringLiteral("INSERT INTO BQListRow (IDBQList, SortNo, SYS_FLAGS, Field) VALUES (%1, %2, 0, '%2')")
                                .arg(list, QLatin1String(sortNo)));

    updates::Result r = apply(false);
    EXPECT_EQ(r.outcome, updates::Outcome::Applied) << r.message.toStdString();
    EXPECT_TRUE(r.file.endsWith(QLatin1String("update_20200531.QELUPDATE")));
    EXPECT_EQ(articles(), QStringLiteral("NEW"));
    EXPECT_EQ(lastUpdate(), updates::dayNumber(QDate(2020, 5, 31)));
    // In the order of the old numbers 4, 4, 9, 20 the rows get 1, 2, 3, 4: the duplicates are
    // parted and the gaps closed.
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT Field, SortNo FROM BQListRow ORDER BY SortNo")),
              QStringLiteral("4:1,4:2,9:3,20:4"));
    // The older file stays where it is.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("Update_20100101.qelupdate"))));

    // With its article deleted, a second run of the update would show. The recorded day holds the
    // plain call back, and force passes over that record.
    dstest::rawExec(db, QStringLiteral("DELETE FROM GRArticle"));
    EXPECT_EQ(apply(false).outcome, updates::Outcome::NothingToDo);
    EXPECT_EQ(articles(), QString());
    EXPECT_EQ(apply(true).outcome, updates::Outcome::Applied);
    EXPECT_EQ(articles(), QStringLiteral("NEW"));
}

TEST_P(TemplateUpdateTest, AFailedUpdateIsNeitherRecordedNorHalfApplied)
{
    update(QStringLiteral("Update_20300101.qelupdate"), QStringLiteral("BAD"),
           QStringLiteral("UPDATE GRArticle SET Cost = 1;\nUPDATE NoSuchTable SET Cost = 2;\n"));
    const updates::Result r = apply(false);
    EXPECT_EQ(r.outcome, updates::Outcome::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("Update_20300101.qelupdate"))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("fix.sql, line 2"))) << r.message.toStdString();
    EXPECT_EQ(articles(), QString());
    // With no day recorded, the update still counts as due at the next attempt.
    EXPECT_EQ(lastUpdate(), 0);
}

TEST_P(TemplateUpdateTest, TheServerReadsTheNewTranslations)
{
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELLanguage (Name, ENG) VALUES ('Walkword', 'Old')"));
    // Reading the word before the update gives the server the chance to keep the old text, which
    // the last check would then catch.
    EXPECT_EQ(admin->TranslateText(QStringLiteral("Walkword"), 2, 3), QStringLiteral("Old"));
    // The head of the file names the table, its key and its columns; the row whose key is Walkword
    // then replaces the existing 'Old'.
    update(QStringLiteral("Update_20200531.qelupdate"), QStringLiteral("W"), QString(),
           QStringLiteral("table\tQELLanguage\nkey\tName\ncolumns\tName\tENG\nWalkword\tNew\n"));
    ASSERT_EQ(apply(false).outcome, updates::Outcome::Applied);
    EXPECT_EQ(admin->TranslateText(QStringLiteral("Walkword"), 2, 3), QStringLiteral("New"));
}

TEST_P(TemplateUpdateTest, OpeningTheDatabaseAppliesTheDueUpdate)
{
    update(QStringLiteral("Update_20200531.qelupdate"), QStringLiteral("OPENED"));
    updates::setUpdateFolders({folder.path()});
    admintest::ScriptedAnswers answers;
    // The answers are laid in beforehand, since a message box would otherwise wait for a user.
    answers.answer({qel::answer::OK, qel::answer::OK, qel::answer::OK});
    ASSERT_EQ(open(), QString());
    EXPECT_EQ(articles(), QStringLiteral("OPENED"));
    EXPECT_EQ(lastUpdate(), updates::dayNumber(QDate(2020, 5, 31)));
    // The administrator is told which update was applied.
    EXPECT_TRUE(answers.asked().contains(
        adminText(admintext::UpdateApplied, {QStringLiteral("Update_20200531.qelupdate")})))
        << answers.asked().join(QStringLiteral(" | ")).toStdString();
}

DS_ON_BOTH_BACKENDS(TemplateUpdateTest);
