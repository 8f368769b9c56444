#include "components/dataserver/core/schema.h"

#include "components/dataserver/core/errors.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

namespace qel::ds {

namespace {

QString schemaFold(const QString& s)
{
    return s.toCaseFolded();
}

struct TypeName {
    const char* name;
    ColumnType type;
    int dao;
};

// Column types by their name in the schema file, with the DAO type code a
// table descriptor reports for them.
const TypeName kTypeNames[] = {
    {"id", ColumnType::Id, 4},         {"boolean", ColumnType::Boolean, 1}, {"byte", ColumnType::Byte, 2},
    {"integer", ColumnType::Integer, 3}, {"long", ColumnType::Long, 4},      {"bigint", ColumnType::BigInt, 16},
    {"single", ColumnType::Single, 6}, {"double", ColumnType::Double, 7},   {"currency", ColumnType::Currency, 5},
    {"date", ColumnType::Date, 8},     {"text", ColumnType::Text, 10},      {"memo", ColumnType::Memo, 12},
    {"binary", ColumnType::Binary, 11},
};

[[noreturn]] void schemaError(int line, const QString& what)
{
    fail(err::SchemaDefinition, QStringLiteral("line %1: %2").arg(line).arg(what));
}

bool isIdentifier(const QString& s)
{
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == QLatin1Char('_')))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

uint32_t tableFlagFromWord(const QString& w)
{
    static const QHash<QString, uint32_t> flags = {
        {QStringLiteral("system"), tableflag::System},       {QStringLiteral("document"), tableflag::Document},
        {QStringLiteral("register"), tableflag::Register},   {QStringLiteral("report"), tableflag::Report},
        {QStringLiteral("administer"), tableflag::Administer}, {QStringLiteral("adminwrite"), tableflag::AdminWrite},
        {QStringLiteral("query"), tableflag::Query},         {QStringLiteral("work"), tableflag::Work},
        {QStringLiteral("designwrite"), tableflag::DesignWrite}, {QStringLiteral("reportwrite"), tableflag::ReportWrite},
    };
    return flags.value(w.toLower(), 0);
}

FunctionInfo parseFunction(const QStringList& words, int line)
{
    // function Name [showinmenu N] [usenotify] [usefilter] [modifycurrent] [functiontype N]
    if (words.size() < 2 || !isIdentifier(words[1]))
        schemaError(line, QStringLiteral("function needs a name"));
    FunctionInfo f;
    f.name = words[1];
    for (int i = 2; i < words.size(); ++i) {
        const QString w = words[i].toLower();
        if (w == QLatin1String("usenotify"))
            f.useNotify = true;
        else if (w == QLatin1String("usefilter"))
            f.useFilter = true;
        else if (w == QLatin1String("modifycurrent"))
            f.modifyCurrent = true;
        else if ((w == QLatin1String("showinmenu") || w == QLatin1String("functiontype")) && i + 1 < words.size()) {
            bool ok = false;
            int n = words[++i].toInt(&ok);
            if (!ok)
                schemaError(line, QStringLiteral("number expected after ") + w);
            (w == QLatin1String("showinmenu") ? f.showInMenu : f.functionType) = n;
        } else {
            schemaError(line, QStringLiteral("unknown function attribute ") + words[i]);
        }
    }
    return f;
}

}  // namespace

int daoTypeCode(ColumnType type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return t.dao;
    return 0;
}

ColumnType columnTypeFromDao(int code)
{
    switch (code) {
    case 1: return ColumnType::Boolean;
    case 2: return ColumnType::Byte;
    case 3: return ColumnType::Integer;
    case 4: return ColumnType::Long;
    case 5: return ColumnType::Currency;
    case 6: return ColumnType::Single;
    case 7:
    case 19:
    case 20:
    case 21: return ColumnType::Double;
    case 8:
    case 22:
    case 23: return ColumnType::Date;
    case 10:
    case 18: return ColumnType::Text;
    case 11:
    case 9:
    case 17: return ColumnType::Binary;
    case 12: return ColumnType::Memo;
    case 16: return ColumnType::BigInt;
    default: fail(err::BadArgument, QStringLiteral("field type code %1").arg(code));
    }
}

QString columnTypeName(ColumnType type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QString();
}

const Column* Table::column(const QString& name) const
{
    int i = columnPosition(name);
    return i < 0 ? nullptr : &columns[std::size_t(i)];
}

int Table::columnPosition(const QString& name) const
{
    auto it = columnIndex.constFind(schemaFold(name));
    return it == columnIndex.constEnd() ? -1 : *it;
}

const Table* Schema::table(const QString& name) const
{
    auto it = m_tableIndex.constFind(schemaFold(name));
    return it == m_tableIndex.constEnd() ? nullptr : &m_tables[std::size_t(*it)];
}

const ObjectType* Schema::type(const QString& name) const
{
    auto it = m_typeIndex.constFind(schemaFold(name));
    return it == m_typeIndex.constEnd() ? nullptr : &m_types[std::size_t(*it)];
}

const View* Schema::view(const QString& name) const
{
    auto it = m_viewIndex.constFind(schemaFold(name));
    return it == m_viewIndex.constEnd() ? nullptr : &m_views[std::size_t(*it)];
}

std::shared_ptr<const Schema> Schema::parse(const QString& text)
{
    auto s = std::make_shared<Schema>();
    const QStringList lines = text.split(QLatin1Char('\n'));

    enum class Block { None, Table, Type, View, Upgrade } block = Block::None;
    Table table;
    ObjectType type;
    View view;
    UpgradeStep step;
    int blockLine = 0;
    QString statement;

    auto addTable = [&](int line) {
        if (s->m_tableIndex.contains(schemaFold(table.name)))
            schemaError(line, QStringLiteral("table defined twice: ") + table.name);
        if (table.key.isEmpty())
            schemaError(line, QStringLiteral("table without a key: ") + table.name);
        s->m_tableIndex.insert(schemaFold(table.name), int(s->m_tables.size()));
        s->m_tables.push_back(std::move(table));
        table = Table();
    };

    for (int n = 0; n < lines.size(); ++n) {
        const int line = n + 1;
        QString raw = lines[n];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString trimmed = raw.trimmed();

        if (block == Block::View || block == Block::Upgrade) {
            if (trimmed.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) {
                if (block == Block::View) {
                    view.sql = view.sql.trimmed();
                    if (view.sql.isEmpty())
                        schemaError(line, QStringLiteral("empty view ") + view.name);
                    s->m_viewIndex.insert(schemaFold(view.name), int(s->m_views.size()));
                    s->m_views.push_back(view);
                    view = View();
                } else {
                    if (!statement.trimmed().isEmpty())
                        step.statements << statement.trimmed();
                    statement.clear();
                    s->m_upgrades.push_back(step);
                    step = UpgradeStep();
                }
                block = Block::None;
                continue;
            }
            if (trimmed.startsWith(QLatin1Char('#')))
                continue;
            if (block == Block::View) {
                view.sql += raw + QLatin1Char('\n');
            } else {
                // Statements end with ";" at the end of a line.
                statement += raw + QLatin1Char('\n');
                if (trimmed.endsWith(QLatin1Char(';'))) {
                    QString st = statement.trimmed();
                    st.chop(1);
                    step.statements << st.trimmed();
                    statement.clear();
                }
            }
            continue;
        }

        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString head = words[0].toLower();

        if (block == Block::None) {
            if (head == QLatin1String("version")) {
                bool ok = false;
                s->m_version = words.value(1).toInt(&ok);
                if (!ok || s->m_version <= 0)
                    schemaError(line, QStringLiteral("bad version"));
            } else if (head == QLatin1String("table") || head == QLatin1String("type")) {
                if (words.size() < 2 || !isIdentifier(words[1]))
                    schemaError(line, head + QStringLiteral(" needs a name"));
                blockLine = line;
                const bool isTable = head == QLatin1String("table");
                uint32_t flags = 0;
                QString idFrom, base, where, rightsOf;
                for (int i = 2; i < words.size(); ++i) {
                    const QString w = words[i].toLower();
                    if (w == QLatin1String("idfrom") && isTable && i + 1 < words.size()) {
                        idFrom = words[++i];
                    } else if (w == QLatin1String("rightsof") && isTable && i + 1 < words.size()) {
                        rightsOf = words[++i];
                    } else if (w == QLatin1String("table") && !isTable && i + 1 < words.size()) {
                        base = words[++i];
                    } else if (w == QLatin1String("where") && !isTable) {
                        // The rest of the line is the condition.
                        int at = trimmed.indexOf(QRegularExpression(QStringLiteral("\\bwhere\\b"),
                                                                     QRegularExpression::CaseInsensitiveOption));
                        where = trimmed.mid(at + 5).trimmed();
                        break;
                    } else if (uint32_t f = tableFlagFromWord(w)) {
                        flags |= f;
                    } else {
                        schemaError(line, QStringLiteral("unknown word ") + words[i]);
                    }
                }
                if (isTable) {
                    table = Table();
                    table.name = words[1];
                    table.flags = flags;
                    table.idFrom = idFrom;
                    table.rightsOf = rightsOf;
                    block = Block::Table;
                } else {
                    if (base.isEmpty())
                        schemaError(line, QStringLiteral("type needs its table"));
                    type = ObjectType();
                    type.name = words[1];
                    type.table = base;
                    type.where = where;
                    type.flags = flags;
                    block = Block::Type;
                }
            } else if (head == QLatin1String("view")) {
                if (words.size() < 2 || !isIdentifier(words[1]))
                    schemaError(line, QStringLiteral("view needs a name"));
                view = View();
                view.name = words[1];
                view.flags = tableflag::Query;
                for (int i = 2; i < words.size(); ++i) {
                    uint32_t f = tableFlagFromWord(words[i]);
                    if (!f)
                        schemaError(line, QStringLiteral("unknown word ") + words[i]);
                    view.flags |= f;
                }
                block = Block::View;
            } else if (head == QLatin1String("upgrade")) {
                bool ok = false;
                step = UpgradeStep();
                step.version = words.value(1).toInt(&ok);
                if (!ok || step.version <= 1)
                    schemaError(line, QStringLiteral("bad upgrade version"));
                block = Block::Upgrade;
            } else {
                schemaError(line, QStringLiteral("unexpected ") + words[0]);
            }
            continue;
        }

        if (head == QLatin1String("end")) {
            if (block == Block::Table) {
                addTable(blockLine);
            } else {
                if (s->m_typeIndex.contains(schemaFold(type.name)))
                    schemaError(blockLine, QStringLiteral("type defined twice: ") + type.name);
                s->m_typeIndex.insert(schemaFold(type.name), int(s->m_types.size()));
                s->m_types.push_back(std::move(type));
                type = ObjectType();
            }
            block = Block::None;
            continue;
        }

        if (head == QLatin1String("function")) {
            FunctionInfo f = parseFunction(words, line);
            if (block == Block::Type)
                type.functions.push_back(f);
            else {
                // Functions of a table's own type are kept with a type entry
                // made when the table block ends (see below).
                ObjectType& own = [&]() -> ObjectType& {
                    int i = s->m_typeIndex.value(schemaFold(table.name), -1);
                    if (i < 0) {
                        ObjectType t;
                        t.name = table.name;
                        t.table = table.name;
                        s->m_typeIndex.insert(schemaFold(t.name), int(s->m_types.size()));
                        s->m_types.push_back(t);
                        i = int(s->m_types.size()) - 1;
                    }
                    return s->m_types[std::size_t(i)];
                }();
                own.functions.push_back(f);
            }
            continue;
        }
        if (block == Block::Type)
            schemaError(line, QStringLiteral("unexpected ") + words[0] + QStringLiteral(" in a type"));

        if (head == QLatin1String("index")) {
            // index Col1,Col2 [unique]
            if (words.size() < 2)
                schemaError(line, QStringLiteral("index needs its columns"));
            Index ix;
            ix.columns = words[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& c : ix.columns)
                if (!table.column(c))
                    schemaError(line, QStringLiteral("index of an unknown column ") + c);
            for (int i = 2; i < words.size(); ++i) {
                if (words[i].compare(QLatin1String("unique"), Qt::CaseInsensitive) == 0)
                    ix.unique = true;
                else
                    schemaError(line, QStringLiteral("unknown word ") + words[i]);
            }
            ix.name = QStringLiteral("IX_") + table.name + QLatin1Char('_') + ix.columns.join(QLatin1Char('_'));
            table.indexes.push_back(ix);
            continue;
        }
        if (head == QLatin1String("rows") || head == QLatin1String("related")) {
            // rows LinkName RowTable.Column
            const QStringList target = words.value(2).split(QLatin1Char('.'));
            if (words.size() != 3 || target.size() != 2 || !isIdentifier(words[1]))
                schemaError(line, head + QStringLiteral(" LinkName Table.Column expected"));
            table.rows.push_back(RowsLink{words[1], target[0], target[1], head == QLatin1String("rows")});
            continue;
        }

        // A column: Name type [size] [flags] [default value] [ref Table]
        if (!isIdentifier(words[0]) || words.size() < 2)
            schemaError(line, QStringLiteral("column name and type expected"));
        Column c;
        c.name = words[0];
        bool typeFound = false;
        for (const TypeName& t : kTypeNames) {
            if (words[1].compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
                c.type = t.type;
                typeFound = true;
            }
        }
        if (!typeFound)
            schemaError(line, QStringLiteral("unknown column type ") + words[1]);
        int i = 2;
        if (c.type == ColumnType::Text) {
            bool ok = false;
            c.size = words.value(2).toInt(&ok);
            if (!ok || c.size <= 0)
                schemaError(line, QStringLiteral("text needs its size"));
            i = 3;
        }
        for (; i < words.size(); ++i) {
            const QString w = words[i].toLower();
            if (w == QLatin1String("required"))
                c.flags |= colflag::Required;
            else if (w == QLatin1String("unique"))
                c.flags |= colflag::Unique;
            else if (w == QLatin1String("secret"))
                c.flags |= colflag::Secret;
            else if (w == QLatin1String("readonly"))
                c.flags |= colflag::ReadOnly;
            else if (w == QLatin1String("default") && i + 1 < words.size())
                c.defaultValue = words[++i];
            else if (w == QLatin1String("ref") && i + 1 < words.size())
                c.references = words[++i];
            else
                schemaError(line, QStringLiteral("unknown word ") + words[i]);
        }
        if (table.column(c.name))
            schemaError(line, QStringLiteral("column defined twice: ") + c.name);
        if (c.type == ColumnType::Id) {
            if (!table.key.isEmpty())
                schemaError(line, QStringLiteral("a second key column in ") + table.name);
            table.key = c.name;
        }
        table.columnIndex.insert(schemaFold(c.name), int(table.columns.size()));
        table.columns.push_back(c);
    }
    if (block != Block::None)
        schemaError(lines.size(), QStringLiteral("missing end"));
    if (s->m_version <= 0)
        schemaError(1, QStringLiteral("missing version"));

    // Every table is an object type of its own (unless it is the server's
    // bookkeeping); a type made earlier for the table's functions takes the
    // table's flags.
    for (const Table& t : s->m_tables) {
        if (t.has(tableflag::Work))
            continue;
        int i = s->m_typeIndex.value(schemaFold(t.name), -1);
        if (i < 0) {
            ObjectType ot;
            ot.name = t.name;
            ot.table = t.name;
            ot.flags = t.flags;
            s->m_typeIndex.insert(schemaFold(ot.name), int(s->m_types.size()));
            s->m_types.push_back(ot);
        } else if (s->m_types[std::size_t(i)].table.compare(t.name, Qt::CaseInsensitive) == 0) {
            s->m_types[std::size_t(i)].flags |= t.flags;
        }
    }
    for (const View& v : s->m_views) {
        if (s->m_typeIndex.contains(schemaFold(v.name)))
            schemaError(1, QStringLiteral("view and type of the same name: ") + v.name);
        ObjectType ot;
        ot.name = v.name;
        ot.table = v.name;
        ot.flags = v.flags;
        s->m_typeIndex.insert(schemaFold(ot.name), int(s->m_types.size()));
        s->m_types.push_back(ot);
    }

    // A table that takes its IDs from another carries that table's columns
    // too (after its key), so that its rows are whole by themselves; the
    // server and the database's triggers keep the two in step.
    for (Table& t : s->m_tables) {
        if (t.idFrom.isEmpty())
            continue;
        const Table* general = s->table(t.idFrom);
        if (!general)
            schemaError(1, QStringLiteral("%1 takes its IDs from the unknown table %2").arg(t.name, t.idFrom));
        std::vector<Column> shared;
        for (const Column& c : general->columns) {
            if (c.type == ColumnType::Id || t.column(c.name))
                continue;
            Column copy = c;
            copy.flags = (copy.flags & ~colflag::Unique) | colflag::Shared;
            // A row added by a statement names its kind by default.
            if (c.name.compare(QLatin1String("RefType"), Qt::CaseInsensitive) == 0)
                copy.defaultValue = QLatin1Char('\'') + t.name + QLatin1Char('\'');
            shared.push_back(copy);
        }
        const int keyAt = t.columnPosition(t.key);
        t.columns.insert(t.columns.begin() + keyAt + 1, shared.begin(), shared.end());
        t.columnIndex.clear();
        for (int i = 0; i < int(t.columns.size()); ++i)
            t.columnIndex.insert(schemaFold(t.columns[std::size_t(i)].name), i);
    }

    // Links must lead somewhere.
    for (const Table& t : s->m_tables) {
        for (const Column& c : t.columns)
            if (!c.references.isEmpty() && !s->table(c.references))
                schemaError(1, QStringLiteral("%1.%2 refers to the unknown table %3").arg(t.name, c.name, c.references));
        for (const RowsLink& r : t.rows) {
            const Table* rt = s->table(r.table);
            if (!rt || !rt->column(r.column))
                schemaError(1, QStringLiteral("rows link %1.%2 leads to no column").arg(t.name, r.name));
        }
        if (!t.idFrom.isEmpty() && !s->table(t.idFrom))
            schemaError(1, QStringLiteral("%1 takes its IDs from the unknown table %2").arg(t.name, t.idFrom));
        if (!t.rightsOf.isEmpty() && !s->table(t.rightsOf))
            schemaError(1, QStringLiteral("%1 takes the rights of the unknown table %2").arg(t.name, t.rightsOf));
    }
    for (const ObjectType& ot : s->m_types)
        if (!s->table(ot.table) && !s->view(ot.table))
            schemaError(1, QStringLiteral("type %1 over the unknown table %2").arg(ot.name, ot.table));
    return s;
}

std::shared_ptr<const Schema> Schema::builtIn()
{
    static QMutex mutex;
    static std::shared_ptr<const Schema> schema;
    QMutexLocker lock(&mutex);
    if (!schema) {
        QFile f(QStringLiteral(":/schema/qel-schema.txt"));
        if (!f.open(QIODevice::ReadOnly))
            fail(err::SchemaDefinition, QStringLiteral("the built-in schema is missing"));
        schema = parse(QString::fromUtf8(f.readAll()));
    }
    return schema;
}

}  // namespace qel::ds
