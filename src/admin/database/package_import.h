// The import of an opened data package (package_reader.h) into the database
// the server is connected to, all in one transaction of the connection: the
// data files through the template builder (applyTableData: rows, then the
// links), the navigator rights rows the files added copied to every other
// administrator (each row a user lacks for a folder), the scripts in their
// positions through the connection's "ExecuteSQLScript", then the caller's
// own step (a template update records itself there). Any failure rolls all
// of it back and is raised as qel::Error whose description names the file
// and the line.
#pragma once

#include "admin/database/package_reader.h"

#include "components/dataserver/server/server.h"
#include "shared/pluginobject.h"

#include <functional>

namespace qel::admin::package {

// Progress as the function processor's window takes it (IQELCallback.Notify
// codes: 2 the maximum, 4 so many steps further; 4 with 0 between the slices
// of the data pass, so the window paints). False: the user cancelled; the
// import stops there and nothing of it is kept (the error TemplateCancelled).
using Progress = std::function<bool(int code, int value)>;

struct ImportCounts {
    int dataFiles = 0;
    int rightsCopied = 0;
    int scriptsRun = 0;
};

// With ask, a column of a data file the database does not have is asked
// about before anything is written (leaveOutUnknownColumns: Yes leaves it
// out, No stops the import with ImportDeclined); without, the data pass
// refuses the file.
ImportCounts importPackage(ds::QELServ& server, const OpenedPackage& package, const Progress& progress = {},
                           const std::function<void()>& inside = {}, const ImportQuestion& ask = {});

// Opens the package with the program's trusted keys and imports it; the
// message of a refusal or a failure in the user's language, "" when it was
// imported.
QString importPackageFile(ds::QELServ& server, const QString& file, const Progress& progress = {},
                          const std::function<void()>& inside = {}, const ImportQuestion& ask = {});

// Imports a package openPackage answered: the message of its refusal or of
// a failure, "" when it was imported.
QString importOpened(ds::QELServ& server, const OpenResult& opened, const Progress& progress = {},
                     const std::function<void()>& inside = {}, const ImportQuestion& ask = {});

// The message of a failed import: text 1194 with the reason, the script's
// name and line when a script failed.
QString importFailureText(const Error& e);

}  // namespace qel::admin::package
