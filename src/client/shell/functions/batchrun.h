// The batch script runner (clsScripting): the client started with "-x" and
// a script id or name logs on, runs one QELSCRIPT row in an engine of its
// own and ends. The script sees four objects: the data server
// ("QELServer"), an object proxy of the server (members without a name),
// the parameters file ("QELIni") and a callback ("CallBack": Notify,
// MsgBox, InputBox, CallBack). A row whose Flags hold 1 runs under the
// progress window (not in silent mode). What the script prints and the
// error that ends it go to the log; the exit code tells a scheduler whether
// the run failed.
#pragma once

#include "components/dataserver/server/server.h"
#include "platform/object.h"
#include "shared/qelbug.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {

class QelIProcessor;

// Exit codes of a batch run.
namespace batchexit {
constexpr int Success = 0;
constexpr int ScriptFailed = 1;            // did not compile, raised an error or answered False
constexpr int LogonFailed = 2;             // the logon was refused or could not be made
constexpr int ScriptNotFound = 3;          // no row for the reference, or it could not be read
constexpr int PasswordOnCommandLine = 4;   // "-p" with a password: refused before the logon
}  // namespace batchexit

// Flags of a QELSCRIPT row.
namespace scriptflag {
constexpr int32_t ShowProgress = 1;   // run under the progress window
}  // namespace scriptflag

class clsScripting : public Object {
public:
    clsScripting();
    ~clsScripting() override;

    // The session's data server; nothing runs without it.
    ds::ServerPtr QELServer;
    // The parameters file's object, published as "QELIni" (may be absent).
    ObjectPtr iniParameters;
    // The log the run writes to (prints, the error, the outcome); empty: none.
    QString logPath;
    // The user named in the log's lines.
    QString userName;

    // Runs the row the reference selects (a number: ID, else NAME) and its
    // procedure (empty: the row's FuncName). Answers the procedure's value,
    // False when it did not compile or failed, Empty when no server is set or
    // no row was found.
    Variant RunScript(const Variant& reference, const QString& procedure);
    bool Destroy();

    // The exit code of the last RunScript (batchexit::).
    int exitCode() const { return m_exitCode; }
    // The statement that selects the row of a reference (tests).
    static QString selectStatement(const Variant& reference);

    QString typeName() const override { return QStringLiteral("clsScripting"); }

private:
    struct Row {
        int32_t flags = 0;
        QString script;
        QString procedure;
        QString message;
    };
    bool readRow(const Variant& reference, const QString& procedure, Row& row);
    void runScript(const Row& row);
    void log(const QStringList& lines) const;

    QELBug m_bug;
    std::shared_ptr<QelIProcessor> m_callback;
    Variant m_result;
    int m_exitCode = batchexit::ScriptNotFound;
};

// Runs the script of "-x" for the logged-on session and answers the exit code.
int runBatchScript(const ds::ServerPtr& server, const QString& reference, const QString& logPath,
                   const QString& userName);

}  // namespace qel
