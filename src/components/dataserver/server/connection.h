// The connection of a data server (QELConnect): transactions, numbered
// settings, options with the user-0 fallback, rights, the audit log, the named
// functions and operations, SQL statements, and the rights-checked row access
// that record caches are built on. The user object, the connection's
// "Functions", is in user_object.h.
#pragma once

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/registry_names.h"
#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qel::ds {

class QELServ;
class Session;

// Rows read through the connection: the fields in order, their types, the
// values of each row.
struct RowSet {
    QStringList fields;
    std::vector<ColumnType> types;
    std::vector<std::vector<Variant>> rows;
};

struct ReadRequest {
    QString source;        // object type name
    QStringList fields;    // empty: every column the caller may read
    QString filter;        // the caller's condition, in the suite's SQL
    QString order;         // the caller's order text
    int limit = -1;
};

class QELConnect : public Object {
public:
    QELConnect(std::shared_ptr<Session> session, std::weak_ptr<QELServ> server);
    ~QELConnect() override;

    // Transactions nest: the outermost level is the database's transaction,
    // the ones inside are savepoints. The audit log's BeginLog opens a level
    // of its own, so a log entry is written in the same transaction.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int transactionDepth() const;

    Variant GetProp(int number) const;
    void SetProp(int number, const Variant& value);

    int DBKind() const;   // dbkind::
    std::shared_ptr<QELServ> Server() const { return m_server.lock(); }
    int32_t UserID() const;
    QString UserName() const;
    ObjectPtr Functions();
    // The caller's callback (IQELCallback), or Nothing.
    ObjectPtr callback() const { return m_callback; }

    // One statement of the suite's SQL, run through the translator with the
    // user's rights; answers the rows changed.
    int64_t Execute(const QString& sql, int options);
    // Named functions and operations ("Version", "BeginLog", "Lock", ...).
    Variant RunFunction(const QString& name, const ParamsPtr& params);

    // One audit-log entry: kind (the action code), object type, record ID,
    // text, detail, and a date (a day number; 0 or Empty: now).
    void WriteLog(int kind, const QString& objectName, int32_t id, const QString& text, const QString& detail,
                  const Variant& date);

    // Options: user 0 holds the database-wide value, which stands in for a
    // user without a value of his own unless ownOnly is asked. Categories and
    // names are compared without regard to case. Writing for another user or
    // for user 0 needs an administrator or the privilege Change options.
    Variant ReadOption(int32_t user, const QString& category, const QString& name, const Variant& fallback,
                       bool ownOnly = false);
    void WriteOption(int32_t user, const QString& category, const QString& name, const Variant& value,
                     bool ownOnly = false);
    void WriteSystemOption(int32_t user, const QString& category, const QString& name, const Variant& value);

    // Rights in force of a user on an object of a category (user 0: all
    // users), auditing in force, and privileges in force; each limited to mask.
    int32_t ObjectRights(int32_t user, const QString& category, const QString& objectName, int32_t item, int32_t mask);
    int32_t CategoryRights(int32_t user, const QString& category, const QString& objectName, int32_t item,
                           int32_t mask);
    int32_t ToolRights(int32_t user, int32_t mask);
    // The row filter the server applies to the logged-on user's reads of an
    // object type, the one rule of every caller: the condition of his own
    // active rights row, else that of the all-users row; "" for an
    // administrator, a type not under rights control or one the server does
    // not know. "#UID" is replaced by his ID; "#." stays where a caller puts
    // a table qualifier. Throws PermissionDenied when the rights cannot be
    // read. Callers ask it for what they show (a caption, a disabled
    // command); reads need not add it, the server does.
    QString RowFilter(const QString& objectType);
    // Checks, for an administrator, a row filter he gives a user for an
    // object type as the server will apply it: one condition of the suite's
    // SQL over the type's table ("#UID" the user) passed through the SQL gate
    // and prepared inside one SELECT that reads no row. Raises the gate's or
    // the database's error when it cannot be used.
    void checkRowFilter(const QString& objectType, const QString& condition, int32_t user);
    // Checks the terms a user typed for the rows of an object type as a
    // filter (a condition) or as an order, as his reads will use them: parsed
    // against the type's columns through the SQL gate (every table a
    // sub-query reads needs his read right) and prepared inside one SELECT
    // that reads no row. Raises the gate's error (with the position of the
    // fault) or the database's when they cannot be used; empty terms pass.
    enum class Terms { Filter, Order };
    void checkTerms(const QString& objectType, const QString& text, Terms kind);
    // The rights category of an object type and the name the rights table
    // keeps it under (rows of another table take that table's; the parts of
    // a person are asked for under the person); an empty category when the
    // type is not under rights control.
    RightsTarget rightsTarget(const QString& type) const;
    QString rightsCategory(const QString& type) const { return rightsTarget(type).category; }
    // What the logged-on user may do with the rows of an object type, limited
    // to mask, as the row access decides it: read (2), change (4), add (8)
    // and delete (16) by the same checks as every read and write (roles and
    // privileges of the system tables included); the further bits (certify,
    // print, ...) from the rights in force of the type's category. 0 for a
    // name that is no object type.
    int32_t AccessRights(const QString& type, int32_t mask);

    // Row access with the logged-on user's rights: read needs the read right
    // and sees only the rows of the user's row filter; add, change and delete
    // need their rights, and the row must stay within the row filter.
    RowSet readRows(const ReadRequest& request);
    // The rows of a SELECT of the suite's SQL, with the same rights (the read
    // right on every table it reads, each read limited to the rows the user
    // sees).
    RowSet readSql(const QString& sql);
    // The same SELECT with its rows handed to the visitor one by one as the
    // database gives them, without a result set of every row (long reads of
    // reports).
    void forEachSelectRow(const QString& sql, const std::function<void(std::vector<Variant>& row)>& visit);
    int32_t insertRow(const QString& type, const QStringList& fields, const std::vector<Variant>& values);
    // Many rows of one type giving the same fields: the statement made once
    // and no transaction level per row; the new rows' IDs in order. Outside
    // a transaction they are one; inside the caller's they get no level of
    // their own, and after a failure the caller rolls its transaction back.
    std::vector<int32_t> insertRows(const QString& type, const QStringList& fields,
                                    const std::vector<std::vector<Variant>>& rows);
    void updateRow(const QString& type, int32_t id, const QStringList& fields, const std::vector<Variant>& values);
    void deleteRow(const QString& type, int32_t id);
    // The navigator's folders as every user changes them, under the folder
    // rights of his QELUTrees rows (access/folder_rights.h): a new folder
    // with his rights row (its ID), a folder and every rights row of it, the
    // place of one of his rights rows.
    int32_t createFolder(int32_t parentId, const QString& name);
    // Gives folders just imported below the parent the rights rows of the
    // parent's users (folder_rights.h); how many got them.
    int adoptFolders(int32_t parentId, const std::vector<int32_t>& folderIds);
    void deleteFolder(int32_t folderId);
    void setFolderSortNumber(int32_t rightsRowId, int32_t sortNumber);

    // Folders and files of the database server's machine as the server
    // itself sees them (a database server only, administrators only; the
    // backup dialog's server folders and the restore of a dump kept there).
    // The server decides: its login needs the role pg_read_server_files and
    // EXECUTE on pg_ls_dir, pg_stat_file and pg_read_binary_file.
    struct ServerEntry {
        QString name;
        bool folder = false;
    };
    // "" when the login may list the server's folders and read its files,
    // else what it lacks (the names of the role and functions).
    QString serverFilesRefusal();
    // The entries of a folder (an absolute path), in no order; none when the
    // folder does not exist.
    std::vector<ServerEntry> serverFolder(const QString& path);
    // The size of a file; -1 when there is none.
    qint64 serverFileSize(const QString& path);
    // Up to length bytes of the file from offset on (fewer at its end).
    QByteArray readServerFile(const QString& path, qint64 offset, qint64 length);

    // Where the database server's own programs find it on its machine: the
    // database's name, the port, the first socket folder and the folder of
    // its programs ("" when the login may not read it).
    struct ServerPlace {
        QString database;
        QString port;
        QString socketFolder;
        QString programFolder;
    };
    ServerPlace serverPlace();

    // Jobs of pgAgent, the server's job agent, in its tables of the jobs'
    // database (administrators; the login's rights there decide). A step
    // is a batch (shell text run on the server's machine) or SQL run in a
    // database; the schedule's arrays as pgAgent keeps them (minutes 60,
    // hours 24, week days 7 from Sunday; all false: any).
    struct JobStep {
        QString name;
        bool batch = false;
        QString code;
        QString database;   // SQL steps
    };
    struct ScheduledJob {
        QString name;
        QString category;
        std::vector<JobStep> steps;
        std::vector<bool> minutes, hours, weekdays;
    };
    // "" when the login may add jobs there, else why not.
    QString jobsRefusal(const QString& jobDatabase);
    // Replaces the jobs of the same names by these in one transaction:
    // either all are in place afterwards or nothing changed.
    void replaceJobs(const QString& jobDatabase, const std::vector<ScheduledJob>& jobs);

    // The names the dispatch of RunFunction knows (checked against the registry).
    static QStringList functionNames();

    std::shared_ptr<Session> session() const { return m_session; }

protected:
    const MemberTable* memberTable() const override;

private:
    // The session of an administrator on a database server (the files and
    // jobs of the server's machine); throws for others.
    Session& serverAdminSession() const;

    std::shared_ptr<Session> m_session;
    std::weak_ptr<QELServ> m_server;
    ObjectPtr m_functions;
    QHash<int, Variant> m_props;
    ObjectPtr m_callback;
};

}  // namespace qel::ds
