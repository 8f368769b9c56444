// The global procedures of the client that need the logged-on databases:
// the rights filter of an object, the diagnostic files written beside the
// database (the record dump after a failed save, dated log entries), and
// where those files lie.
#pragma once

#include "client/data/sdobject.h"

#include <QtCore/QString>

namespace qel {

class UIGlobalData {
public:
    // The user's row filter on the object in the session of that server
    // (0 = 1), "#UID" filled in and "#." removed; "" for an empty name, a
    // missing session or connection, or any failure.
    static QString GetRightsFilter(const QString& objectName, int16_t serverID = 0);

    // After a save error: appends the user, date and time, the cache's object
    // type, "Error number: " and the number, and the fields of the current
    // row (every row with allRecords, the position kept) as
    // name(value type,field type), "value" to "<database>.ObjectValues.txt"
    // in the user's data folder, readable by the user only. Fields whose
    // names mark secrets (password and the like) are written as "***". Link
    // fields are left out. Nothing on any failure.
    static void DumpObjectValues(const ds::CachePtr& cache, int32_t errorNumber, bool allRecords = false);
    static void DumpObjectValues(const SDObjectPtr& dataObject, int32_t errorNumber, bool allRecords = false);
    // The dump file of the first session ("" without one).
    static QString dumpFilePath();

    // Appends a dated entry to the file of that suffix beside the first
    // session's database; `pathOut` receives the path ("" when none).
    static void WriteDatabaseLog(const QString& text, const QString& suffix, QString* pathOut = nullptr);
    // Beside the database: the SQLite file's path (its extension replaced by
    // "." suffix), the connection file's for a server database opened from
    // one, else the documents folder and the display name's last part. ""
    // without a session or a folder.
    static QString databaseFilePath(const QString& suffix);

    // The type name a dump writes for a field type (10 "dbText", ...).
    static QString fieldTypeName(int fieldType);
    // Whether a field's name marks a secret (password, PWD, hash, ...).
    static bool isSecretField(const QString& name);
};

}  // namespace qel
