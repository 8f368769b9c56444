/*
 * Makes, deletes, adopts and sorts the folders of the QELTree table under the rights rows of
 * QELUTrees. Each change has two ways: when the database server holds the rights, the method only
 * calls a qel_folder_ function there; otherwise it checks the rules itself and then writes the
 * rows and the audit entry under one commit. ownerFunctions builds those server functions from the
 * same rights-row templates and depth limit, so a rule changed in one way has to be changed in the
 * other. The functions must be in the database before a session takes the first way.
 */
#include "components/dataserver/access/folder_rights.h"

#include "components/dataserver/access/audit_triggers.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"

namespace qel::ds::folderops {

namespace {

// The rights column of the parent's rights row each change needs.
enum class Need : uint8_t { MakeFolder, DelFolder };

// A column name cannot be bound as a parameter, so it comes from this fixed pair and goes into the
// statement as text.
const char* columnOf(Need need)
{
    return need == Need::MakeFolder ? "MakeFolder" : "DelFolder";
}

// Whether the user's rights row of the folder (0: the top level) gives the
// right; administrators pass.
bool mayChange(Session& s, int32_t folderId, Need need)
{
    if (s.admin)
        return true;
    // NULL and 0 both stand for the top level in the rights rows, so COALESCE lets folder 0 find
    // either. Should the user have several rows for the folder, one that gives the right is
    // enough; with no row the answer is no.
    const ResultSet rs = s.query(QStringLiteral("SELECT %1 FROM %2 WHERE IDQELUser = ? AND COALESCE(IDQELTree, 0) = ?")
                                     .arg(QLatin1String(columnOf(need)), s.q(QStringLiteral("QELUTrees"))),
                                 {QVariant(s.userId), QVariant(folderId)});
    for (const auto& row : rs.rows)
        if (s.value(row[0], ColumnType::Boolean).isTrue())
            return true;
    return false;
}

// The top level is 0 in the calls but NULL in a folder's row, as it is no folder that a row could
// refer to.
QVariant folderOrNull(int32_t id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

// The column goes into the statement unquoted, so callers pass fixed names. The top level has no
// row of its own, which is why callers test for a parent of 0 before they ask here.
bool exists(Session& s, const QString& table, const QString& column, int32_t id)
{
    return !s.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(s.q(table), column), {QVariant(id)}).empty();
}

// The names a new folder takes in every language its row has a column for
// from the start (the navigator shows the others through its fall-backs).
const char* const kNameColumns[] = {"Name", "NameENG", "NameEST", "NameRUS", "NameLAT"};

// The maker's rights row of a folder: every right in it (the statement with
// the user and the folder as %1 and %2).
const char* const kMakerRow = "INSERT INTO %3 (IDQELUser, IDQELTree, MakeFolder, DelFolder, MakeShortC, DelShortC, "
                              "SetPrperty, QELTreeSortNo) VALUES (%1, %2, TRUE, TRUE, TRUE, TRUE, TRUE, 0)";

// The two question marks take the places of %1 and %2, so the binds are the user first and the
// folder second.
void giveMakerRights(Session& s, int32_t folderId)
{
    s.exec(QString::fromLatin1(kMakerRow).arg(QStringLiteral("?"), QStringLiteral("?"), s.q(QStringLiteral("QELUTrees"))),
           {QVariant(s.userId), QVariant(folderId)});
}

// Every other user's rights row of the parent, copied to the folder (the
// parent and the folder as %1 and %2).
const char* const kCopiedRows =
    "INSERT INTO %3 (IDQELUser, IDQELTree, MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, QELTreeSortNo) "
    "SELECT IDQELUser, %2, MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, 0 FROM %3 "
    "WHERE COALESCE(IDQELTree, 0) = %1 AND IDQELUser <> %4";

// How many parents a folder may be below the one it is adopted under.
constexpr int kMaxDepth = 64;

}  // namespace

int32_t createFolder(Session& s, int32_t parentId, const QString& name)
{
    // Trimming comes before both ways, so a name of blanks alone is refused whichever one is
    // taken.
    const QString folderName = name.trimmed();
    if (folderName.isEmpty())
        fail(err::BadArgument, QStringLiteral("a folder needs a name"));
    // The function makes the checks, the rows and the audit entry by itself, so nothing below may
    // run as well.
    if (s.serverHoldsRights) {
        const ResultSet rs = s.query(QStringLiteral("SELECT qel_folder_create(CAST(? AS integer), CAST(? AS text))"),
                                     {QVariant(parentId), QVariant(folderName)});
        return rs.empty() ? 0 : rs.rows[0][0].toInt();
    }
    if (parentId != 0 && !exists(s, QStringLiteral("QELTree"), QStringLiteral("ID"), parentId))
        fail(err::RuleRefused, QStringLiteral("there is no folder %1").arg(parentId));
    if (!mayChange(s, parentId, Need::MakeFolder))
        fail(err::PermissionDenied, QStringLiteral("no right to make folders in folder %1").arg(parentId));
    TxLevel tx(s);
    QStringList columns;
    QStringList places;
    Binds binds;
    // The five columns all get the same name, which makes five places and five binds. The parent
    // is added to the binds last, as the sixth, because its place ends the list of values.
    for (const char* column : kNameColumns) {
        columns << QLatin1String(column);
        places << QStringLiteral("?");
        binds.emplace_back(folderName);
    }
    const int32_t id = int32_t(s.backend->insertReturningId(
        QStringLiteral("INSERT INTO %1 (%2, IDQELTree) VALUES (%3, ?)")
            .arg(s.q(QStringLiteral("QELTree")), columns.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))),
        [&] {
            binds.push_back(folderOrNull(parentId));
            return binds;
        }(),
        s.q(QStringLiteral("ID"))));
    // The rights row needs the new ID, so it follows the insert. Only the maker gets one here;
    // other users who are no administrators have no rights row in the folder yet.
    giveMakerRights(s, id);
    audit::writeEntry(s, audit::Added, QStringLiteral("QELTree"), id, folderName);
    tx.commit();
    return id;
}

void deleteFolder(Session& s, int32_t folderId)
{
    if (s.serverHoldsRights) {
        s.query(QStringLiteral("SELECT qel_folder_delete(CAST(? AS integer))"), {QVariant(folderId)});
        return;
    }
    const ResultSet rs = s.query(
        QStringLiteral("SELECT COALESCE(IDQELTree, 0), QELIndex, Name FROM %1 WHERE ID = ?").arg(s.q(QStringLiteral("QELTree"))),
        {QVariant(folderId)});
    if (rs.empty())
        fail(err::RuleRefused, QStringLiteral("there is no folder %1").arg(folderId));
    // This stands before the rights check, so it stops administrators too. A folder with no index
    // reads as an empty text and passes; the case of the letters does not matter.
    if (rs.rows[0][1].toString().startsWith(QLatin1String("QEL"), Qt::CaseInsensitive))
        fail(err::PermissionDenied, QStringLiteral("folder %1 is a system folder").arg(folderId));
    // The right is asked of the folder's parent, not of the folder itself: deleting folder 12
    // inside folder 5 needs DelFolder in the user's row for 5, and a top-level folder needs it in
    // the row for 0.
    if (!mayChange(s, rs.rows[0][0].toInt(), Need::DelFolder))
        fail(err::PermissionDenied, QStringLiteral("no right to delete folder %1").arg(folderId));
    if (exists(s, QStringLiteral("QELTree"), QStringLiteral("IDQELTree"), folderId)
        || exists(s, QStringLiteral("QELShortcut"), QStringLiteral("IDQELTree"), folderId))
        fail(err::RuleRefused, QStringLiteral("folder %1 is not empty").arg(folderId));
    TxLevel tx(s);
    // Every user's rights rows go with the folder.
    s.exec(QStringLiteral("DELETE FROM %1 WHERE IDQELTree = ?").arg(s.q(QStringLiteral("QELUTrees"))), {QVariant(folderId)});
    s.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(s.q(QStringLiteral("QELTree"))), {QVariant(folderId)});
    // The name was read before the deletes, since the row is gone by now.
    audit::writeEntry(s, audit::Deleted, QStringLiteral("QELTree"), folderId, rs.rows[0][2].toString());
    tx.commit();
}

int adoptFolders(Session& s, int32_t parentId, const std::vector<int32_t>& folderIds)
{
    if (s.serverHoldsRights) {
        // One function call a folder, all of them in one transaction.
        TxLevel tx(s);
        int adopted = 0;
        for (int32_t id : folderIds) {
            const ResultSet rs = s.query(QStringLiteral("SELECT qel_folder_adopt(CAST(? AS integer), CAST(? AS integer))"),
                                         {QVariant(parentId), QVariant(id)});
            // FALSE means the folder had rights rows already; it is passed over and not counted,
            // as in the loop further down.
            if (!rs.empty() && s.value(rs.rows[0][0], ColumnType::Boolean).isTrue())
                ++adopted;
        }
        tx.commit();
        return adopted;
    }
    if (parentId != 0 && !exists(s, QStringLiteral("QELTree"), QStringLiteral("ID"), parentId))
        fail(err::RuleRefused, QStringLiteral("there is no folder %1").arg(parentId));
    if (!mayChange(s, parentId, Need::MakeFolder))
        fail(err::PermissionDenied, QStringLiteral("no right to make folders in folder %1").arg(parentId));
    const QString tree = s.q(QStringLiteral("QELTree"));
    const QString rights = s.q(QStringLiteral("QELUTrees"));
    TxLevel tx(s);
    int adopted = 0;
    // The commit comes only after the loop, so one refused folder ends the call before any of the
    // others is committed. An ID given twice is adopted once, because the second time its rights
    // rows are found.
    for (int32_t id : folderIds) {
        const ResultSet rs = s.query(
            QStringLiteral("SELECT COALESCE(IDQELTree, 0), QELIndex, Name FROM %1 WHERE ID = ?").arg(tree), {QVariant(id)});
        if (rs.empty())
            fail(err::RuleRefused, QStringLiteral("there is no folder %1").arg(id));
        if (rs.rows[0][1].toString().startsWith(QLatin1String("QEL"), Qt::CaseInsensitive))
            fail(err::PermissionDenied, QStringLiteral("folder %1 is a system folder").arg(id));
        // Only folders below the parent.
        int32_t above = rs.rows[0][0].toInt();
        // Climbs from the folder's parent until it meets parentId. With folder 12 in 9 and 9 in 5,
        // adopting under 5 starts at 9, reads one row and stops at 5. Reaching the top level first
        // means the folder lies elsewhere, but with parentId 0 the loop condition ends the climb
        // there as a success. The depth limit also ends a climb through folders that contain each
        // other in a ring, which would never reach 0.
        for (int depth = 0; above != parentId; ++depth) {
            if (above == 0 || depth == kMaxDepth)
                fail(err::PermissionDenied, QStringLiteral("folder %1 is not below folder %2").arg(id).arg(parentId));
            const ResultSet up =
                s.query(QStringLiteral("SELECT COALESCE(IDQELTree, 0) FROM %1 WHERE ID = ?").arg(tree), {QVariant(above)});
            above = up.empty() ? 0 : up.rows[0][0].toInt();
        }
        // Any rights row, whoever's, marks the folder as already set up, so existing rights are
        // not overwritten. A folder made by createFolder has its maker's row from the start.
        if (exists(s, QStringLiteral("QELUTrees"), QStringLiteral("IDQELTree"), id))
            continue;
        // Binds go by the order of the question marks in the finished text, not by the numbers of
        // the places: the folder stands in the select list, then come the parent and the user in
        // the condition. The user's own row is left out of the copy because giveMakerRights adds
        // his with every right, and he would otherwise have two.
        s.exec(QString::fromLatin1(kCopiedRows)
                   .arg(QStringLiteral("CAST(? AS integer)"), QStringLiteral("CAST(? AS integer)"), rights,
                        QStringLiteral("CAST(? AS integer)")),
                      {QVariant(id), QVariant(parentId), QVariant(s.userId)});
        giveMakerRights(s, id);
        audit::writeEntry(s, audit::Changed, QStringLiteral("QELTree"), id, rs.rows[0][2].toString(),
                          QStringLiteral("QELUTrees"));
        ++adopted;
    }
    tx.commit();
    return adopted;
}

void setSortNumber(Session& s, int32_t rightsRowId, int32_t sortNumber)
{
    if (s.serverHoldsRights) {
        s.query(QStringLiteral("SELECT qel_folder_sortno(CAST(? AS integer), CAST(? AS integer))"),
                {QVariant(rightsRowId), QVariant(sortNumber)});
        return;
    }
    QString sql = QStringLiteral("UPDATE %1 SET QELTreeSortNo = ? WHERE ID = ?").arg(s.q(QStringLiteral("QELUTrees")));
    Binds binds{QVariant(sortNumber), QVariant(rightsRowId)};
    // An administrator may sort any user's row, others only their own. The user is appended to the
    // binds last, matching the condition appended to the statement.
    if (!s.admin) {
        sql += QStringLiteral(" AND IDQELUser = ?");
        binds.emplace_back(s.userId);
    }
    TxLevel tx(s);
    // No changed row means that the ID does not exist or that the row is another user's; the error
    // does not tell which.
    if (s.exec(sql, binds) == 0)
        fail(err::PermissionDenied, QStringLiteral("row %1 is no rights row of the user").arg(rightsRowId));
    audit::writeEntry(s, audit::Changed, QStringLiteral("QELUTrees"), rightsRowId, QString(),
                      QStringLiteral("QELTreeSortNo=%1").arg(sortNumber));
    tx.commit();
}

// The functions run as their owner (SECURITY DEFINER), so they reach the tables whatever rights
// the login has, and qel_uid() tells them who asks. Their error codes go with the errors raised
// above: 42501 where those say PermissionDenied, 23503 where they say RuleRefused. The percent
// signs in the RAISE messages have no digit after them, so arg leaves them for PostgreSQL to fill.
QStringList ownerFunctions(Session& s)
{
    const QString tree = s.q(QStringLiteral("QELTree"));
    const QString rights = s.q(QStringLiteral("QELUTrees"));
    const QString shortcuts = s.q(QStringLiteral("QELShortcut"));
    const QString users = s.q(QStringLiteral("QELUser"));
    // The same rules as above, as the database server keeps them: the
    // user's rights row of the folder (0: the top level), or an administrator.
    const QString mayChange =
        QStringLiteral("CREATE OR REPLACE FUNCTION qel_folder_right(folder integer, make boolean) RETURNS boolean "
                       "LANGUAGE sql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $$ "
                       "SELECT COALESCE((SELECT IsAdmin FROM %1 WHERE ID = qel_uid()), FALSE) OR EXISTS (SELECT 1 FROM %2 "
                       "WHERE IDQELUser = qel_uid() AND COALESCE(IDQELTree, 0) = folder "
                       "AND CASE WHEN make THEN MakeFolder ELSE DelFolder END) $$")
            .arg(users, rights);
    // The maker's row is the same template as in giveMakerRights, with qel_uid() and the variable
    // k in place of the question marks. It follows the insert that sets k. NULLIF turns a parent
    // of 0 into NULL, as folderOrNull does.
    const QString create =
        QStringLiteral("CREATE OR REPLACE FUNCTION qel_folder_create(parent_id integer, folder_name text) RETURNS integer "
                       "LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$ DECLARE k integer; BEGIN "
                       "IF parent_id <> 0 AND NOT EXISTS (SELECT 1 FROM %1 WHERE ID = parent_id) THEN "
                       "RAISE EXCEPTION 'there is no folder %', parent_id USING ERRCODE = '23503'; END IF; "
                       "IF NOT qel_folder_right(parent_id, TRUE) THEN "
                       "RAISE EXCEPTION 'no right to make folders in folder %', parent_id USING ERRCODE = '42501'; END IF; "
                       "INSERT INTO %1 (Name, NameENG, NameEST, NameRUS, NameLAT, IDQELTree) VALUES (folder_name, "
                       "folder_name, folder_name, folder_name, folder_name, NULLIF(parent_id, 0)) RETURNING ID INTO k; "
                       "%2; %3 RETURN k; END $$")
            .arg(tree, QString::fromLatin1(kMakerRow).arg(QStringLiteral("qel_uid()"), QStringLiteral("k"), rights),
                 audit::ownerEntryStatement(s, audit::Added, QStringLiteral("QELTree"), QStringLiteral("k"),
                                            QStringLiteral("folder_name")));
    // NOT FOUND speaks of the last statement run, so its test has to follow the SELECT directly.
    // The parent, the index and the name are kept in variables; the audit entry uses the name
    // after the row is deleted.
    const QString remove =
        QStringLiteral("CREATE OR REPLACE FUNCTION qel_folder_delete(folder_id integer) RETURNS boolean "
                       "LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$ "
                       "DECLARE p integer; ix text; nm text; BEGIN "
                       "SELECT COALESCE(IDQELTree, 0), COALESCE(QELIndex, ''), Name INTO p, ix, nm FROM %1 WHERE ID = folder_id; "
                       "IF NOT FOUND THEN RAISE EXCEPTION 'there is no folder %', folder_id USING ERRCODE = '23503'; END IF; "
                       "IF upper(left(ix, 3)) = 'QEL' THEN "
                       "RAISE EXCEPTION 'folder % is a system folder', folder_id USING ERRCODE = '42501'; END IF; "
                       "IF NOT qel_folder_right(p, FALSE) THEN "
                       "RAISE EXCEPTION 'no right to delete folder %', folder_id USING ERRCODE = '42501'; END IF; "
                       "IF EXISTS (SELECT 1 FROM %1 WHERE IDQELTree = folder_id) "
                       "OR EXISTS (SELECT 1 FROM %3 WHERE IDQELTree = folder_id) THEN "
                       "RAISE EXCEPTION 'folder % is not empty', folder_id USING ERRCODE = '23503'; END IF; "
                       "DELETE FROM %2 WHERE IDQELTree = folder_id; DELETE FROM %1 WHERE ID = folder_id; "
                       "%4 RETURN TRUE; END $$")
            .arg(tree, rights, shortcuts,
                 audit::ownerEntryStatement(s, audit::Deleted, QStringLiteral("QELTree"), QStringLiteral("folder_id"),
                                            QStringLiteral("nm")));
    // The condition on the user and the IsAdmin test are one clause here, and COALESCE makes a
    // missing user row count as no administrator.
    const QString sortNumber =
        QStringLiteral("CREATE OR REPLACE FUNCTION qel_folder_sortno(row_id integer, sort_no integer) RETURNS boolean "
                       "LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$ BEGIN "
                       "UPDATE %1 SET QELTreeSortNo = sort_no WHERE ID = row_id AND (IDQELUser = qel_uid() "
                       "OR COALESCE((SELECT IsAdmin FROM %2 WHERE ID = qel_uid()), FALSE)); "
                       "IF NOT FOUND THEN RAISE EXCEPTION 'row % is no rights row of the user', row_id "
                       "USING ERRCODE = '42501'; END IF; %3 RETURN TRUE; END $$")
            .arg(rights, users,
                 audit::ownerEntryStatement(s, audit::Changed, QStringLiteral("QELUTrees"), QStringLiteral("row_id"),
                                            QStringLiteral("NULL")));
    // The first arg call fills %1 to %4 with texts, the next fills %5 with the depth limit and the
    // last fills %6 with the audit entry. Each takes the lowest numbers left, so a new place must
    // keep to this order. The loop climbs as the one in adoptFolders does, and the function
    // returns FALSE before writing anything when the folder has rights rows.
    const QString adopt =
        QStringLiteral("CREATE OR REPLACE FUNCTION qel_folder_adopt(parent_id integer, folder_id integer) RETURNS boolean "
                       "LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$ "
                       "DECLARE p integer; ix text; nm text; depth integer := 0; BEGIN "
                       "IF parent_id <> 0 AND NOT EXISTS (SELECT 1 FROM %1 WHERE ID = parent_id) THEN "
                       "RAISE EXCEPTION 'there is no folder %', parent_id USING ERRCODE = '23503'; END IF; "
                       "IF NOT qel_folder_right(parent_id, TRUE) THEN "
                       "RAISE EXCEPTION 'no right to make folders in folder %', parent_id USING ERRCODE = '42501'; END IF; "
                       "SELECT COALESCE(IDQELTree, 0), COALESCE(QELIndex, ''), Name INTO p, ix, nm FROM %1 WHERE ID = folder_id; "
                       "IF NOT FOUND THEN RAISE EXCEPTION 'there is no folder %', folder_id USING ERRCODE = '23503'; END IF; "
                       "IF upper(left(ix, 3)) = 'QEL' THEN "
                       "RAISE EXCEPTION 'folder % is a system folder', folder_id USING ERRCODE = '42501'; END IF; "
                       "WHILE p <> parent_id LOOP "
                       "IF p = 0 OR depth = %5 THEN RAISE EXCEPTION 'folder % is not below folder %', folder_id, parent_id "
                       "USING ERRCODE = '42501'; END IF; "
                       "p := COALESCE((SELECT COALESCE(IDQELTree, 0) FROM %1 WHERE ID = p), 0); depth := depth + 1; END LOOP; "
                       "IF EXISTS (SELECT 1 FROM %2 WHERE IDQELTree = folder_id) THEN RETURN FALSE; END IF; "
                       "%3; %4; %6 RETURN TRUE; END $$")
            .arg(tree, rights,
                 QString::fromLatin1(kCopiedRows).arg(QStringLiteral("parent_id"), QStringLiteral("folder_id"), rights,
                                                      QStringLiteral("qel_uid()")),
                 QString::fromLatin1(kMakerRow).arg(QStringLiteral("qel_uid()"), QStringLiteral("folder_id"), rights))
            .arg(kMaxDepth)
            .arg(audit::ownerEntryStatement(s, audit::Changed, QStringLiteral("QELTree"), QStringLiteral("folder_id"),
                                            QStringLiteral("nm")));
    // The revoke names a function that must exist, so it comes after the statements that create
    // them.
    return {mayChange, create, remove, sortNumber, adopt,
            // Only the other functions of the owner ask the rights rows.
            QStringLiteral("REVOKE ALL ON FUNCTION qel_folder_right(integer, boolean) FROM PUBLIC")};
}

// The functions a session calls directly; qel_folder_right is left out because only the others use
// it. PostgreSQL knows a function by its name and argument types, so these must match the
// definitions in ownerFunctions.
QStringList ownerFunctionSignatures()
{
    return {QStringLiteral("qel_folder_create(integer, text)"), QStringLiteral("qel_folder_delete(integer)"),
            QStringLiteral("qel_folder_sortno(integer, integer)"),
            QStringLiteral("qel_folder_adopt(integer, integer)")};
}

}  // namespace qel::ds::folderops
