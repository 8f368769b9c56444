// The navigator's folders as an ordinary user changes them through the
// server: the places of his own rights rows, a new folder with his rights row
// and a folder deleted with every user's rights rows, imported folders
// adopted with the rights rows of their parent's users, each under the folder
// rights of his QELUTrees rows; administrators as before. Both database kinds
// (on PostgreSQL the owner's functions do the work, as the user's login holds
// nothing on QELUTrees).
#include "ds_fixture.h"

namespace {

using namespace dstest;
using qel::Variant;

class DsFolderRights : public ClerkTest {
protected:
    void SetUp() override
    {
        ClerkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto a = admin->Connection();
        open = folder(QStringLiteral("Open"), 0);
        closed = folder(QStringLiteral("Closed"), 0);
        system = folder(QStringLiteral("System"), open, QStringLiteral("QELSystem"));
        // The clerk: a top-level row without rights, folders and their
        // deletion in "Open", nothing in "Closed".
        clerkTop = rightsRow(clerkId, 0, false);
        clerkOpen = rightsRow(clerkId, open, true);
        rightsRow(clerkId, closed, false);
        adminOpen = rightsRow(adminId(), open, true);
    }
    int32_t adminId() { return rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Admin'")).toInt(); }
    int32_t folder(const QString& name, int32_t parent, const QString& index = QString())
    {
        return admin->Connection()->insertRow(QStringLiteral("QELTree"), {"Name", "IDQELTree", "QELIndex"},
                                              {Variant(name), parent ? Variant(parent) : Variant::null(), Variant(index)});
    }
    int32_t rightsRow(int32_t user, int32_t folderId, bool folders)
    {
        return admin->Connection()->insertRow(
            QStringLiteral("QELUTrees"), {"IDQELUser", "IDQELTree", "MakeFolder", "DelFolder"},
            {Variant(user), folderId ? Variant(folderId) : Variant::null(), Variant(folders), Variant(folders)});
    }
    int count(const QString& sql) { return rawValue(db, sql).toInt(); }
    QString sortNo(int32_t row)
    {
        return rawValue(db, QStringLiteral("SELECT QELTreeSortNo FROM QELUTrees WHERE ID = %1").arg(row)).toString();
    }

    int32_t open = 0, closed = 0, system = 0;
    int32_t clerkTop = 0, clerkOpen = 0, adminOpen = 0;
};

TEST_P(DsFolderRights, AUserPlacesHisOwnRowsOnly)
{
    auto c = clerk->Connection();
    EXPECT_EQ(errorOf([&] { c->setFolderSortNumber(clerkOpen, 5); }), 0);
    EXPECT_EQ(errorOf([&] { c->setFolderSortNumber(clerkTop, 6); }), 0);
    EXPECT_EQ(sortNo(clerkOpen), QStringLiteral("5"));
    EXPECT_EQ(sortNo(clerkTop), QStringLiteral("6"));
    // Another user's row, and a row that is not there.
    EXPECT_EQ(errorOf([&] { c->setFolderSortNumber(adminOpen, 7); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->setFolderSortNumber(999999, 7); }), dserr::PermissionDenied);
    EXPECT_EQ(sortNo(adminOpen), QStringLiteral("0"));
    // Row by row the rights columns stay closed to him.
    EXPECT_EQ(errorOf([&] { c->updateRow(QStringLiteral("QELUTrees"), clerkOpen, {"QELTreeSortNo"}, {Variant(8)}); }),
              dserr::PermissionDenied);
    // An administrator places any row.
    EXPECT_EQ(errorOf([&] { admin->Connection()->setFolderSortNumber(clerkOpen, 9); }), 0);
    EXPECT_EQ(sortNo(clerkOpen), QStringLiteral("9"));
}

TEST_P(DsFolderRights, AUserMakesFoldersWhereHisRightsAllow)
{
    auto c = clerk->Connection();
    int32_t mine = 0;
    EXPECT_EQ(errorOf([&] { mine = c->createFolder(open, QStringLiteral("  Mine ")); }), 0);
    ASSERT_GT(mine, 0);
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT Name, NameENG, NameEST, IDQELTree FROM QELTree WHERE ID = %1").arg(mine)),
              QStringLiteral("Mine:Mine:Mine:%1").arg(open));
    // His rights row of the new folder gives him every right.
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT IDQELUser, MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty "
                                         "FROM QELUTrees WHERE IDQELTree = %1")
                              .arg(mine)),
              QStringLiteral("%1:1:1:1:1:1").arg(clerkId));
    // And in it he makes the next one.
    EXPECT_EQ(errorOf([&] { c->createFolder(mine, QStringLiteral("Deeper")); }), 0);

    struct Refused {
        const char* what;
        int32_t parent;
        const char* name;
        int32_t error;
    };
    const Refused refused[] = {
        {"no right in the folder", closed, "x", dserr::PermissionDenied},
        {"no right at the top level", 0, "x", dserr::PermissionDenied},
        {"no such folder", 999999, "x", dserr::RuleRefused},
        {"no name", open, "  ", dserr::BadArgument},
    };
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM QELTree"));
    const int rowsBefore = count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees"));
    for (const Refused& r : refused)
        EXPECT_EQ(errorOf([&] { c->createFolder(r.parent, QString::fromLatin1(r.name)); }), r.error) << r.what;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELTree")), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees")), rowsBefore);

    // An administrator makes folders anywhere, as before.
    int32_t top = 0;
    EXPECT_EQ(errorOf([&] { top = admin->Connection()->createFolder(0, QStringLiteral("Top")); }), 0);
    EXPECT_GT(top, 0);
    EXPECT_EQ(errorOf([&] { admin->Connection()->createFolder(closed, QStringLiteral("In closed")); }), 0);
}

TEST_P(DsFolderRights, AUserDeletesEmptyUserFoldersWhereHisRightsAllowWithEveryRightsRow)
{
    auto c = clerk->Connection();
    const int32_t mine = c->createFolder(open, QStringLiteral("Mine"));
    const int32_t full = c->createFolder(open, QStringLiteral("Full"));
    c->createFolder(full, QStringLiteral("Child"));
    const int32_t withShortcut = c->createFolder(open, QStringLiteral("Shortcut"));
    admin->Connection()->insertRow(QStringLiteral("QELShortcut"), {"Name", "IDQELTree"},
                                   {Variant(QStringLiteral("sc")), Variant(withShortcut)});
    const int32_t inClosed = folder(QStringLiteral("In closed"), closed);
    // Another user's rights row of the folder goes with it.
    rightsRow(adminId(), mine, true);

    struct Refused {
        const char* what;
        int32_t folder;
        int32_t error;
    };
    const Refused refused[] = {
        {"no right in the parent", inClosed, dserr::PermissionDenied},
        {"a system folder", system, dserr::PermissionDenied},
        {"a sub-folder in it", full, dserr::RuleRefused},
        {"a shortcut in it", withShortcut, dserr::RuleRefused},
        {"no such folder", 999999, dserr::RuleRefused},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(errorOf([&] { c->deleteFolder(r.folder); }), r.error) << r.what;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE ID IN (%1, %2, %3, %4)")
                        .arg(inClosed).arg(system).arg(full).arg(withShortcut)),
              4);

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELTree = %1").arg(mine)), 2);
    EXPECT_EQ(errorOf([&] { c->deleteFolder(mine); }), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE ID = %1").arg(mine)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELTree = %1").arg(mine)), 0);

    // An administrator deletes where the clerk may not, still only empty user folders.
    EXPECT_EQ(errorOf([&] { admin->Connection()->deleteFolder(inClosed); }), 0);
    EXPECT_EQ(errorOf([&] { admin->Connection()->deleteFolder(system); }), dserr::PermissionDenied);
}

TEST_P(DsFolderRights, EachFolderChangeIsLoggedByItsUserInItsTransaction)
{
    auto c = clerk->Connection();
    const QString entries = QStringLiteral("SELECT Action, QELType, IDQELUser, COALESCE(Description, '') FROM QELLog "
                                           "WHERE QELType IN ('QELTree', 'QELUTrees') AND RecID = %1");
    const int32_t mine = c->createFolder(open, QStringLiteral("Logged"));
    EXPECT_EQ(rawRows(db, entries.arg(mine)), QStringLiteral("8:QELTree:%1:Logged").arg(clerkId));
    const int32_t row = count(QStringLiteral("SELECT ID FROM QELUTrees WHERE IDQELTree = %1").arg(mine));
    c->setFolderSortNumber(row, 5);
    EXPECT_EQ(rawRows(db, entries.arg(row)), QStringLiteral("4:QELUTrees:%1:").arg(clerkId));
    c->deleteFolder(mine);
    EXPECT_EQ(rawRows(db, entries.arg(mine)),
              QStringLiteral("8:QELTree:%1:Logged,16:QELTree:%1:Logged").arg(clerkId));
    // A refused change leaves no entry.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM QELLog"));
    EXPECT_NE(errorOf([&] { c->createFolder(closed, QStringLiteral("x")); }), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELLog")), before);
}

// Folders written below "Open" as an import writes them, without rights rows:
// adopted, each gets the clerk's row with every right and a copy of every
// other user's row of "Open"; refused ones write nothing, even the good ones
// of the same call.
TEST_P(DsFolderRights, ImportedFoldersAreAdoptedWithTheRightsOfTheirParentsUsers)
{
    auto c = clerk->Connection();
    const int32_t imported = folder(QStringLiteral("Imported"), open);
    const int32_t below = folder(QStringLiteral("Below"), imported);
    const int32_t inClosed = folder(QStringLiteral("In closed"), closed);
    const QString rowsOf = QStringLiteral("SELECT IDQELUser, MakeFolder, DelFolder, MakeShortC FROM QELUTrees "
                                          "WHERE IDQELTree = %1 ORDER BY IDQELUser");
    const QString none = rawRows(db, rowsOf.arg(imported));
    ASSERT_EQ(none, QString());

    struct Refused {
        const char* what;
        int32_t parent;
        std::vector<int32_t> folders;
        int32_t error;
    };
    const Refused refused[] = {
        {"no right to make folders in the parent", closed, {inClosed}, dserr::PermissionDenied},
        {"a folder not below the parent", open, {imported, inClosed}, dserr::PermissionDenied},
        {"a system folder", open, {imported, system}, dserr::PermissionDenied},
        {"no such folder", open, {imported, 999999}, dserr::RuleRefused},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(errorOf([&] { c->adoptFolders(r.parent, r.folders); }), r.error) << r.what;
        for (int32_t id : {imported, below, inClosed})
            EXPECT_EQ(rawRows(db, rowsOf.arg(id)), QString()) << r.what;
    }

    int adopted = 0;
    EXPECT_EQ(errorOf([&] { adopted = c->adoptFolders(open, {imported, below}); }), 0);
    EXPECT_EQ(adopted, 2);
    const QString yes = rawRows(db, QStringLiteral("SELECT MakeFolder FROM QELUTrees WHERE ID = %1").arg(clerkOpen));
    const QString no = rawRows(db, QStringLiteral("SELECT MakeShortC FROM QELUTrees WHERE ID = %1").arg(clerkOpen));
    const int32_t first = std::min(adminId(), clerkId);
    const auto rowOf = [&](int32_t user) {
        // The administrator's row of "Open" gives folders only; the clerk's own every right.
        return user == clerkId ? QStringLiteral("%1:%2:%2:%2").arg(user).arg(yes)
                               : QStringLiteral("%1:%2:%2:%3").arg(user).arg(yes, no);
    };
    const QString expected = rowOf(first) + QLatin1Char(',') + rowOf(first == clerkId ? adminId() : clerkId);
    for (int32_t id : {imported, below})
        EXPECT_EQ(rawRows(db, rowsOf.arg(id)), expected);
    // Folders that have rights rows are left as they are.
    EXPECT_EQ(c->adoptFolders(open, {imported, below}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELTree IN (%1, %2)").arg(imported).arg(below)), 4);
}

DS_ON_BOTH_BACKENDS(DsFolderRights);

}  // namespace
