#include "shared/pluginobject.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/plugin/pluginprocess.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/uistrings.h"

#include <QtCore/QJsonArray>

#include <map>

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

// The question before an import is saved (%1 the plug-in, %2 the lines) and
// one line of it (%1 the table, %2 new, %3 changed, %4 unchanged rows).
constexpr int kImportCountsQuestion = 2570;
constexpr int kImportCountsLine = 2571;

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
            files.push_back(TableData::parse(header, m_descriptor.name + QLatin1Char('/') + table));
            // Import cells are values, never references to files.
            files.back().fileReferences = false;
        }
        if (it->second.second != columns)
            throw Error(plugin::err::Garbage, QStringLiteral("QELPlugin"), table);
        TableData& t = files[it->second.first];
        const QJsonArray rows = line.value(QStringLiteral("rows")).toArray();
        t.rows.reserve(t.rows.size() + std::size_t(rows.size()));
        for (const QJsonValue& row : rows) {
            TableRow r;
            // The line a data file of the rows would give (three header lines).
            r.line = int(t.rows.size()) + 4;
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
    // With a callback the user sees the counts and confirms them before the
    // commit; no rolls every row back.
    ConfirmCounts confirm;
    if (m_callback) {
        const ObjectPtr callback = m_callback;
        const QString plugInName = m_descriptor.description(m_language).isEmpty()
                                       ? m_descriptor.name
                                       : m_descriptor.description(m_language);
        confirm = [callback, plugInName](const TemplateCounts& counts) {
            Args args{Variant(0), Variant(importCountsText(plugInName, counts)),
                      Variant(msgstyle::YesNo | msgstyle::Question), Variant(QString()), Variant(QString()), Variant(0)};
            return callback->call(QStringLiteral("MsgBox"), args).toLongOr(0) == answer::Yes;
        };
    }
    try {
        m_counts = applyTableData(*server, files, nullptr, confirm);
    } catch (const Error& e) {
        if (e.number() != ImportDeclined)
            throw;
        m_counts = TemplateCounts();
        return false;
    }
    return true;
}

QString importCountsText(const QString& plugIn, const TemplateCounts& counts)
{
    QStringList lines;
    for (const TableCounts& t : counts.tables)
        lines << UIStrings::GetUIString(kImportCountsLine, QStringList{t.table, QString::number(t.inserted),
                                                                      QString::number(t.updated),
                                                                      QString::number(t.unchanged)});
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

bool PlugInObject::Export(const ObjectPtr& cache, const Variant& selection, const QString& name)
{
    auto c = std::dynamic_pointer_cast<ds::QELObjCache>(cache);
    if (!c)
        raise(91);
    std::vector<int> slots;
    QJsonArray columns;
    for (const ds::FieldDef& f : c->fieldDefs()) {
        if (f.kind == ds::FieldKind::Link)
            continue;
        columns << f.name;
        slots.push_back(c->fieldIndex(f.name));
    }
    QJsonArray rows;
    auto addRow = [&] {
        QJsonArray row;
        for (const QJsonValue& column : columns)
            row << jsonOf(c->Field(column.toString()));
        rows << row;
    };
    const Variant here = c->isBOF() || c->isEOF() ? Variant() : c->Bookmark();
    if (selection.isEmpty() || selection.isMissing()) {
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            addRow();
    } else if (selection.isArray()) {
        for (const Variant& bookmark : selection.array().items()) {
            c->setBookmark(bookmark);
            addRow();
        }
    } else {
        // One record by its ID.
        for (c->MoveFirst(); !c->isEOF(); c->MoveNext())
            if (c->Field(QStringLiteral("ID")).toLongOr(0) == selection.toLongOr(-1))
                addRow();
    }
    if (!here.isEmpty())
        c->setBookmark(here);
    m_params->Remove(QStringLiteral("Refresh"));
    const QJsonObject answer = ask({{op("op"), op("export")},
                                                  {op("file"), name},
                                                  {op("type"), c->TypeName()},
                                                  {op("parameters"), parameterObject()},
                                                  {op("columns"), columns},
                                                  {op("rows"), rows}},
                                                 handlers());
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
