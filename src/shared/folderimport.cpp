/*
 * Copies the tables of a template into the navigator below a chosen folder, within one
 * transaction. Folders are written first, one tree level at a time, and each folder ID of the file
 * is mapped to the ID of its copy. Shortcuts are then redirected through that map and written
 * together with the remaining tables. The counts gathered on the way are shown to the confirm
 * callback before the commit; a refusal or any other exception rolls everything back.
 */
#include "shared/folderimport.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace qel {

namespace {

bool isTable(const TableData& d, const char* name)
{
    return d.table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void dropColumn(TableData& d, const char* name)
{
    const int at = d.columnIndex(QLatin1String(name));
    if (at < 0)
        return;
    // Cells match columns by position, so both must lose the same index or the later values would
    // slide under the wrong column.
    d.columns.erase(d.columns.begin() + at);
    for (TableRow& row : d.rows)
        row.cells.removeAt(at);
}

// A plain column's cells (a link column's are no IDs of the file); nulls
// where the file has none.
QStringList cellsOf(const TableData& d, const char* name)
{
    // The list has one entry per row whatever the column holds, so callers can index it by row
    // number.
    QStringList out;
    const int at = d.columnIndex(QLatin1String(name));
    const bool plain = at >= 0 && !d.columns[std::size_t(at)].isLink();
    for (const TableRow& row : d.rows)
        out << (plain ? row.cells.value(at).trimmed() : QString());
    return out;
}

// The rows' parent folder as the last column, matched with the name.
int withFolderColumn(TableData& d)
{
    // The IDs are those of the file, not of the rows to be written. Callers must read what they
    // need of ID and IDQELTree with cellsOf before this removes them.
    for (const char* name : {"ID", "QELIndex", "IDQELTree"})
        dropColumn(d, name);
    TableColumn c;
    c.name = QStringLiteral("IDQELTree");
    // The added column stands nowhere in the file, so it borrows the line of the first column
    // left, or the key's line when there is none.
    c.line = d.columns.empty() ? d.keyLine : d.columns.front().line;
    d.columns.push_back(c);
    for (TableRow& row : d.rows)
        row.cells << QString();
    d.key = QStringList{QStringLiteral("IDQELTree"), QStringLiteral("Name")};
    return int(d.columns.size()) - 1;
}

QString folderCell(int32_t folderId)
{
    // 0 is the top level and becomes an empty cell, which childNamed turns into "IDQELTree IS
    // NULL".
    return folderId == 0 ? QString() : QString::number(folderId);
}

void add(TemplateCounts& total, const TemplateCounts& more)
{
    total.inserted += more.inserted;
    total.updated += more.updated;
    total.unchanged += more.unchanged;
    total.linked += more.linked;
    for (const TableCounts& t : more.tables) {
        // Folders are applied once per level, so the same table arrives several times. Levels that
        // insert 1 and 3 folders end as one entry with 4 inserted.
        auto it = std::find_if(total.tables.begin(), total.tables.end(), [&](const TableCounts& have) {
            return have.table.compare(t.table, Qt::CaseInsensitive) == 0;
        });
        if (it == total.tables.end()) {
            total.tables.push_back(t);
            continue;
        }
        it->inserted += t.inserted;
        it->updated += t.updated;
        it->unchanged += t.unchanged;
    }
    total.missing.insert(total.missing.end(), more.missing.begin(), more.missing.end());
}

// The folder import's refusals in the user's language (%1 the file, %2 why).
constexpr int kInFile = 3203;
constexpr int kFoldersNeedName = 3452;
constexpr int kFolderNotWritten = 3453;

[[noreturn]] void dataError(const TableData& d, const QString& what)
{
    throw Error(TemplateDataError, QStringLiteral("Template"),
                UIStrings::textOr(kInFile, QStringLiteral("The file %1: %2")).arg(d.file, what));
}

class FolderImport {
public:
    FolderImport(ds::QELServ& server, int32_t target) : m_server(server), m_conn(server.Connection()), m_target(target)
    {
        // importIntoFolder builds this object before it begins the transaction and uses the
        // connection without a test of its own, so a missing one has to stop here.
        if (!m_conn)
            throw Error(TemplateDataError, QStringLiteral("Template"), notConnectedText());
    }

    // A child can be written only when its parent's copy has an ID, hence the levels. With target
    // 50 and the rows A, B in A and C in B, the first pass puts A into 50, the second B into A's
    // copy, the third C into B's copy.
    void folders(TableData& d)
    {
        if (d.columnIndex(QStringLiteral("Name")) < 0)
            dataError(d, UIStrings::textOr(kFoldersNeedName, QStringLiteral("The folders need the column Name.")));
        // Both lists are read before withFolderColumn drops their columns. They stay indexed by
        // the row's place in the file.
        const QStringList ids = cellsOf(d, "ID");
        QStringList parents = cellsOf(d, "IDQELTree");
        const QSet<QString> inFile(ids.begin(), ids.end());
        const int folderColumn = withFolderColumn(d);
        // Looked up after withFolderColumn, whose removed columns shift those behind them.
        const int nameColumn = d.columnIndex(QStringLiteral("Name"));
        std::vector<bool> done(d.rows.size(), false);
        for (;;) {
            // The rows whose parent is known now: one level of the tree.
            TableData level = d;
            level.rows.clear();
            std::vector<std::size_t> from;
            for (std::size_t r = 0; r < d.rows.size(); ++r) {
                if (done[r])
                    continue;
                const QString& parent = parents.at(qsizetype(r));
                int32_t folder = m_target;
                // A row without a parent, with one that is not in this table, or with itself as
                // parent goes into the target. The test for empty comes first because rows without
                // an ID put an empty text into inFile.
                if (!parent.isEmpty() && inFile.contains(parent) && parent != ids.at(qsizetype(r))) {
                    auto it = m_copies.constFind(parent);
                    if (it == m_copies.constEnd())
                        continue;
                    folder = *it;
                }
                TableRow row = d.rows[r];
                row.cells[folderColumn] = folderCell(folder);
                level.rows.push_back(std::move(row));
                // Keeps the file row of each row in the level, which leads back to its ID once the
                // level is written.
                from.push_back(r);
                done[r] = true;
            }
            if (level.rows.empty()) {
                // Folders of the file that are each other's parents: the
                // first of them goes into the chosen folder.
                const auto waiting = std::find(done.begin(), done.end(), false);
                if (waiting == done.end())
                    break;
                // Clearing one parent breaks the circle: if 5 lies in 6 and 6 in 5, the next pass
                // puts 5 into the target and the one after puts 6 into 5's copy. Each pass thus
                // writes a row or frees one, so the loop ends.
                parents[waiting - done.begin()] = QString();
                continue;
            }
            add(m_counts, applyTableData(m_server, {level}));
            std::vector<int32_t> written;
            for (std::size_t i = 0; i < from.size(); ++i) {
                const TableRow& row = level.rows[i];
                // applyTableData gives back counts, not IDs, so the folder's ID is read back by
                // parent and name.
                const int32_t id = childNamed(row.cells[folderColumn], row.cells[nameColumn]);
                if (id == 0)
                    dataError(
                        d, UIStrings::textOr(kFolderNotWritten, QStringLiteral("The folder %1 could not be written."))
                               .arg(row.cells[nameColumn]));
                written.push_back(id);
                if (!ids.at(qsizetype(from[i])).isEmpty())
                    m_copies.insert(ids.at(qsizetype(from[i])), id);
            }
            m_conn->adoptFolders(m_target, written);
        }
    }

    // Shortcuts go into the copies of their folders, others into the chosen one.
    void shortcuts(TableData& d)
    {
        // Read before withFolderColumn drops the file's column. If folder 7 was copied as 112, a
        // shortcut in 7 gets "112"; one whose parent has no copy gets the target.
        const QStringList parents = cellsOf(d, "IDQELTree");
        const int folderColumn = withFolderColumn(d);
        for (std::size_t r = 0; r < d.rows.size(); ++r)
            d.rows[r].cells[folderColumn] = folderCell(m_copies.value(parents.at(qsizetype(r)), m_target));
        // Shortcuts alike in every value are one row of the folder's copy;
        // different shortcuts of one name are each a shortcut of their own.
        d.keysRepeat = true;
        // Rows are compared after their folder is set, so equal shortcuts in different copies both
        // stay. The first of equal rows is kept, and the order remains.
        std::vector<TableRow> rows;
        for (TableRow& row : d.rows)
            if (std::none_of(rows.begin(), rows.end(), [&](const TableRow& had) { return had.cells == row.cells; }))
                rows.push_back(std::move(row));
        d.rows = std::move(rows);
    }

    void rest(const std::vector<TableData>& files)
    {
        if (!files.empty())
            add(m_counts, applyTableData(m_server, files));
    }

    const TemplateCounts& counts() const { return m_counts; }

private:
    // The ID of the folder of that name in the parent (its text, "" the top level).
    int32_t childNamed(const QString& parent, const QString& name)
    {
        ds::ReadRequest r;
        r.source = QStringLiteral("QELTree");
        r.fields = {QStringLiteral("ID"), QStringLiteral("Name")};
        bool ok = false;
        // An empty parent is no number, so ok is false and the top level is searched.
        const int32_t parentId = parent.toInt(&ok);
        r.filter = ok ? QStringLiteral("IDQELTree = %1").arg(parentId) : QStringLiteral("IDQELTree IS NULL");
        int32_t found = 0;
        for (const std::vector<Variant>& row : m_conn->readRows(r).rows) {
            const QString have = row[1].toText();
            // An exact name wins at once. A name that differs only in case is remembered and used
            // if no exact one follows; 0 means neither was found.
            if (have == name)
                return row[0].toLongOr(0);
            if (found == 0 && have.compare(name, Qt::CaseInsensitive) == 0)
                found = row[0].toLongOr(0);
        }
        return found;
    }

    ds::QELServ& m_server;
    std::shared_ptr<ds::QELConnect> m_conn;
    // The chosen folder's ID, 0 for the top level.
    int32_t m_target;
    QHash<QString, int32_t> m_copies;   // a folder's ID in the file -> its copy's
    TemplateCounts m_counts;
};

}  // namespace

bool holdsNavigatorRows(const std::vector<TableData>& files)
{
    // The table's name alone decides; a table without rows counts too.
    return std::any_of(files.begin(), files.end(),
                       [](const TableData& d) { return isTable(d, "QELTree") || isTable(d, "QELShortcut"); });
}

TemplateCounts importIntoFolder(ds::QELServ& server, std::vector<TableData> files, int32_t folderId,
                                const ConfirmCounts& confirm)
{
    FolderImport import(server, folderId);
    std::shared_ptr<ds::QELConnect> conn = server.Connection();
    conn->BeginTrans();
    try {
        // Folders first: the shortcuts need their copies.
        std::vector<TableData> rest;
        // A pass of its own, since folder tables may stand after the shortcuts in the list.
        for (TableData& d : files)
            if (isTable(d, "QELTree"))
                import.folders(d);
        for (TableData& d : files) {
            if (isTable(d, "QELTree"))
                continue;
            if (isTable(d, "QELShortcut"))
                import.shortcuts(d);
            rest.push_back(std::move(d));
        }
        import.rest(rest);
        // The rows are already written here but not yet committed, so the counts are those of the
        // real work. A refusal takes the same way as a failure: rollback, then ImportDeclined
        // reaches the caller. Without a callback the import commits unasked.
        if (confirm && !confirm(import.counts()))
            throw Error(ImportDeclined, QStringLiteral("Template"), QStringLiteral("declined"));
        conn->CommitTrans();
    } catch (...) {
        // A failing rollback is reported and swallowed, so that the throw below still passes on
        // the error that stopped the import.
        try {
            conn->RollbackTrans();
        } catch (...) {
            reportIgnoredError();
        }
        throw;
    }
    return import.counts();
}

}  // namespace qel
