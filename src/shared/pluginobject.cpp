#include "shared/pluginobject.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/plugin/pluginprocess.h"
#include "shared/folderimport.h"
#include "shared/identifiertext.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/uistrings.h"

#include "components/dataserver/core/schema.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace qel {

namespace {

QString op(const char* name)
{
    return QString::fromLatin1(name);
}

// A cell of a rows line: null is no value, any other value its text.
QString cellOf(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return QString();
    if (value.isString()) {
        const QString text = value.toString();
        return text.isNull() ? QStringLiteral("") : text;
    }
    return variantOf(value).toText();
}

// A name a rows line gives for its table, key or columns: one line of the
// table-data header, so no tab, line end or comma in it.
QString headerName(const QJsonValue& value, const QString& table)
{
    const QString name = value.toString();
    for (const QChar c : name)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char(','))
            throw Error(plugin::err::Garbage, QStringLiteral("QELPlugin"), table);
    return name;
}

// The user's text of each failure of the host (%1 the plug-in, %2 the detail).
struct FailureText {
    int32_t number;
    int textId;
};
constexpr FailureText kFailureTexts[] = {
    {plugin::err::StartFailed, 2400}, {plugin::err::Garbage, 2401},  {plugin::err::Exited, 2402},
    {plugin::err::TimedOut, 2403},    {plugin::err::Cancelled, 2404}, {plugin::err::Protocol, 2405},
    {plugin::err::Reported, 2406},
};

// The texts a plug-in may name in its own error line ("text" and "args"),
// so a shipped plug-in's reader speaks the user's language: the file and
// line it could not read, and why.
constexpr int kReaderTexts[] = {3455, 3456, 3457, 3458, 3459, 3460, 3461};

// What the plug-in's own error says: the host's text it names, else its message.
QString reportedText(const QJsonObject& line, const QString& message)
{
    const int id = line.value(QStringLiteral("text")).toInt();
    if (std::find(std::begin(kReaderTexts), std::end(kReaderTexts), id) == std::end(kReaderTexts))
        return message;
    QStringList args;
    for (const QJsonValue& a : line.value(QStringLiteral("args")).toArray())
        args << a.toVariant().toString();
    return UIStrings::GetUIString(id, args);
}

// The question before an import is saved (%1 the plug-in, %2 the lines) and
// one line of it (%1 the table, %2 new, %3 changed, %4 unchanged rows).
constexpr int kImportCountsQuestion = 2570;
constexpr int kImportCountsLine = 2571;
// A line of it for a link left empty (%1 the table, %2 the link, %3 the
// table it leads to, %4 the key).
constexpr int kImportMissingLine = 2700;
// An import's column the database does not have (%1 the file, %2 its line,
// %3 the column, %4 the table): Yes leaves it out, No stops the import.
constexpr int kUnknownColumn = 2870;
// An import the database refused (%1 the file, %2 where and why).
constexpr int kImportFileRefused = 2871;
// The navigator's tables, which the dictionary does not name.
constexpr std::pair<const char*, int> kOwnCaptions[] = {{"QELTree", 2701}, {"QELShortcut", 2702}, {"QELForms", 2703}};

}  // namespace

QJsonValue jsonOf(const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null: return QJsonValue(QJsonValue::Null);
    case Variant::Kind::Boolean: return value.toBool();
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long:
    case Variant::Kind::Single:
    case Variant::Kind::Double:
    case Variant::Kind::Currency: return value.toDouble();
    default: return value.toText();
    }
}

Variant variantOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return Variant(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == double(int32_t(d)))
            return Variant(int32_t(d));
        return Variant(d);
    }
    case QJsonValue::String: return Variant(value.toString());
    default: return Variant::null();
    }
}

PlugInObject::PlugInObject(PlugInDescriptor descriptor, int language)
    : m_descriptor(std::move(descriptor)), m_language(language), m_params(ds::IQELParamsImpl::create())
{
    m_params->setItem(QStringLiteral("AskFolder"), Variant(m_descriptor.askFolder));
    m_params->setItem(QStringLiteral("FileMask"), Variant(m_descriptor.fileMask));
    m_params->setItem(QStringLiteral("FileFilter"), Variant(m_descriptor.fileFilter));
}

PlugInObject::~PlugInObject() = default;

plugin::PluginProcess& PlugInObject::process()
{
    if (!m_process) {
        plugin::LaunchInfo info{m_descriptor.program, m_descriptor.arguments, m_descriptor.folder,
                                TextTable::columnOfLanguage(m_language)};
        m_process = std::make_unique<plugin::PluginProcess>(std::move(info));
        m_process->setTimeout(m_descriptor.timeoutSeconds * 1000);
    }
    return *m_process;
}

QJsonObject PlugInObject::ask(const QJsonObject& request, const plugin::Handlers& h)
{
    try {
        return process().request(request, h);
    } catch (const Error& e) {
        for (const FailureText& t : kFailureTexts) {
            if (t.number != e.number())
                continue;
            QString detail = e.description();
            if (t.number == plugin::err::Reported && m_process)
                detail = reportedText(m_process->lastReported(), detail);
            if (t.number == plugin::err::TimedOut)
                detail = QString::number(m_descriptor.timeoutSeconds);
            throw Error(e.number(), m_descriptor.name, UIStrings::GetUIString(t.textId, QStringList{m_descriptor.name, detail}));
        }
        throw;
    }
}

QJsonObject PlugInObject::parameterObject() const
{
    // Only plain values travel; objects (the server, the callback) stay here.
    QJsonObject out;
    for (const ds::ParamsPtr& item : m_params->items()) {
        const Variant& v = item->Value();
        if (!v.isObject() && !v.isArray() && !item->Name().isEmpty())
            out.insert(item->Name(), jsonOf(v));
    }
    return out;
}

plugin::Handlers PlugInObject::handlers()
{
    plugin::Handlers h;
    const ObjectPtr callback = m_callback;
    if (!callback)
        return h;
    auto notify = [callback](int32_t code, const QString& message, const Variant& param) {
        Args args{Variant(0), Variant(code), Variant(message), param};
        return callback->call(QStringLiteral("Notify"), args).isTrue();
    };
    h.progress = [notify](const QJsonObject& line) {
        const QString message = line.value(QStringLiteral("message")).toString();
        bool goOn = true;
        if (line.contains(QStringLiteral("max")))
            goOn = notify(notifycode::SetMax, QString(), variantOf(line.value(QStringLiteral("max")))) && goOn;
        if (line.contains(QStringLiteral("value")))
            goOn = notify(notifycode::SetValue, QString(), variantOf(line.value(QStringLiteral("value")))) && goOn;
        if (line.contains(QStringLiteral("add")))
            goOn = notify(notifycode::AddValue, QString(), variantOf(line.value(QStringLiteral("add")))) && goOn;
        if (!message.isEmpty())
            goOn = notify(0, message, Variant()) && goOn;
        return goOn;
    };
    h.poll = [notify] { return notify(0, QString(), Variant()); };
    h.question = [callback](const QJsonObject& line) {
        // A question is a message box; its answer is the button's number.
        Args args{Variant(0), Variant(line.value(QStringLiteral("prompt")).toString()),
                  Variant(line.value(QStringLiteral("buttons")).toInt()),
                  Variant(line.value(QStringLiteral("title")).toString()), Variant(QString()), Variant(0)};
        return QJsonValue(callback->call(QStringLiteral("MsgBox"), args).toLongOr(0));
    };
    return h;
}

bool PlugInObject::Import(const ObjectPtr& connection, const QString& name)
{
    auto conn = std::dynamic_pointer_cast<ds::QELConnect>(connection);
    const std::shared_ptr<ds::QELServ> server = conn ? conn->Server() : nullptr;
    if (!server)
        raise(91);
    // The rows of each table as the table-data import takes them: the header
    // read (and checked) as a data file's, the cells as the plug-in sent them.
    std::vector<TableData> files;
    std::map<QString, std::pair<std::size_t, QStringList>> fileOf;   // table -> its place in files, its columns
    plugin::Handlers h = handlers();
    h.rows = [&](const QJsonObject& line) {
        const QString table = headerName(line.value(QStringLiteral("table")), QString());
        QStringList columns;
        for (const QJsonValue& c : line.value(QStringLiteral("columns")).toArray())
            columns << headerName(c, table);
        if (table.isEmpty() || columns.isEmpty())
            throw Error(plugin::err::Garbage, QStringLiteral("QELPlugin"), QStringLiteral("rows"));
        auto [it, added] = fileOf.try_emplace(table, files.size(), columns);
        if (added) {
            QStringList key;
            for (const QJsonValue& k : line.value(QStringLiteral("key")).toArray())
                key << headerName(k, table);
            if (key.isEmpty())
                throw Error(plugin::err::Garbage, QStringLiteral("QELPlugin"), table + QStringLiteral(": key"));
            const QString header = QStringLiteral("table\t") + table + QStringLiteral("\nkey\t") +
                                   key.join(QLatin1Char(',')) + QStringLiteral("\ncolumns\t") +
                                   columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
            // Messages name the file the user chose, and its lines where
            // the plug-in tells them.
            files.push_back(TableData::parse(header, name));
            const int columnsLine = line.value(QStringLiteral("columnsLine")).toInt();
            for (TableColumn& c : files.back().columns)
                c.line = columnsLine;
            // Import cells are values, never references to files; a link to
            // a row this database lacks is left empty and shown in the counts.
            files.back().fileReferences = false;
            files.back().linksMayMiss = true;
        }
        if (it->second.second != columns)
            throw Error(plugin::err::Garbage, QStringLiteral("QELPlugin"), table);
        TableData& t = files[it->second.first];
        const QJsonArray rows = line.value(QStringLiteral("rows")).toArray();
        const QJsonArray lines = line.value(QStringLiteral("lines")).toArray();
        t.rows.reserve(t.rows.size() + std::size_t(rows.size()));
        for (qsizetype at = 0; at < rows.size(); ++at) {
            const QJsonValue row = rows.at(at);
            TableRow r;
            // The file's line; none known: 0 (the message names the file only).
            r.line = lines.at(at).toInt();
            const QJsonArray values = row.toArray();
            r.cells.reserve(columns.size());
            for (qsizetype i = 0; i < columns.size(); ++i)
                r.cells << cellOf(values.at(i));
            t.rows.push_back(std::move(r));
        }
    };
    const QJsonObject request{{op("op"), op("import")},
                              {op("file"), name},
                              {op("type"), m_params->text(QStringLiteral("QELType"))},
                              {op("parameters"), parameterObject()}};
    ask(request, h);
    m_counts = TemplateCounts();
    // With a callback the user is asked about each column the database does
    // not have; without one the table-data import refuses them.
    if (m_callback
        && !leaveOutUnknownColumns(files, *server, m_language,
                                   [this](const QString& prompt, int32_t style) { return callbackMsgBox(prompt, style); }))
        return false;
    // With a callback the user sees the counts and confirms them before the
    // commit; no rolls every row back.
    ConfirmCounts confirm;
    if (m_callback) {
        const ObjectPtr callback = m_callback;
        const QString plugInName = m_descriptor.description(m_language).isEmpty()
                                       ? m_descriptor.name
                                       : m_descriptor.description(m_language);
        const int language = m_language;
        confirm = [callback, plugInName, server, language](const TemplateCounts& counts) {
            const auto caption = [&](const QString& table) { return tableCaption(*server, table, language); };
            Args args{Variant(0), Variant(importCountsText(plugInName, counts, caption)),
                      Variant(msgstyle::YesNo | msgstyle::Question), Variant(QString()), Variant(QString()), Variant(0)};
            return callback->call(QStringLiteral("MsgBox"), args).toLongOr(0) == answer::Yes;
        };
    }
    try {
        // Rows of the navigator go into the chosen folder with their tree.
        const Variant folder = m_params->Item(QStringLiteral("QELTreeID"));
        if (!folder.isEmpty() && !folder.isNull() && holdsNavigatorRows(files))
            m_counts = importIntoFolder(*server, std::move(files), folder.toLongOr(0), confirm);
        else
            m_counts = applyTableData(*server, files, nullptr, confirm);
    } catch (const Error& e) {
        m_counts = TemplateCounts();
        if (e.number() == TemplateDataError && m_callback) {
            // Rows the database cannot take: the user reads where, in the
            // file's words, and the program goes on; nothing was written.
            callbackMsgBox(UIStrings::GetUIString(kImportFileRefused, QStringList{name, e.description()}),
                           msgstyle::OKOnly | msgstyle::Exclamation);
            return false;
        }
        if (e.number() != ImportDeclined)
            throw;
        return false;
    }
    return true;
}

int32_t PlugInObject::callbackMsgBox(const QString& prompt, int32_t style)
{
    Args args{Variant(0), Variant(prompt), Variant(style), Variant(QString()), Variant(QString()), Variant(0)};
    return m_callback->call(QStringLiteral("MsgBox"), args).toLongOr(0);
}

bool leaveOutUnknownColumns(std::vector<TableData>& files, ds::QELServ& server, int language, const ImportQuestion& ask)
{
    const ds::SchemaPtr schema = ds::Schema::builtIn();
    for (TableData& t : files) {
        const ds::ObjectType* type = schema->type(t.table);
        const ds::Table* table = type ? schema->table(type->table) : nullptr;
        if (!table)
            continue;   // no table at all: the import's own error says so
        for (std::size_t i = 0; i < t.columns.size();) {
            const TableColumn& c = t.columns[i];
            if (table->column(c.name) || t.key.contains(c.name, Qt::CaseInsensitive)) {
                ++i;
                continue;
            }
            const QString prompt = UIStrings::GetUIString(
                kUnknownColumn, QStringList{t.file, QString::number(c.line), c.name, tableCaption(server, t.table, language)});
            if (!ask || ask(prompt, msgstyle::YesNo | msgstyle::Question) != answer::Yes)
                return false;
            t.columns.erase(t.columns.begin() + std::ptrdiff_t(i));
            for (TableRow& r : t.rows)
                if (qsizetype(i) < r.cells.size())
                    r.cells.removeAt(qsizetype(i));
        }
    }
    return true;
}

QString tableCaption(ds::QELServ& server, const QString& table, int language)
{
    for (const auto& [name, textId] : kOwnCaptions)
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return UIStrings::GetUIString(textId);
    return translateIdentifier(server, table, lang::Identifiers, language);
}

QString importCountsText(const QString& plugIn, const TemplateCounts& counts,
                         const std::function<QString(const QString& table)>& caption)
{
    const auto named = [&](const QString& table) { return caption ? caption(table) : table; };
    QStringList lines;
    for (const TableCounts& t : counts.tables)
        lines << UIStrings::GetUIString(kImportCountsLine, QStringList{named(t.table), QString::number(t.inserted),
                                                                      QString::number(t.updated),
                                                                      QString::number(t.unchanged)});
    QStringList missing;
    for (const MissingLink& m : counts.missing) {
        const QString line =
            UIStrings::GetUIString(kImportMissingLine, QStringList{named(m.table), m.column, named(m.target), m.value});
        if (!missing.contains(line))
            missing << line;
    }
    lines << missing;
    return UIStrings::GetUIString(kImportCountsQuestion, QStringList{plugIn, lines.join(QLatin1Char('\n'))});
}

bool PlugInObject::Accept(const ObjectPtr& cache)
{
    auto c = std::dynamic_pointer_cast<ds::QELObjCache>(cache);
    if (!c)
        return false;
    const QJsonObject answer = ask(
        {{op("op"), op("accept")}, {op("type"), c->TypeName()}, {op("parameters"), parameterObject()}}, handlers());
    return answer.value(QStringLiteral("accepted")).toBool();
}

namespace {

// The key a link to the table is written by: the first of these columns the
// table has that every linked row fills (else the first it has).
const char* const kLinkKeys[] = {"QELIndex", "Code", "DocNo", "QelID", "Name"};

// A link column of an export: the target rows' keys by their IDs.
struct LinkKey {
    QString header;                 // "Name>Table.Key"
    QHash<int32_t, QString> keys;   // ID -> key
};

std::optional<LinkKey> linkKeyOf(ds::QELConnect& conn, const ds::Schema& schema, const QString& target,
                                 const QSet<int32_t>& ids, const QString& column)
{
    const ds::ObjectType* type = schema.type(target);
    const ds::Table* table = type ? schema.table(type->table) : nullptr;
    if (!table)
        return std::nullopt;
    QStringList candidates;
    for (const char* key : kLinkKeys)
        if (const ds::Column* c = table->column(QLatin1String(key)); c && !c->has(ds::colflag::Secret))
            candidates << c->name;
    if (candidates.isEmpty())
        return std::nullopt;
    QStringList idTexts;
    for (int32_t id : ids)
        idTexts << QString::number(id);
    ds::ReadRequest r;
    r.source = type->name;
    r.fields = QStringList{QStringLiteral("ID")} + candidates;
    if (!idTexts.isEmpty())
        r.filter = QStringLiteral("ID IN (%1)").arg(idTexts.join(QLatin1Char(',')));
    const ds::RowSet rows = idTexts.isEmpty() ? ds::RowSet() : conn.readRows(r);
    qsizetype chosen = 0;
    for (qsizetype k = 0; k < candidates.size(); ++k) {
        const bool everyRow = std::all_of(rows.rows.begin(), rows.rows.end(), [&](const std::vector<Variant>& row) {
            return !row[std::size_t(k) + 1].isNull() && !row[std::size_t(k) + 1].toText().trimmed().isEmpty();
        });
        if (everyRow) {
            chosen = k;
            break;
        }
    }
    LinkKey out;
    out.header = column + QLatin1Char('>') + type->name + QLatin1Char('.') + candidates.at(chosen);
    for (const std::vector<Variant>& row : rows.rows) {
        const Variant& key = row[std::size_t(chosen) + 1];
        if (!key.isNull())
            out.keys.insert(row[0].toLongOr(0), key.toText());
    }
    return out;
}

}  // namespace

QJsonObject PlugInObject::tableObject(ds::QELObjCache& c, const Variant& selection, const QStringList& exported) const
{
    // The rows chosen: every row, a list of bookmarks, or the record of an ID.
    std::vector<Variant> chosen;
    const Variant here = c.isBOF() || c.isEOF() ? Variant() : c.Bookmark();
    if (selection.isArray()) {
        for (const Variant& bookmark : selection.array().items())
            chosen.push_back(bookmark);
    } else {
        const bool all = selection.isEmpty() || selection.isMissing();
        for (c.MoveFirst(); !c.isEOF(); c.MoveNext())
            if (all || c.Field(QStringLiteral("ID")).toLongOr(0) == selection.toLongOr(-1))
                chosen.push_back(c.Bookmark());
    }
    // A link goes by the key of its row (an ID means nothing in another
    // database), except a link to the navigator's folders of the file: those
    // rows carry their IDs, by which the import rebuilds their tree.
    const ds::SchemaPtr schema = ds::Schema::builtIn();
    const ds::ObjectType* type = schema->type(c.TypeName());
    const ds::Table* table = type ? schema->table(type->table) : nullptr;
    const std::shared_ptr<ds::QELServ> server = c.Server();
    const std::shared_ptr<ds::QELConnect> conn = server ? server->Connection() : nullptr;
    QStringList names;
    QJsonArray columns;
    std::vector<std::optional<LinkKey>> links;
    for (const ds::FieldDef& f : c.fieldDefs()) {
        if (f.kind == ds::FieldKind::Link)
            continue;
        const ds::Column* column = table ? table->column(f.name) : nullptr;
        std::optional<LinkKey> link;
        const bool folderOfFile = column && column->references.compare(QLatin1String("QELTree"), Qt::CaseInsensitive) == 0 &&
                                  exported.contains(column->references, Qt::CaseInsensitive);
        if (column && conn && !column->references.isEmpty() && !folderOfFile) {
            QSet<int32_t> ids;
            for (const Variant& bookmark : chosen) {
                c.setBookmark(bookmark);
                if (const int32_t id = c.Field(f.name).toLongOr(0); id != 0)
                    ids.insert(id);
            }
            link = linkKeyOf(*conn, *schema, column->references, ids, f.name);
        }
        names << f.name;
        columns << (link ? link->header : f.name);
        links.push_back(std::move(link));
    }
    QJsonArray rows;
    for (const Variant& bookmark : chosen) {
        c.setBookmark(bookmark);
        QJsonArray row;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const Variant value = c.Field(names.at(i));
            const std::optional<LinkKey>& link = links[std::size_t(i)];
            if (!link)
                row << jsonOf(value);
            else if (const auto key = link->keys.constFind(value.toLongOr(0)); key != link->keys.constEnd())
                row << *key;
            else
                row << QJsonValue(QJsonValue::Null);
        }
        rows << row;
    }
    if (!here.isEmpty())
        c.setBookmark(here);
    return {{op("type"), c.TypeName()}, {op("columns"), columns}, {op("rows"), rows}};
}

bool PlugInObject::Export(const ObjectPtr& cache, const Variant& selection, const QString& name)
{
    auto c = std::dynamic_pointer_cast<ds::QELObjCache>(cache);
    if (!c)
        raise(91);
    const std::vector<ds::CachePtr> more = std::exchange(m_moreTables, {});
    QStringList exported{c->TypeName()};
    for (const ds::CachePtr& m : more)
        exported << m->TypeName();
    QJsonObject request = tableObject(*c, selection, exported);
    QJsonArray tables;
    for (const ds::CachePtr& m : more)
        tables << tableObject(*m, Variant(), exported);
    request.insert(op("op"), op("export"));
    request.insert(op("file"), name);
    request.insert(op("parameters"), parameterObject());
    if (!tables.isEmpty())
        request.insert(op("tables"), tables);
    m_params->Remove(QStringLiteral("Refresh"));
    const QJsonObject answer = ask(request, handlers());
    const QJsonObject back = answer.value(QStringLiteral("parameters")).toObject();
    for (auto it = back.begin(); it != back.end(); ++it)
        m_params->setItem(it.key(), variantOf(it.value()));
    return true;
}

int32_t PlugInObject::search(const QString& criteria, const QString& order)
{
    m_result.reset();
    QStringList columns;
    std::vector<QJsonArray> found;
    plugin::Handlers h = handlers();
    h.rows = [&](const QJsonObject& line) {
        if (columns.isEmpty())
            for (const QJsonValue& col : line.value(QStringLiteral("columns")).toArray())
                columns << col.toString();
        for (const QJsonValue& row : line.value(QStringLiteral("rows")).toArray())
            found.push_back(row.toArray());
    };
    ask({{op("op"), op("search")},
                       {op("condition"), criteria},
                       {op("order"), order},
                       {op("max"), m_params->Item(QStringLiteral("MaxRecords")).toLongOr(50)},
                       {op("parameters"), parameterObject()}},
                      h);
    if (found.empty() || columns.isEmpty())
        return 0;
    ds::CachePtr cache = ds::QELObjCache::createClient();
    cache->Open();
    for (const QString& column : columns) {
        ds::FieldDef f;
        f.name = column;
        f.kind = ds::FieldKind::Extra;
        cache->addField(f);
    }
    for (const QJsonArray& row : found) {
        cache->AddNew();
        for (qsizetype i = 0; i < columns.size(); ++i)
            cache->setField(columns.at(i), variantOf(row.at(i)));
        cache->Update();
    }
    cache->MoveFirst();
    m_result = cache;
    return int32_t(found.size());
}

const MemberTable* PlugInObject::memberTable() const
{
    static auto self = [](Object& o) -> PlugInObject& { return static_cast<PlugInObject&>(o); };
    static auto object = [](const Variant& v) { return v.isObject() ? v.toObject() : ObjectPtr(); };
    static const MemberTable table(QStringLiteral("QELPlugin"), {
        {QStringLiteral("Parameters"),
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(self(o).Parameters())); }, nullptr, nullptr},
        {QStringLiteral("FileFilter"),
         [](Object& o, Args&) -> Variant { return Variant(self(o).FileFilter()); }, nullptr, nullptr},
        {QStringLiteral("Result"),
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(self(o).Result())); }, nullptr, nullptr},
        {QStringLiteral("SetCallback"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetCallback(object(argAt(a, 0)));
             return Variant();
         }},
        {QStringLiteral("Import"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).Import(object(argAt(a, 0)), argAt(a, 1).toText())); }},
        {QStringLiteral("Accept"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).Accept(object(argAt(a, 0)))); }},
        {QStringLiteral("Export"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).Export(object(argAt(a, 0)), argAt(a, 1), argAt(a, 2).toText()));
         }},
        {QStringLiteral("search"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).search(argAt(a, 0).toText(), argAt(a, 1).toText())); }},
    });
    return &table;
}

}  // namespace qel
