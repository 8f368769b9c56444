/*
 * Finds the installed plug-ins that serve a data type, lets the user pick one and a file or
 * folder, and hands both to a runner. Create must come first: it files the descriptors by type in
 * m_lists, and imports, exports and article lookups refuse until it has run. Import and Export go
 * through offer, choose and a file dialog, and remember the picks in the settings. Article sources
 * work in two steps: Load_ExtArticles keeps the server and the names, then Get_ExtArticle builds a
 * source from that server. Cancelling, an unknown type and a missing plug-in all come back as
 * false, an empty text or null.
 */
#include "shared/plugman.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"

#include "shared/filedialogcontrol.h"
#include "shared/progress.h"
#include "shared/qelbug.h"
#include "shared/selectoption.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace qel {

namespace {

// A bit of the file dialog's flags: Import switches it on, while Export masks it out because the
// file to be written may be new.
constexpr int32_t kFileMustExist = 0x1000;
constexpr int32_t kHideReadOnly = 0x4;

// Holds the program-wide pointer in one static slot. It is returned by reference so that program()
// and setProgram() read and write the same slot.
clsPlugMan*& programManager()
{
    static clsPlugMan* manager = nullptr;
    return manager;
}

// Makes the key of m_lists. Filing and look-ups both go through it, so " Contact" and "contact"
// meet in one list; a look-up with the raw text could miss.
QString folded(const QString& type)
{
    return type.trimmed().toCaseFolded();
}

// How many type entries ("description|pattern" pairs) a filter holds.
int filterPairs(const QString& filter)
{
    if (filter.isEmpty())
        return 0;
    // n pairs hold 2n-1 bars: "A|*.a|B|*.b" has 3, and (3+1)/2 gives 2. A text without a bar gives
    // (0+1)/2 = 0, which is why callers raise the result to at least 1.
    return int((filter.count(QLatin1Char('|')) + 1) / 2);
}

// A suffix on the type text that asks for a file on the server. Import cuts it off before it looks
// for plug-ins.
const QString kServerFile = QStringLiteral(",UseServerFileDialog");

// The file type a filter ends with ("Kind|*.k1" -> "*.k1").
QString lastPattern(const QString& filter)
{
    // Section -1 is the part after the last bar, so of several pairs the last one's pattern
    // counts; a filter without a bar comes back whole.
    return filter.section(QLatin1Char('|'), -1).trimmed();
}

}  // namespace

// The runner and the chooser are held as replaceable functions, with the real processor and the
// real dialog as the defaults.
clsPlugMan::clsPlugMan() : m_runner(&clsPlugMan::runWithProcessor), m_chooser(&clsPlugMan::chooseInDialog) {}

clsPlugMan::~clsPlugMan()
{
    Destroy();
}

clsPlugMan* clsPlugMan::program()
{
    return programManager();
}

// Stores the pointer only. Nothing here deletes the manager, so its owner has to keep it alive for
// as long as it is registered.
void clsPlugMan::setProgram(clsPlugMan* manager)
{
    programManager() = manager;
}

bool clsPlugMan::Create(const QStringList& folders)
{
    // Starting from empty lists lets a second call replace the first result instead of doubling
    // each plug-in.
    m_lists.clear();
    // A descriptor is copied into the list of each type it names. Finding none still counts as
    // created; the offers are then simply empty.
    for (const PlugInDescriptor& d : findPlugInDescriptors(folders))
        for (const QString& type : d.types)
            m_lists[folded(type)].push_back(d);
    m_created = true;
    return true;
}

bool clsPlugMan::Destroy()
{
    m_lists.clear();
    m_extNames.clear();
    m_extServer.reset();
    m_created = false;
    return true;
}

int clsPlugMan::language() const
{
    // 0 means no language of its own: the user interface's language is asked for at each call, so
    // a later change reaches the next offer.
    return m_language ? m_language : UIStrings::UILanguage();
}

// Takes a comma-separated type text and returns the plug-ins that serve all its types. The first
// type's list gives the order; a plug-in stays only if a descriptor of the same name, in any case,
// stands under each further type. For "A,B" with P and Q under A and only Q under B, the result is
// Q.
std::vector<PlugInDescriptor> clsPlugMan::candidates(const QString& type) const
{
    // Splitting always yields at least one part, even for an empty text, so constFirst is valid
    // here.
    const QStringList parts = type.split(QLatin1Char(','));
    const auto first = m_lists.constFind(folded(parts.constFirst()));
    if (first == m_lists.cend())
        return {};
    std::vector<PlugInDescriptor> out;
    for (const PlugInDescriptor& d : *first) {
        bool everywhere = true;
        for (qsizetype i = 1; i < parts.size() && everywhere; ++i) {
            const auto further = m_lists.constFind(folded(parts.at(i)));
            everywhere = further != m_lists.cend() &&
                         std::any_of(further->cbegin(), further->cend(), [&](const PlugInDescriptor& other) {
                             return other.name.compare(d.name, Qt::CaseInsensitive) == 0;
                         });
        }
        if (everywhere)
            out.push_back(d);
    }
    return out;
}

bool clsPlugMan::Check(const QString& type, int kind) const
{
    // For Any, just the first type is looked up; the further types narrow the result only when a
    // definite kind is asked for.
    if (kind == plugkind::Any)
        return m_lists.contains(folded(type.section(QLatin1Char(','), 0, 0)));
    const std::vector<PlugInDescriptor> found = candidates(type);
    return std::any_of(found.cbegin(), found.cend(), [kind](const PlugInDescriptor& d) { return d.kind == kind; });
}

// Builds new objects at each call, so parameters set for one import or export do not carry over to
// the next. The description in the current language goes into the bag because choose and its
// callers identify a plug-in by that text.
std::vector<PlugInPtr> clsPlugMan::offer(const QString& type, int kind) const
{
    std::vector<PlugInPtr> offered;
    for (const PlugInDescriptor& d : candidates(type)) {
        if (d.kind != kind)
            continue;
        auto p = std::make_shared<PlugInObject>(d, language());
        p->Parameters()->setItem(QStringLiteral("Description"), Variant(d.description(language())));
        offered.push_back(std::move(p));
    }
    return offered;
}

QString clsPlugMan::setting(const QString& key) const
{
    // An absent setting reads as an empty text, which callers take as "nothing remembered". The
    // manager's own settings object goes before the shared one.
    return (m_settings ? *m_settings : QELSettings::instance()).Value(key, Variant(QString()));
}

void clsPlugMan::store(const QString& key, const QString& value) const
{
    (m_settings ? *m_settings : QELSettings::instance()).setValue(key, Variant(value));
}

QString clsPlugMan::choose(const QString& caption, const std::vector<PlugInPtr>& offered,
                           const QString& settingKey) const
{
    auto descriptionOf = [](const PlugInPtr& p) { return p->Parameters()->text(QStringLiteral("Description")); };
    // A single plug-in needs no question: its description is returned at once and no dialog
    // appears.
    if (offered.size() == 1)
        return descriptionOf(offered.front());
    QStringList entries;
    for (const PlugInPtr& p : offered)
        entries << descriptionOf(p);
    // The remembered description is preselected. An empty answer means cancelled, as does a
    // missing chooser.
    const QString chosen = m_chooser ? m_chooser(caption, entries, setting(settingKey)) : QString();
    // The chooser is gone from the screen before the plug-in's work begins.
    QELDoEvents(QEventLoop::ExcludeUserInputEvents);
    return chosen;
}

bool clsPlugMan::Import(const ObjectPtr& connection, const QString& typeText, const ds::ParamsPtr& params)
{
    if (!m_created)
        return false;
    // The server-file request is no type: the plug-ins are those of the rest.
    const bool serverFile = typeText.endsWith(kServerFile, Qt::CaseInsensitive);
    // If the suffix stayed, candidates would treat it as one more type that a plug-in has to
    // serve. "X,UseServerFileDialog" becomes "X".
    const QString type = serverFile ? typeText.chopped(kServerFile.size()) : typeText;
    std::vector<PlugInPtr> offered = offer(type, plugkind::Import);
    if (offered.empty())
        return false;
    const QString treeId = params ? params->text(QStringLiteral("QELTreeID")) : QString();
    // Each offered object gets the type and the tree ID, not just the chosen one, because the file
    // type picked in the dialog can still switch to another plug-in.
    for (const PlugInPtr& p : offered) {
        p->Parameters()->setItem(QStringLiteral("QELType"), Variant(type));
        if (!treeId.isEmpty())
            p->Parameters()->setItem(QStringLiteral("QELTreeID"), Variant(treeId));
    }
    const QString caption = UIStrings::GetUIString(plugtext::ImportData);
    // A file on the database server's machine only where there is one: a
    // database file is read by this program, through its own file dialog.
    const auto conn = std::dynamic_pointer_cast<ds::QELConnect>(connection);
    // A connection that is no QELConnect also goes the server way; only a known database file
    // falls through to the local dialog.
    if (serverFile && !(conn && ds::dbkind::isFile(conn->DBKind())))
        return importServerFile(connection, offered, caption);
    const QString prefix = QStringLiteral("ImportData_") + type + QLatin1Char('_');
    const QString description = choose(caption, offered, prefix + QStringLiteral("Plugin"));
    if (description.isEmpty())
        return false;
    // The filter holds every offered plug-in's file types, in offer order.
    QStringList filters;
    std::vector<int> firstPair;   // 1-based position of each plug-in's first pair
    // Running total of pairs. Filters with 2, 1 and 1 pairs give the first positions 1, 3 and 4;
    // an empty filter still counts as 1, so that two plug-ins never share a position.
    int pairs = 0;
    int chosen = -1;
    for (size_t i = 0; i < offered.size(); ++i) {
        const QString filter = offered[i]->FileFilter();
        firstPair.push_back(pairs + 1);
        filters << filter;
        pairs += std::max(filterPairs(filter), 1);
        // If two plug-ins have the same description, the first one offered is taken.
        if (chosen < 0 && offered[i]->Parameters()->text(QStringLiteral("Description")) == description)
            chosen = int(i);
    }
    if (chosen < 0)
        return false;
    const PlugInPtr& plugIn = offered[size_t(chosen)];
    const QString pathKey = prefix + description + QStringLiteral("_Path");
    FileDialog dialog;
    dialog.setFilter(filters.join(QLatin1Char('|')));
    // The dialog opens on the chosen plug-in's own first file type, although the list shows those
    // of the others too.
    dialog.setFilterIndex(int16_t(firstPair[size_t(chosen)]));
    const QString folder = setting(pathKey);
    dialog.setInitDir(folder.isEmpty() ? UIGlobal::GetMyDocumentsFolder() : folder);
    dialog.setDialogTitle(caption);
    dialog.setFlags(dialog.Flags() | kFileMustExist | kHideReadOnly);
    const bool askFolder = plugIn->Parameters()->flag(QStringLiteral("AskFolder"));
    QString name;
    PlugInPtr runs = plugIn;
    if (askFolder) {
        bool newFolder = false;
        if (!dialog.ShowOpenFolder(newFolder))
            return false;
        name = dialog.Folder();
        store(pathKey, name);
        store(prefix + QStringLiteral("Plugin"), description);
    } else {
        if (!dialog.ShowOpen())
            return false;
        name = dialog.FileName();
        const int index = dialog.FilterIndex();
        const int ownPairs = std::max(filterPairs(plugIn->FileFilter()), 1);
        // The plug-in owns the positions from its first pair up to, but not including, first +
        // ownPairs. With first 3 and 1 pair, only index 3 is its own.
        if (index >= firstPair[size_t(chosen)] && index < firstPair[size_t(chosen)] + ownPairs) {
            store(pathKey, QFileInfo(name).absolutePath());
            store(prefix + QStringLiteral("Plugin"), description);
        } else {
            // Another file type chosen in the dialog: its plug-in runs, nothing is kept.
            for (size_t i = 0; i < offered.size(); ++i)
                if (index >= firstPair[i])
                    runs = offered[i];
        }
    }
    return m_runner && m_runner(connection, runs, plugkind::Import, name, caption, Variant());
}

// Asks no plug-in question: the server's file dialog shows the last pattern of each offered
// plug-in, and the first one whose pattern fits the chosen name runs. Neither path nor choice is
// remembered.
bool clsPlugMan::importServerFile(const ObjectPtr& connection, const std::vector<PlugInPtr>& offered,
                                  const QString& caption)
{
    QStringList patterns;
    for (const PlugInPtr& p : offered)
        patterns << lastPattern(p->FileFilter());
    const QString path = m_serverFiles ? m_serverFiles(connection, patterns) : QString();
    if (path.isEmpty())
        return false;
    // The chosen file's name (either separator: the server's system decides).
    const QString fileName = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    auto fits = [&](const QString& patterns) {
        for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The expression made from a wildcard is anchored, so the whole name has to match:
            // "*.k1" fits "DATA.K1" but not "data.k1.bak". Several patterns may stand in one
            // entry, parted by semicolons.
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                                        QRegularExpression::CaseInsensitiveOption);
            if (re.match(fileName).hasMatch())
                return true;
        }
        return false;
    };
    for (const PlugInPtr& p : offered)
        if (fits(lastPattern(p->FileFilter())))
            return m_runner && m_runner(connection, p, plugkind::Import, path, caption, Variant());
    return false;
}

bool clsPlugMan::Export(const ds::CachePtr& cache, const Variant& selection, const std::vector<ds::CachePtr>& more)
{
    // Cleared before the first return, so that an export that ends early does not leave the
    // previous one's refresh value behind.
    m_flag.clear();
    if (!m_created || !cache)
        return false;
    const QString type = cache->TypeName();
    std::vector<PlugInPtr> offered = offer(type, plugkind::Export);
    if (offered.empty())
        return false;
    const QString caption = UIStrings::GetUIString(plugtext::ExportData);
    const QString prefix = QStringLiteral("ExportData_") + type + QLatin1Char('_');
    const QString description = choose(caption, offered, prefix + QStringLiteral("Plugin"));
    if (description.isEmpty())
        return false;
    // Counts from 1, and 0 means not found; the same number is later stored as the "Index"
    // setting.
    int position = 0;
    for (size_t i = 0; i < offered.size() && position == 0; ++i)
        if (offered[i]->Parameters()->text(QStringLiteral("Description")) == description)
            position = int(i) + 1;
    if (position == 0)
        return false;
    const PlugInPtr& plugIn = offered[size_t(position - 1)];
    const QString pathKey = prefix + description + QStringLiteral("_Path");
    const QString fileKey = prefix + description + QStringLiteral("_File");
    FileDialog dialog;
    // Unlike Import, the dialog shows the chosen plug-in's mask alone, so the file type picked
    // there cannot switch to another plug-in.
    dialog.setFilter(plugIn->Parameters()->text(QStringLiteral("FileMask")));
    dialog.setFilterIndex(1);
    const QString folder = setting(pathKey);
    dialog.setInitDir(folder.isEmpty() ? UIGlobal::GetMyDocumentsFolder() : folder);
    dialog.setFileName(setting(fileKey));
    dialog.setDialogTitle(caption);
    dialog.setFlags((dialog.Flags() & ~kFileMustExist) | kHideReadOnly);
    QString name;
    if (plugIn->Parameters()->flag(QStringLiteral("AskFolder"))) {
        bool newFolder = true;
        if (!dialog.ShowOpenFolder(newFolder))
            return false;
        name = dialog.Folder();
        store(pathKey, name);
    } else {
        if (!dialog.ShowSave())
            return false;
        name = dialog.FileName();
        store(pathKey, QFileInfo(name).absolutePath());
        store(fileKey, name);
    }
    // Stored before the plug-in is asked whether it accepts the rows, so the choice is remembered
    // even when the export is then refused.
    store(prefix + QStringLiteral("Plugin"), description);
    store(prefix + QStringLiteral("Index"), QString::number(position));
    // A plug-in that does not take the rows, or cannot say so, runs nothing.
    bool accepted = false;
    try {
        accepted = plugIn->Accept(cache);
    } catch (const Error&) {
        reportIgnoredError();
    }
    if (!accepted)
        return false;
    // The further tables have to be set before the run, as the runner's arguments do not carry
    // them; afterwards the list is emptied so that the plug-in lets go of the caches.
    plugIn->setMoreTables(more);
    const bool ran = m_runner && m_runner(cache, plugIn, plugkind::Export, name, caption, selection);
    plugIn->setMoreTables({});
    // Read after the run, because the program may hand the parameter back when it is done. It is
    // taken over whether or not the run succeeded.
    if (plugIn->Parameters()->Exists(QStringLiteral("Refresh")))
        m_flag = plugIn->Parameters()->text(QStringLiteral("Refresh"));
    return ran;
}

namespace {

const QString kExtArticleCategory = QStringLiteral("PLUGINS.ExtArticle");

// Opens the option rows that define article sources. A null name leaves out the name condition and
// gives them all; an empty but non-null name still filters. Both values are quoted before they
// enter the condition.
ds::CachePtr sourceRows(const std::shared_ptr<ds::QELServ>& server, const QString& name)
{
    QString filter = QStringLiteral("Category=") + sqlQuoted(kExtArticleCategory);
    if (!name.isNull())
        filter += QStringLiteral(" AND Name=") + sqlQuoted(name);
    return ds::QELObjCache::openServer(server, QStringLiteral("QELMOption"), QStringLiteral("ID"), filter, QString(), 4);
}

}  // namespace

// Fills m_extNames and remembers the cache's server, which Get_ExtArticle needs; call this first.
// True means that at least one source was found.
bool clsPlugMan::Load_ExtArticles(const ds::CachePtr& cache)
{
    m_extNames.clear();
    if (!m_created || !cache || !Check(cache->TypeName(), plugkind::ExtArticle))
        return false;
    m_extServer = cache->Server();
    if (!m_extServer)
        return false;
    try {
        ds::CachePtr rows = sourceRows(m_extServer, QString());
        for (rows->MoveFirst(); rows && !rows->isEOF(); rows->MoveNext())
            m_extNames << rows->Field(QStringLiteral("Name")).toText();
    } catch (const Error&) {
        reportIgnoredError();
        // After a failure midway, the names read so far are dropped, so a partial list is never
        // offered.
        m_extNames.clear();
    }
    return !m_extNames.isEmpty();
}

// Builds a source from its stored definition. Null comes back when no server was loaded, no
// article plug-in is installed, the name has no row or the read fails; the last case is reported
// and not thrown.
std::shared_ptr<clsExtArt> clsPlugMan::Get_ExtArticle(const QString& name)
{
    if (!m_created || !m_extServer)
        return nullptr;
    // The article plug-in serves "GRArticle", whatever the search's type.
    const std::vector<PlugInDescriptor> articles = m_lists.value(folded(QStringLiteral("GRArticle")));
    const auto article = std::find_if(articles.cbegin(), articles.cend(),
                                      [](const PlugInDescriptor& d) { return d.kind == plugkind::ExtArticle; });
    if (article == articles.cend())
        return nullptr;
    QString definition;
    try {
        ds::CachePtr rows = sourceRows(m_extServer, name);
        rows->MoveFirst();
        if (rows->isEOF())
            return nullptr;
        definition = rows->Field(QStringLiteral("OptValue")).toText();
    } catch (const Error&) {
        reportIgnoredError();
        return nullptr;
    }
    auto plugIn = std::make_shared<PlugInObject>(*article, language());
    auto source = std::make_shared<clsExtArt>();
    source->Create(plugIn, definition);
    // The server travels in the plug-in's bag, as Create is given only the plug-in and the
    // definition.
    plugIn->Parameters()->setItem(QStringLiteral("QELServer"), Variant(ObjectPtr(m_extServer)));
    return source;
}

// The default runner, with a new processor for each run. The target is the connection for an
// import and the cache for an export; an import passes an empty selection.
bool clsPlugMan::runWithProcessor(const ObjectPtr& target, const PlugInPtr& plugIn, int kind, const QString& name,
                                  const QString& caption, const Variant& selection)
{
    auto processor = std::make_shared<QelIProcessor>();
    return processor->PlugInExecute(target, plugIn, kind, name, caption, selection);
}

QString clsPlugMan::chooseInDialog(const QString& caption, const QStringList& entries, const QString& preselected)
{
    frmSelectOption chooser(UIGlobal::mainWindow());
    chooser.setWindowTitle(caption);
    for (const QString& entry : entries)
        chooser.AddItem(entry, entry == preselected);
    chooser.exec();
    // Leaving the dialog without a confirmed choice gives an empty text, which Import and Export
    // treat as a cancel.
    return chooser.Result() ? chooser.SelectedItem() : QString();
}

}  // namespace qel
