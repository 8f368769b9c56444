/*
 * Finds the newest update package, decides whether the open database needs it and imports it.
 * apply drives the work: dueUpdate picks a file through newestUpdate and compares the date in its
 * name with the stored LastUpdate, then importOpened takes the package together with a closing
 * step that renumbers, refreshes the language mapping and records the update. The folder list set
 * by setUpdateFolders is shared by the whole process, but is used only by callers that pass on
 * updateFolders.
 */
#include "admin/database/template_updates.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/textutil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace qel::admin::updates {

namespace {

const QString kSuffix = QStringLiteral(".qelupdate");

}  // namespace

namespace {

// An empty list means that no folders were chosen, and updateFolders then works out the usual
// ones.
QStringList& chosenFolders()
{
    static QStringList folders;
    return folders;
}

}  // namespace

void setUpdateFolders(const QStringList& folders)
{
    chosenFolders() = folders;
}

QStringList updateFolders()
{
    if (!chosenFolders().isEmpty())
        return chosenFolders();
    QStringList out;
    out << QCoreApplication::applicationDirPath() + QStringLiteral("/templates/updates");
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt lists the user's writable folder among the standard ones, so it is taken out here. Both
    // paths are cleaned first, or a different spelling of the same folder would slip through.
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (QDir::cleanPath(dir) != QDir::cleanPath(own))
            out << dir + QStringLiteral("/qel/templates/updates");
    return out;
}

QString newestUpdate(const QStringList& folders)
{
    QString best;
    QString bestName;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files)) {
            if (!fi.fileName().endsWith(kSuffix, Qt::CaseInsensitive))
                continue;
            // Names of one pattern with the year first sort by date as plain text. Only a greater
            // name replaces the best, so of two equal names the one in the earlier folder wins. A
            // folder that does not exist simply lists no files.
            if (best.isEmpty() || fi.fileName().compare(bestName, Qt::CaseInsensitive) > 0) {
                best = fi.filePath();
                bestName = fi.fileName();
            }
        }
    }
    return best;
}

QDate updateDate(const QString& fileName)
{
    // Position 7, counted from 0, is the first character after "Update_":
    // "Update_19000101.qelupdate" gives "19000101". The prefix itself is not compared.
    const QString digits = QFileInfo(fileName).fileName().mid(7, 8);
    return QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
}

int32_t dayNumber(const QDate& date)
{
    // 1 January 1900 gives 2; a day before the base gives a negative number.
    return int32_t(QDate(1899, 12, 30).daysTo(date));
}

void renumberSortNumbers(ds::QELServ& server)
{
    struct Table {
        const char* name;
        const char* group;
    };
    static const Table tables[] = {{"BQListRow", "IDBQList"},
                                   {"BQListView", "IDBQList"},
                                   {"BQStatementRow", "IDBQStatement"},
                                   {"BQStatmCondition", "IDBQStatementRow"}};
    const auto c = server.Connection();
    for (const Table& t : tables) {
        ds::ReadRequest r;
        r.source = QLatin1String(t.name);
        r.fields = {QStringLiteral("ID"), QLatin1String(t.group), QStringLiteral("SortNo")};
        // Sorting by group first keeps the rows of a group together, which the single pass below
        // relies on. ID comes last, so rows with equal SortNo get a settled order.
        r.order = QLatin1String(t.group) + QStringLiteral(", SortNo, ID");
        Variant group;
        int32_t next = 0;
        bool first = true;
        for (const auto& row : c->readRows(r).rows) {
            // The flag lets the first row open a group whatever its value, as there is no earlier
            // group to compare with.
            if (first || row[1].toText() != group.toText()) {
                group = row[1];
                next = 1;
                first = false;
            }
            // Only rows whose number changes are written: 1, 1, 5 becomes 1, 2, 3 with two
            // updates. A value that gives no number counts as 0 and so is always replaced.
            if (row[2].toLongOr(0) != next)
                c->updateRow(r.source, row[0].toLong(), {QStringLiteral("SortNo")}, {Variant(next)});
            ++next;
        }
    }
}

std::optional<Due> dueUpdate(ds::QELServ& server, const QStringList& folders, bool force)
{
    Due due;
    due.file = newestUpdate(folders);
    if (due.file.isEmpty())
        return std::nullopt;
    due.date = updateDate(QFileInfo(due.file).fileName());
    if (!due.date.isValid())
        return due;   // told by apply
    // A database without the option counts as day 0.
    const int32_t last = server.Connection()
                             ->ReadOption(0, QStringLiteral("Database"), QStringLiteral("LastUpdate"), Variant(0))
                             .toLongOr(0);
    const int32_t day = dayNumber(due.date);
    // With LastUpdate at 2, a package of day 2 is due only when forced, one of day 3 is due either
    // way, and one of day 1 never is.
    if (force ? last > day : last >= day)
        return std::nullopt;
    return due;
}

Result apply(ds::QELServ& server, const QStringList& folders, bool force,
             const std::vector<package::TrustedKey>& keys, const package::Progress& progress)
{
    Result result;
    const std::optional<Due> due = dueUpdate(server, folders, force);
    // The result keeps NothingToDo and an empty file name.
    if (!due)
        return result;
    result.file = due->file;
    const QString name = QFileInfo(result.file).fileName();
    if (!due->date.isValid()) {
        result.outcome = Outcome::Failed;
        result.message = adminText(admintext::UpdateNotApplied, {name, adminText(admintext::UpdateNameNoDate)});
        return result;
    }
    const auto c = server.Connection();
    const int32_t day = dayNumber(due->date);
    // The closing step is handed over, not run afterwards: outside the import's transaction, a
    // failure in between could leave the data imported but the update unrecorded. An empty text
    // returned means success.
    const QString failure = package::importOpened(
        server, package::openPackage(result.file, keys), progress, [&] {
            renumberSortNumbers(server);
            const ObjectPtr language = server.NewRecords(QStringLiteral("QELLanguage"));
            if (const auto cache = std::dynamic_pointer_cast<ds::QELObjCache>(language))
                cache->CallMethod(QStringLiteral("UpdateLanguageMapping"), ds::ParamsPtr(), Variant());
            c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("LastUpdate"), Variant(day));
            c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("VersionNumber"), Variant(text::VersionText()));
        });
    if (failure.isEmpty()) {
        result.outcome = Outcome::Applied;
    } else {
        result.outcome = Outcome::Failed;
        result.message = adminText(admintext::UpdateNotApplied, {name, failure});
    }
    return result;
}

}  // namespace qel::admin::updates
