// clsPlugMan: the client's access to the installed plug-ins (descriptors in
// the plug-in folders, plugindescriptor.h). It files the descriptors by the
// object types they serve, answers whether plug-ins of a kind exist for a
// type (the data windows enable "cmdFileImport" and "cmdFileExport" by it),
// and runs an import or export on the user's request: it offers the fitting
// plug-ins in the option chooser, remembers the choice in the user's
// settings, asks for the file or folder and runs the plug-in under the
// progress window (the runner: QelIProcessor::PlugInExecute).
//
// A type text may name several types ("QELShortcut, QELTree"): the
// candidates are the first type's plug-ins that serve every further type
// too; a type without plug-ins excludes all.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/params.h"
#include "platform/object.h"
#include "shared/extart.h"
#include "shared/pluginobject.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace qel {

class QELSettings;

namespace plugtext {
constexpr int ImportData = 659;   // "Import Data"
constexpr int ExportData = 660;   // "Export Data"
}  // namespace plugtext

class clsPlugMan {
public:
    // Runs a plug-in (kind 4: target is the connection; kind 3: the record
    // cache with the selection); true when it did its work.
    using Runner = std::function<bool(const ObjectPtr& target, const PlugInPtr& plugIn, int kind,
                                      const QString& name, const QString& caption, const Variant& selection)>;
    // Asks an export plug-in whether it takes the cache's rows.
    using Acceptor = std::function<bool(const ds::CachePtr& cache, const PlugInPtr& plugIn, const QString& caption)>;
    // Offers the descriptions under the caption with one preselected; the
    // chosen one, empty when the user cancelled.
    using Chooser =
        std::function<QString(const QString& caption, const QStringList& entries, const QString& preselected)>;

    // Offers files on the database server's machine (the administration
    // program's server-file choice): the path chosen, empty when cancelled.
    // patterns: the file types the offered plug-ins read.
    using ServerFileChooser = std::function<QString(const ObjectPtr& connection, const QStringList& patterns)>;

    clsPlugMan();
    ~clsPlugMan();

    // Files the descriptors of the folders; false when none can be read.
    bool Create(const QStringList& folders = plugInFolders());
    bool Destroy();

    // Whether plug-ins of the kind (3, 4, 5, -1 any) exist for the type text.
    bool Check(const QString& type, int kind) const;
    // The user imports a file or folder through a plug-in serving the type;
    // true when a plug-in ran and did its work. params: "QELTreeID".
    // A type text ending in ",UseServerFileDialog" asks, on a database
    // server, for a file there (the server-file chooser) instead of the
    // chooser and the file dialog; the first offered plug-in whose file type
    // (after the filter's last "|") fits the chosen name runs. On a database
    // file the chooser and the file dialog ask as for any import.
    bool Import(const ObjectPtr& connection, const QString& type, const ds::ParamsPtr& params = nullptr);
    // The user exports the cache's rows (selection: Empty all rows, a
    // record's ID, or a list of bookmarks); true when the plug-in did its
    // work. more: further tables whose rows all go into the same file (a
    // navigator folder's sub-folders and shortcuts).
    bool Export(const ds::CachePtr& cache, const Variant& selection, const std::vector<ds::CachePtr>& more = {});
    // The tables the last import wrote rows into (new or changed), as the
    // plug-in named them; cleared at each import.
    const QStringList& ImportedTables() const { return m_imported; }
    // The refresh request of the last export ("RefreshAll",
    // "RefreshCurrent"); cleared at each export.
    const QString& Flag() const { return m_flag; }

    // Whether external article sources exist for the cache's type: a kind 5
    // plug-in serves it and the database defines sources (option rows of
    // category "PLUGINS.ExtArticle"). Asked anew each time; the names are
    // read with it.
    bool Load_ExtArticles(const ds::CachePtr& cache);
    const QStringList& ExtArticleNames() const { return m_extNames; }
    // The source of that name over the article plug-in (the first kind 5
    // plug-in of "GRArticle"), or nothing.
    std::shared_ptr<clsExtArt> Get_ExtArticle(const QString& name);

    // The descriptors serving a type text, in filing order.
    std::vector<PlugInDescriptor> candidates(const QString& type) const;

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    void setAcceptor(Acceptor acceptor) { m_acceptor = std::move(acceptor); }
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    void setServerFileChooser(ServerFileChooser chooser) { m_serverFiles = std::move(chooser); }
    const Chooser& chooser() const { return m_chooser; }
    const ServerFileChooser& serverFileChooser() const { return m_serverFiles; }
    // The settings the choices are kept in (the program's by default).
    void setSettings(QELSettings* settings) { m_settings = settings; }
    void setLanguage(int language) { m_language = language; }

    // The program's manager (the main window creates it); nullptr before.
    static clsPlugMan* program();
    static void setProgram(clsPlugMan* manager);

    // The program's runner and chooser.
    static bool runWithProcessor(const ObjectPtr& target, const PlugInPtr& plugIn, int kind, const QString& name,
                                 const QString& caption, const Variant& selection);
    // The program's acceptor: the plug-in asked under the progress window.
    static bool acceptWithProcessor(const ds::CachePtr& cache, const PlugInPtr& plugIn, const QString& caption);
    static QString chooseInDialog(const QString& caption, const QStringList& entries, const QString& preselected);

private:
    std::vector<PlugInPtr> offer(const QString& type, int kind) const;
    QString choose(const QString& caption, const std::vector<PlugInPtr>& offered, const QString& settingKey) const;
    QString setting(const QString& key) const;
    void store(const QString& key, const QString& value) const;
    int language() const;
    bool runImport(const ObjectPtr& connection, const PlugInPtr& plugIn, const QString& name, const QString& caption);
    bool importServerFile(const ObjectPtr& connection, const std::vector<PlugInPtr>& offered, const QString& caption);

    bool m_created = false;
    QHash<QString, std::vector<PlugInDescriptor>> m_lists;   // by type, folded
    QString m_flag;
    QStringList m_imported;
    QStringList m_extNames;
    std::shared_ptr<ds::QELServ> m_extServer;
    Runner m_runner;
    Acceptor m_acceptor;
    Chooser m_chooser;
    ServerFileChooser m_serverFiles;
    QELSettings* m_settings = nullptr;
    int m_language = 0;
};

}  // namespace qel
