/*
 * Writes an opened data package into the connected database. importPackage() parses the data files
 * first, then works inside one transaction: the table rows, the navigator rights copied from them,
 * the scripts, and the caller's inside step. The order matters, since the rights copy finds its
 * source rows by comparing IDs with the largest one noted before the rows went in.
 * importPackageFile() and importOpened() wrap this and turn refusals and exceptions into a
 * message, an empty string meaning success.
 */
#include "admin/database/package_import.h"

#include "components/dataserver/server/in_transaction.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"
#include "shared/pluginobject.h"
#include "shared/tabledata.h"
#include "shared/templatebuild.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

namespace qel::admin::package {

namespace {

// One step further; a cancel stops the import.
void step(const Progress& progress)
{
    // Without a callback nothing can cancel; with one, the throw carries the cancel out through
    // the nested calls.
    if (progress && !progress(4, 1))
        throw Error(TemplateCancelled, QStringLiteral("Import"), QStringLiteral("cancelled"));
}

int32_t largestRightsRow(ds::QELConnect& c)
{
    // MAX over an empty table gives one row holding NULL, for which toLongOr has the fallback 0;
    // every row with a positive ID then counts as added.
    const ds::RowSet rows = c.readSql(QStringLiteral("SELECT MAX(ID) AS MaxID FROM QELUTrees"));
    if (rows.rows.empty() || rows.rows.front().empty())
        return 0;
    return rows.rows.front().front().toLongOr(0);
}

// The rows the data pass added to QELUTrees copied to every administrator
// but the built-in one (QELIndex "Admin", any case) for the folders he has
// no row of; the number of rows written.
int copyNavigatorRights(ds::QELServ& server, ds::QELConnect& c, int32_t before)
{
    // The read puts ID before these fields, so row[1] is the user and row[2] the folder, while the
    // insert takes the row from its second value on. Another order here would shift the indexes
    // used below.
    const QStringList fields = {QStringLiteral("IDQELUser"), QStringLiteral("IDQELTree"), QStringLiteral("MakeFolder"),
                                QStringLiteral("DelFolder"),  QStringLiteral("MakeShortC"), QStringLiteral("DelShortC"),
                                QStringLiteral("SetPrperty"), QStringLiteral("QELTreeSortNo")};
    ds::ReadRequest all;
    all.source = QStringLiteral("QELUTrees");
    all.fields = QStringList{QStringLiteral("ID")} + fields;
    const ds::RowSet rights = c.readRows(all);
    std::vector<const std::vector<Variant>*> added;
    QSet<QString> has;   // "user|folder"
    // Say before is 50 and the package added row 57 for user 3 and folder 12. Administrator 8, if
    // "8|12" is not in the set, gets a copy of row 57 with 8 in place of 3; the flags and the sort
    // number stay as they were.
    for (const auto& row : rights.rows) {
        has.insert(row[1].toText() + QLatin1Char('|') + row[2].toText());
        if (row[0].toLongOr(0) > before)
            added.push_back(&row);
    }
    if (added.empty())
        return 0;
    ds::ReadRequest users;
    users.source = QStringLiteral("QELUser");
    users.fields = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("QELIndex")};
    int written = 0;
    const auto userObject = std::dynamic_pointer_cast<ds::QELUserAdmin>(c.Functions());
    if (!userObject)
        raise(ds::err::NotConnected);
    for (const auto& user : c.readRows(users).rows) {
        if (user[2].toText().compare(QLatin1String("Admin"), Qt::CaseInsensitive) == 0)
            continue;
        ds::ParamsPtr p = server.NewParams();
        p->setItem(QStringLiteral("UserName"), user[1]);
        if (!userObject->Execute(QStringLiteral("IsAdmin"), p).isTrue())
            continue;
        const QString id = user[0].toText();
        for (const auto* row : added) {
            const QString key = id + QLatin1Char('|') + (*row)[2].toText();
            if (has.contains(key))
                continue;
            std::vector<Variant> values(row->begin() + 1, row->end());
            values[0] = user[0];
            c.insertRow(QStringLiteral("QELUTrees"), fields, values);
            // Two added rows for one folder would otherwise give the same administrator two rows;
            // the first one wins.
            has.insert(key);
            ++written;
        }
    }
    return written;
}

// Every file is read and parsed before the transaction starts, so a bad one stops the import with
// nothing written.
std::vector<TableData> readDataFiles(const OpenedPackage& package)
{
    std::vector<TableData> files;
    for (const QString& path : package.dataFiles()) {
        QFile f(path);
        const QString name = QFileInfo(path).fileName();
        if (!f.open(QIODevice::ReadOnly))
            raise(TableData::FormatError, QStringLiteral("Import"), name + QStringLiteral(": cannot be read"));
        files.push_back(TableData::parse(QString::fromUtf8(f.readAll()), name, package.folder()));
    }
    return files;
}

}  // namespace

ImportCounts importPackage(ds::QELServ& server, const OpenedPackage& package, const Progress& progress,
                           const std::function<void()>& inside, const ImportQuestion& ask)
{
    const auto c = server.Connection();
    if (!c)
        raise(ds::err::NotConnected);
    // The 3 stands for the steps outside the loops: one before the data pass, one after the rights
    // copy and one after the transaction. Two data files and three scripts give 8.
    if (progress)
        progress(2, int(package.dataFiles().size() + package.scripts().size()) + 3);
    std::vector<TableData> files = readDataFiles(package);
    // Asked before anything is written: a column the database does not
    // have is left out, or the import stops.
    if (ask && !leaveOutUnknownColumns(files, server, AdminUIStrings::UILanguage(), ask))
        throw Error(ImportDeclined, QStringLiteral("Import"), adminText(admintext::ImportStopped));
    ImportCounts counts;
    inTransaction(*c, [&] {
        // A package's rows are the suite's own work, documents of closed
        // periods included.
        const ds::SystemWork work(*c->session());
        const int32_t before = largestRightsRow(*c);
        step(progress);
        TemplateLanguage texts(AdminUIStrings::UILanguage());
        // Code 4 with 0 moves the progress no further but lets the pass be cancelled midway. The
        // steps of the files follow in one go, because applyTableData takes them all together.
        applyTableData(server, files, &texts, {}, [&] { return !progress || progress(4, 0); });
        counts.dataFiles = int(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            step(progress);
        // Done before the scripts, so rights rows that a script inserts are not copied.
        counts.rightsCopied = copyNavigatorRights(server, *c, before);
        step(progress);
        for (const Script& script : package.scripts()) {
            ds::ParamsPtr p = server.NewParams();
            p->setItem(QStringLiteral("FileName"), Variant(script.path));
            c->RunFunction(QStringLiteral("ExecuteSQLScript"), p);
            ++counts.scriptsRun;
            step(progress);
        }
        // Last in the transaction: if it throws, the rows and the work of the scripts are rolled
        // back with it.
        if (inside)
            inside();
    });
    step(progress);
    return counts;
}

QString importFailureText(const Error& e)
{
    const QString reason = e.member().isEmpty() || e.line() <= 0
                               ? e.description()
                               : adminText(admintext::ScriptFailedAt,
                                           {e.member(), QString::number(e.line()), e.description()});
    return adminText(admintext::ImportUndone, {reason});
}

QString importPackageFile(ds::QELServ& server, const QString& file, const Progress& progress,
                          const std::function<void()>& inside, const ImportQuestion& ask)
{
    // The temporary OpenResult lives until importOpened returns, so the package outlasts its
    // import.
    return importOpened(server, openPackage(file, trustedKeys()), progress, inside, ask);
}

QString importOpened(ds::QELServ& server, const OpenResult& opened, const Progress& progress,
                     const std::function<void()>& inside, const ImportQuestion& ask)
{
    if (!opened.package)
        return refusalMessage(opened);
    try {
        importPackage(server, *opened.package, progress, inside, ask);
    } catch (...) {
        return importFailureText(Error::fromCurrentException());
    }
    return QString();
}

}  // namespace qel::admin::package
