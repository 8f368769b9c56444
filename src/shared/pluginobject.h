// A plug-in object: one installed plug-in (its descriptor) with its
// parameter bag, run as an outside program through the plug-in host
// (components/plugin). The host reads and writes the database with the
// user's rights; the program only reads files and speaks the protocol.
//
//   import   the program turns the file into rows of tables ("rows" lines:
//            table, key, columns, rows); they are written through the
//            table-data import (templatebuild.h) in one transaction: keys
//            match rows already there, link columns ("Name>Key") by key.
//   accept   whether the plug-in takes rows of the type (done: "accepted").
//   export   the rows the user sees go to the program with the file name;
//            its done line may give parameters back ("Refresh").
//   search   a condition in the suite's syntax, an order and a most-rows
//            count; the rows found become a record cache (Result).
// Progress lines move the progress window through the callback, questions
// go to its boxes, and the callback's Cancel stops the program.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/params.h"
#include "platform/object.h"
#include "shared/plugindescriptor.h"
#include "shared/templatebuild.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <functional>
#include <memory>
#include <vector>

namespace qel::plugin {
class PluginProcess;
struct Handlers;
}

namespace qel {

class PlugInObject : public Object {
public:
    PlugInObject(PlugInDescriptor descriptor, int language);
    ~PlugInObject() override;

    const PlugInDescriptor& descriptor() const { return m_descriptor; }
    // The bag: "Description", "QELType", "QELTreeID", "AskFolder",
    // "FileMask", "FileFilter", "Refresh", "MaxRecords", ...
    const ds::ParamsPtr& Parameters() const { return m_params; }
    QString FileFilter() const { return m_descriptor.fileFilter; }

    // The progress callback (IQELCallback: Notify, MsgBox); nothing: none.
    void SetCallback(const ObjectPtr& callback) { m_callback = callback; }

    // Imports the file or folder into the connection's database; true when
    // the rows were written. With a callback, its message box shows the
    // counts before the commit; no writes nothing and answers false. Throws qel::Error on a failure (the host's
    // numbers, the table-data import's).
    bool Import(const ObjectPtr& connection, const QString& name);
    // Whether the plug-in takes rows of the cache's type.
    bool Accept(const ObjectPtr& cache);
    // Exports the cache's rows (selection: Empty all rows, a list of
    // bookmarks, or the ID of one record) into the file or folder. A link
    // goes by the key of its row ("Name>Table.Key"), unless it leads to the
    // navigator's folders the export holds: then by the ID their rows carry.
    bool Export(const ObjectPtr& cache, const Variant& selection, const QString& name);
    // Every row of these caches goes with the next export as further tables
    // of the file (a navigator folder's sub-folders and shortcuts).
    void setMoreTables(std::vector<ds::CachePtr> caches) { m_moreTables = std::move(caches); }
    // Searches; the number of rows found (Result holds them).
    int32_t search(const QString& criteria, const QString& order);
    const ds::CachePtr& Result() const { return m_result; }

    // Counts of the last import.
    const TemplateCounts& lastCounts() const { return m_counts; }
    // The program (tests: its time-out).
    plugin::PluginProcess& process();

    QString typeName() const override { return QStringLiteral("QELPlugin"); }

protected:
    const MemberTable* memberTable() const override;

private:
    plugin::Handlers handlers();
    QJsonObject parameterObject() const;
    // One table of an export request: type, columns, rows.
    QJsonObject tableObject(ds::QELObjCache& cache, const Variant& selection, const QStringList& exported) const;
    int32_t callbackMsgBox(const QString& prompt, int32_t style);
    // The request through the host; its failures in the user's words.
    QJsonObject ask(const QJsonObject& request, const plugin::Handlers& h);

    PlugInDescriptor m_descriptor;
    int m_language;
    ds::ParamsPtr m_params;
    ObjectPtr m_callback;
    std::unique_ptr<plugin::PluginProcess> m_process;
    ds::CachePtr m_result;
    TemplateCounts m_counts;
    std::vector<ds::CachePtr> m_moreTables;
};

using PlugInPtr = std::shared_ptr<PlugInObject>;

// The question that shows an import's counts before they are saved, each
// table by its caption (caption: the table's name in the user's language;
// none: the name), and the links that were left empty.
QString importCountsText(const QString& plugIn, const TemplateCounts& counts,
                         const std::function<QString(const QString& table)>& caption = {});
// A question of an import put to the user: the answer's number.
using ImportQuestion = std::function<int32_t(const QString& prompt, int32_t style)>;
// Leaves out the columns of the import files that their tables in the
// database do not have, each after the question naming the file, its line
// and the column (the table by its caption in the language) was answered
// Yes; false when the user stops the import (No). The files of a table the
// database lacks are left to the import's own error.
bool leaveOutUnknownColumns(std::vector<TableData>& files, ds::QELServ& server, int language, const ImportQuestion& ask);

// A table's name in the language for the user (the server's dictionary, the
// navigator's tables by their own texts); the name where none is known.
QString tableCaption(ds::QELServ& server, const QString& table, int language);

// Rows of a record cache as protocol values (Null, Boolean, numbers, texts).
QJsonValue jsonOf(const Variant& value);
Variant variantOf(const QJsonValue& value);

}  // namespace qel
