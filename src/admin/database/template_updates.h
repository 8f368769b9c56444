// Template updates: signed data packages named "Update_YYYYMMDD.qelupdate"
// in the program's "templates/updates" folders (beside the program, or in
// the system's data folders as "qel/templates/updates"; never the user's
// own, which anyone logged on may write). After a database is opened the
// newest of them is applied when its date is later than the database's
// Database/LastUpdate (the repair: not earlier). Older files stay where
// they are. The import, the renumbering of the stored queries' sort
// numbers, the language mapping, LastUpdate and the version are one
// transaction: a failed update is not recorded and is reported.
#pragma once

#include "admin/database/package_import.h"

#include "components/dataserver/server/server.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace qel::admin::updates {

// The folders searched, in order.
QStringList updateFolders();
// Puts other folders in their place (tests); empty: the program's again.
void setUpdateFolders(const QStringList& folders);
// The newest update among the folders' ".qelupdate" files: the greatest
// name, without regard to case; "" when there is none.
QString newestUpdate(const QStringList& folders);
// The date an update's name carries (characters 8 to 15: YYYYMMDD); invalid
// when they are no date.
QDate updateDate(const QString& fileName);
// A date as the day number the option keeps (days since 30 December 1899).
int32_t dayNumber(const QDate& date);

// The newest update when it is due (force: also when dated as LastUpdate);
// a name without a date is due, so that apply tells it.
struct Due {
    QString file;
    QDate date;
};
std::optional<Due> dueUpdate(ds::QELServ& server, const QStringList& folders, bool force);

enum class Outcome { NothingToDo, Applied, Failed };

struct Result {
    Outcome outcome = Outcome::NothingToDo;
    QString file;      // the update looked at
    QString message;   // why it failed, in the user's language
};

// Applies the newest update of the folders when it is due (force: also
// when its date equals LastUpdate). keys: the trusted keys.
Result apply(ds::QELServ& server, const QStringList& folders, bool force,
             const std::vector<package::TrustedKey>& keys, const package::Progress& progress = {});

// Renumbers SortNo 1, 2, 3 ... within each group of the stored queries'
// rows (BQListRow, BQListView by IDBQList; BQStatementRow by IDBQStatement;
// BQStatmCondition by IDBQStatementRow), keeping their order.
void renumberSortNumbers(ds::QELServ& server);

}  // namespace qel::admin::updates
