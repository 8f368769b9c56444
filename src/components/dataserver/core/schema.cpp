#include "components/dataserver/core/schema.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/field_types.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

namespace qel::ds {

namespace {

QString schemaFold(const QString& s)
{
    return s.toCaseFolded();
}

// An index's name: names are per schema, so the table's name comes first.
QString indexName(const QString& table, const QStringList& columns)
{
    return QStringLiteral("IX_") + table + QLatin1Char('_') + columns.join(QLatin1Char('_'));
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
    // The one table of codes (field_types.h).
    if (const FieldTypeCode* t = fieldTypeOf(code))
        return t->type;
    fail(err::BadArgument, QStringLiteral("field type code %1").arg(code));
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

std::shared_ptr<const Schema> Schema::withLinks(const std::vector<AddedLink>& links) const
{
    auto copy = std::make_shared<Schema>(*this);
    for (const AddedLink& l : links) {
        auto it = copy->m_tableIndex.constFind(schemaFold(l.table));
        if (it == copy->m_tableIndex.constEnd())
            continue;
        Table& t = copy->m_tables[std::size_t(*it)];
        if (t.column(l.column))
            continue;
        Column c;
        c.name = l.column;
        c.type = ColumnType::Long;
        c.references = l.target;
        t.columnIndex.insert(schemaFold(c.name), int(t.columns.size()));
        t.columns.push_back(c);
    }
    return copy;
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

// Reads the schema text into a Schema: the statements outside a block
// (version, table, type, view, upgrade), the lines inside a table or type
// block, the raw lines of a view or an upgrade step; then the object types
// every table and view gives, the columns a table shares with the one it
// takes its IDs from, and the checks that every link leads somewhere.
class SchemaReader {
public:
    explicit SchemaReader(Schema& schema) : m_s(schema) {}

    void read(const QString& text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n)
            readLine(n + 1, lines[n]);
        if (m_block != Block::None)
            schemaError(int(lines.size()), QStringLiteral("missing end"));
        if (m_s.m_version <= 0)
            schemaError(1, QStringLiteral("missing version"));
        addTableTypes();
        addViewTypes();
        copySharedColumns();
        checkLinks();
    }

private:
    enum class Block { None, Table, Type, View, Upgrade };

    // One line of the text, split into words (blank and comment lines have none).
    struct Line {
        int number = 0;
        QString raw;        // without the line end
        QString trimmed;
        QStringList words;
        QString head;       // the first word in lower case
    };

    // The words after "table Name" or "type Name".
    struct BlockHead {
        uint32_t flags = 0;
        QString idFrom, base, where, rightsOf;
    };

    using Statement = void (SchemaReader::*)(const Line&);

    void readLine(int number, QString raw)
    {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        Line l;
        l.number = number;
        l.trimmed = raw.trimmed();
        l.raw = std::move(raw);
        if (m_block == Block::View || m_block == Block::Upgrade) {
            rawBlockLine(l);
            return;
        }
        if (l.trimmed.isEmpty() || l.trimmed.startsWith(QLatin1Char('#')))
            return;
        l.words = l.trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        l.head = l.words[0].toLower();
        if (m_block == Block::None)
            topStatement(l);
        else
            blockStatement(l);
    }

    // ------------------------------------------------------------ views and upgrade steps

    void rawBlockLine(const Line& l)
    {
        if (l.trimmed.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) {
            if (m_block == Block::View)
                endView(l.number);
            else
                endUpgrade();
            m_block = Block::None;
            return;
        }
        if (l.trimmed.startsWith(QLatin1Char('#')))
            return;
        if (m_block == Block::View) {
            m_view.sql += l.raw + QLatin1Char('\n');
            return;
        }
        // Statements end with ";" at the end of a line.
        m_statement += l.raw + QLatin1Char('\n');
        if (l.trimmed.endsWith(QLatin1Char(';'))) {
            QString st = m_statement.trimmed();
            st.chop(1);
            m_step.statements << st.trimmed();
            m_statement.clear();
        }
    }

    void endView(int line)
    {
        m_view.sql = m_view.sql.trimmed();
        if (m_view.sql.isEmpty())
            schemaError(line, QStringLiteral("empty view ") + m_view.name);
        m_s.m_viewIndex.insert(schemaFold(m_view.name), int(m_s.m_views.size()));
        m_s.m_views.push_back(m_view);
        m_view = View();
    }

    void endUpgrade()
    {
        if (!m_statement.trimmed().isEmpty())
            m_step.statements << m_statement.trimmed();
        m_statement.clear();
        m_s.m_upgrades.push_back(m_step);
        m_step = UpgradeStep();
    }

    // ------------------------------------------------------------ outside a block

    void topStatement(const Line& l)
    {
        static const QHash<QString, Statement> statements = {
            {QStringLiteral("version"), &SchemaReader::version},
            {QStringLiteral("table"), &SchemaReader::tableOrType},
            {QStringLiteral("type"), &SchemaReader::tableOrType},
            {QStringLiteral("view"), &SchemaReader::viewStart},
            {QStringLiteral("upgrade"), &SchemaReader::upgradeStart},
        };
        const Statement statement = statements.value(l.head);
        if (!statement)
            schemaError(l.number, QStringLiteral("unexpected ") + l.words[0]);
        (this->*statement)(l);
    }

    void version(const Line& l)
    {
        bool ok = false;
        m_s.m_version = l.words.value(1).toInt(&ok);
        if (!ok || m_s.m_version <= 0)
            schemaError(l.number, QStringLiteral("bad version"));
    }

    void tableOrType(const Line& l)
    {
        if (l.words.size() < 2 || !isIdentifier(l.words[1]))
            schemaError(l.number, l.head + QStringLiteral(" needs a name"));
        m_blockLine = l.number;
        const bool isTable = l.head == QLatin1String("table");
        const BlockHead h = blockHead(l, isTable);
        if (isTable) {
            m_table = Table();
            m_table.name = l.words[1];
            m_table.flags = h.flags;
            m_table.idFrom = h.idFrom;
            m_table.rightsOf = h.rightsOf;
            m_block = Block::Table;
            return;
        }
        if (h.base.isEmpty())
            schemaError(l.number, QStringLiteral("type needs its table"));
        m_type = ObjectType();
        m_type.name = l.words[1];
        m_type.table = h.base;
        m_type.where = h.where;
        m_type.flags = h.flags;
        m_block = Block::Type;
    }

    // table Name [idfrom T] [rightsof T] [flags]; type Name table T [flags] [where condition]
    static BlockHead blockHead(const Line& l, bool isTable)
    {
        BlockHead h;
        const QStringList& words = l.words;
        for (int i = 2; i < words.size(); ++i) {
            const QString w = words[i].toLower();
            const bool hasValue = i + 1 < words.size();
            if (w == QLatin1String("idfrom") && isTable && hasValue) {
                h.idFrom = words[++i];
            } else if (w == QLatin1String("rightsof") && isTable && hasValue) {
                h.rightsOf = words[++i];
            } else if (w == QLatin1String("table") && !isTable && hasValue) {
                h.base = words[++i];
            } else if (w == QLatin1String("where") && !isTable) {
                // The rest of the line is the condition.
                const int at = l.trimmed.indexOf(
                    QRegularExpression(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption));
                h.where = l.trimmed.mid(at + 5).trimmed();
                break;
            } else if (uint32_t f = tableFlagFromWord(w)) {
                h.flags |= f;
            } else {
                schemaError(l.number, QStringLiteral("unknown word ") + words[i]);
            }
        }
        return h;
    }

    void viewStart(const Line& l)
    {
        if (l.words.size() < 2 || !isIdentifier(l.words[1]))
            schemaError(l.number, QStringLiteral("view needs a name"));
        m_view = View();
        m_view.name = l.words[1];
        m_view.flags = tableflag::Query;
        for (int i = 2; i < l.words.size(); ++i) {
            const uint32_t f = tableFlagFromWord(l.words[i]);
            if (!f)
                schemaError(l.number, QStringLiteral("unknown word ") + l.words[i]);
            m_view.flags |= f;
        }
        m_block = Block::View;
    }

    void upgradeStart(const Line& l)
    {
        bool ok = false;
        m_step = UpgradeStep();
        m_step.version = l.words.value(1).toInt(&ok);
        if (!ok || m_step.version <= 1)
            schemaError(l.number, QStringLiteral("bad upgrade version"));
        m_block = Block::Upgrade;
    }

    // ------------------------------------------------------------ inside a table or type block

    void blockStatement(const Line& l)
    {
        if (l.head == QLatin1String("end")) {
            if (m_block == Block::Table)
                endTable();
            else
                endType();
            m_block = Block::None;
            return;
        }
        if (l.head == QLatin1String("function")) {
            function(l);
            return;
        }
        if (m_block == Block::Type)
            schemaError(l.number, QStringLiteral("unexpected ") + l.words[0] + QStringLiteral(" in a type"));
        if (l.head == QLatin1String("index"))
            index(l);
        else if (l.head == QLatin1String("rows") || l.head == QLatin1String("related"))
            rowsLink(l);
        else
            column(l);
    }

    void endTable()
    {
        if (m_s.m_tableIndex.contains(schemaFold(m_table.name)))
            schemaError(m_blockLine, QStringLiteral("table defined twice: ") + m_table.name);
        if (m_table.key.isEmpty())
            schemaError(m_blockLine, QStringLiteral("table without a key: ") + m_table.name);
        m_s.m_tableIndex.insert(schemaFold(m_table.name), int(m_s.m_tables.size()));
        m_s.m_tables.push_back(std::move(m_table));
        m_table = Table();
    }

    void endType()
    {
        if (m_s.m_typeIndex.contains(schemaFold(m_type.name)))
            schemaError(m_blockLine, QStringLiteral("type defined twice: ") + m_type.name);
        m_s.m_typeIndex.insert(schemaFold(m_type.name), int(m_s.m_types.size()));
        m_s.m_types.push_back(std::move(m_type));
        m_type = ObjectType();
    }

    void function(const Line& l)
    {
        FunctionInfo f = parseFunction(l.words, l.number);
        if (m_block == Block::Type)
            m_type.functions.push_back(std::move(f));
        else
            tableOwnType().functions.push_back(std::move(f));
    }

    // The type entry of the table being read, made for its functions; it
    // takes the table's flags when the tables become types (addTableTypes).
    ObjectType& tableOwnType()
    {
        int i = m_s.m_typeIndex.value(schemaFold(m_table.name), -1);
        if (i < 0) {
            ObjectType t;
            t.name = m_table.name;
            t.table = m_table.name;
            i = addType(std::move(t));
        }
        return m_s.m_types[std::size_t(i)];
    }

    // index Col1,Col2 [unique]
    void index(const Line& l)
    {
        if (l.words.size() < 2)
            schemaError(l.number, QStringLiteral("index needs its columns"));
        Index ix;
        ix.columns = l.words[1].split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& c : ix.columns)
            if (!m_table.column(c))
                schemaError(l.number, QStringLiteral("index of an unknown column ") + c);
        for (int i = 2; i < l.words.size(); ++i) {
            if (l.words[i].compare(QLatin1String("unique"), Qt::CaseInsensitive) == 0)
                ix.unique = true;
            else if (l.words[i].compare(QLatin1String("shared"), Qt::CaseInsensitive) == 0)
                ix.shared = true;
            else
                schemaError(l.number, QStringLiteral("unknown word ") + l.words[i]);
        }
        ix.name = indexName(m_table.name, ix.columns);
        m_table.indexes.push_back(ix);
    }

    // rows LinkName RowTable.Column (or related ...)
    void rowsLink(const Line& l)
    {
        const QStringList target = l.words.value(2).split(QLatin1Char('.'));
        if (l.words.size() != 3 || target.size() != 2 || !isIdentifier(l.words[1]))
            schemaError(l.number, l.head + QStringLiteral(" LinkName Table.Column expected"));
        m_table.rows.push_back(RowsLink{l.words[1], target[0], target[1], l.head == QLatin1String("rows")});
    }

    // Name type [size] [flags] [default value] [ref Table]
    void column(const Line& l)
    {
        const QStringList& words = l.words;
        if (!isIdentifier(words[0]) || words.size() < 2)
            schemaError(l.number, QStringLiteral("column name and type expected"));
        Column c;
        c.name = words[0];
        c.type = columnType(words[1], l.number);
        int i = 2;
        if (c.type == ColumnType::Text) {
            bool ok = false;
            c.size = words.value(2).toInt(&ok);
            if (!ok || c.size <= 0)
                schemaError(l.number, QStringLiteral("text needs its size"));
            i = 3;
        }
        columnWords(c, l, i);
        if (m_table.column(c.name))
            schemaError(l.number, QStringLiteral("column defined twice: ") + c.name);
        if (c.type == ColumnType::Id) {
            if (!m_table.key.isEmpty())
                schemaError(l.number, QStringLiteral("a second key column in ") + m_table.name);
            m_table.key = c.name;
        }
        m_table.columnIndex.insert(schemaFold(c.name), int(m_table.columns.size()));
        m_table.columns.push_back(c);
    }

    static ColumnType columnType(const QString& word, int line)
    {
        for (const TypeName& t : kTypeNames)
            if (word.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
                return t.type;
        schemaError(line, QStringLiteral("unknown column type ") + word);
    }

    // The column's flags, default and reference, from word `from` on.
    static void columnWords(Column& c, const Line& l, int from)
    {
        static const QHash<QString, uint32_t> flags = {
            {QStringLiteral("required"), colflag::Required},
            {QStringLiteral("unique"), colflag::Unique},
            {QStringLiteral("secret"), colflag::Secret},
            {QStringLiteral("readonly"), colflag::ReadOnly},
        };
        const QStringList& words = l.words;
        for (int i = from; i < words.size(); ++i) {
            const QString w = words[i].toLower();
            const bool hasValue = i + 1 < words.size();
            if (const uint32_t f = flags.value(w))
                c.flags |= f;
            else if (w == QLatin1String("default") && hasValue)
                c.defaultValue = words[++i];
            else if (w == QLatin1String("ref") && hasValue)
                c.references = words[++i];
            else
                schemaError(l.number, QStringLiteral("unknown word ") + words[i]);
        }
    }

    // ------------------------------------------------------------ after the text

    int addType(ObjectType t)
    {
        const int at = int(m_s.m_types.size());
        m_s.m_typeIndex.insert(schemaFold(t.name), at);
        m_s.m_types.push_back(std::move(t));
        return at;
    }

    // Every table is an object type of its own (unless it is the server's
    // bookkeeping); a type made earlier for the table's functions takes the
    // table's flags.
    void addTableTypes()
    {
        for (const Table& t : m_s.m_tables) {
            if (t.has(tableflag::Work))
                continue;
            const int i = m_s.m_typeIndex.value(schemaFold(t.name), -1);
            if (i < 0) {
                ObjectType ot;
                ot.name = t.name;
                ot.table = t.name;
                ot.flags = t.flags;
                addType(std::move(ot));
            } else if (m_s.m_types[std::size_t(i)].table.compare(t.name, Qt::CaseInsensitive) == 0) {
                m_s.m_types[std::size_t(i)].flags |= t.flags;
            }
        }
    }

    void addViewTypes()
    {
        for (const View& v : m_s.m_views) {
            if (m_s.m_typeIndex.contains(schemaFold(v.name)))
                schemaError(1, QStringLiteral("view and type of the same name: ") + v.name);
            ObjectType ot;
            ot.name = v.name;
            ot.table = v.name;
            ot.flags = v.flags;
            addType(std::move(ot));
        }
    }

    // A table that takes its IDs from another carries that table's columns
    // too (after its key), so that its rows are whole by themselves; the
    // server and the database's triggers keep the two in step.
    void copySharedColumns()
    {
        for (Table& t : m_s.m_tables) {
            if (t.idFrom.isEmpty())
                continue;
            const Table* general = m_s.table(t.idFrom);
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
            // The shared indexes, over the table's own copy of the columns
            // (the general table's key is this table's key).
            for (const Index& ix : general->indexes) {
                if (!ix.shared)
                    continue;
                Index copy = ix;
                copy.unique = false;
                copy.shared = false;
                for (QString& c : copy.columns)
                    if (c.compare(general->key, Qt::CaseInsensitive) == 0)
                        c = t.key;
                copy.name = indexName(t.name, copy.columns);
                t.indexes.push_back(copy);
            }
        }
    }

    // Links must lead somewhere.
    void checkLinks() const
    {
        for (const Table& t : m_s.m_tables) {
            for (const Column& c : t.columns)
                if (!c.references.isEmpty() && !m_s.table(c.references))
                    schemaError(1,
                                QStringLiteral("%1.%2 refers to the unknown table %3").arg(t.name, c.name, c.references));
            for (const RowsLink& r : t.rows) {
                const Table* rt = m_s.table(r.table);
                if (!rt || !rt->column(r.column))
                    schemaError(1, QStringLiteral("rows link %1.%2 leads to no column").arg(t.name, r.name));
            }
            if (!t.idFrom.isEmpty() && !m_s.table(t.idFrom))
                schemaError(1, QStringLiteral("%1 takes its IDs from the unknown table %2").arg(t.name, t.idFrom));
            if (!t.rightsOf.isEmpty() && !m_s.table(t.rightsOf))
                schemaError(1, QStringLiteral("%1 takes the rights of the unknown table %2").arg(t.name, t.rightsOf));
        }
        for (const ObjectType& ot : m_s.m_types)
            if (!m_s.table(ot.table) && !m_s.view(ot.table))
                schemaError(1, QStringLiteral("type %1 over the unknown table %2").arg(ot.name, ot.table));
    }

    Schema& m_s;
    Block m_block = Block::None;
    Table m_table;
    ObjectType m_type;
    View m_view;
    UpgradeStep m_step;
    int m_blockLine = 0;    // the line that opened the table or type block
    QString m_statement;    // the upgrade statement read so far
};

std::shared_ptr<const Schema> Schema::parse(const QString& text)
{
    auto s = std::make_shared<Schema>();
    SchemaReader(*s).read(text);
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
