// The schema definition: the built-in file, the parser's refusals, and the
// DDL the SQLite dialect makes from it.
#include "ds_fixture.h"

#include "components/dataserver/backends/backends.h"
#include "components/dataserver/core/backend.h"
#include "components/dataserver/core/database_kind.h"

#include "components/dataserver/core/schema.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

using namespace qel::ds;
using dstest::errorOf;

TEST(DsSchema, BuiltInDefinitionHasTheTablesCallersName)
{
    SchemaPtr s = Schema::builtIn();
    ASSERT_TRUE(s);
    EXPECT_GE(s->version(), 1);
    const char* named[] = {"QELForms", "QELShortcut", "QELUDefault", "QELTree", "QELUTrees", "QELUser",
                           "QELUrights", "QELOption", "QELUserOption", "QELMOption", "QELOptionList", "QELScript",
                           "QELMacro", "QELMacroRow", "QELLog", "QELLanguage", "GRFilter", "GRReport", "GDocument",
                           "GDocRel", "SDOrder", "SDInvoice", "SDConsignmD", "PDOrder", "PDInvoice", "PDReceiptD",
                           "DDStoreDRow", "VDVoucher", "VDVoucherRow", "EREmployee", "GRCompany", "GRArticle",
                           "GRCurrency", "GRCurValue", "BRAccountingYear", "DCurBalanceStore"};
    for (const char* name : named)
        EXPECT_TRUE(s->table(QLatin1String(name)) || s->type(QLatin1String(name))) << name;
    // Names are found without regard to case.
    EXPECT_TRUE(s->table(QStringLiteral("qelurights")));
    // The parts of a table are types of their own over it.
    const ObjectType* bank = s->type(QStringLiteral("VDBank"));
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->table, QStringLiteral("VDVoucher"));
    EXPECT_FALSE(bank->where.isEmpty());
    EXPECT_TRUE(bank->has(tableflag::Document));
    // Documents share the ID space of GDocument.
    EXPECT_EQ(s->table(QStringLiteral("SDInvoice"))->idFrom, QStringLiteral("GDocument"));
}

TEST(DsSchema, SecretAndKeyColumns)
{
    SchemaPtr s = Schema::builtIn();
    const Table* user = s->table(QStringLiteral("QELUser"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->column(QStringLiteral("PasswordHash"))->has(colflag::Secret));
    EXPECT_EQ(user->key, QStringLiteral("ID"));
    EXPECT_EQ(s->table(QStringLiteral("VBalanceBank"))->key, QStringLiteral("RowID"));
}

TEST(DsSchema, ParserRefusesFaultyDefinitionsWithTheLine)
{
    struct Case {
        const char* text;
        const char* expect;   // part of the description
    };
    const Case cases[] = {
        {"table A\n  ID id\nend\n", "missing version"},
        {"version 1\ntable A\n  Name text 10\nend\n", "without a key"},
        {"version 1\ntable A\n  ID id\n  N text\nend\n", "line 4"},
        {"version 1\ntable A\n  ID id\n  N sometype\nend\n", "unknown column type"},
        {"version 1\ntable A\n  ID id\n  N long ref Missing\nend\n", "unknown table Missing"},
        {"version 1\ntable A\n  ID id\n  index Nope\nend\n", "unknown column Nope"},
        {"version 1\ntable A\n  ID id\n  ID long\nend\n", "defined twice"},
        {"version 1\ntable A\n  ID id\n", "missing end"},
        {"version 1\ntype T table Missing\nend\n", "unknown table Missing"},
        {"version 1\ntable A\n  ID id\n  rows R B.C\nend\n", "leads to no column"},
        {"version 1\ntable A frobnicate\n  ID id\nend\n", "unknown word"},
    };
    for (const Case& c : cases) {
        try {
            Schema::parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const qel::Error& e) {
            EXPECT_EQ(e.number(), dserr::SchemaDefinition) << c.text;
            EXPECT_TRUE(e.description().contains(QLatin1String(c.expect))) << e.description().toStdString();
        }
    }
}

// A "shared" index of the table whose IDs others take is carried by each
// of them over its own copy of the columns (the key by that table's key),
// after its own indexes.
TEST(DsSchema, SharedIndexesAreCarriedByTheTablesThatTakeTheirIDs)
{
    SchemaPtr s = Schema::parse(QStringLiteral("version 1\n"
                                               "table G\n  ID id\n  No text 10\n  Day date\n  Kind text 5\n"
                                               "  index No,ID shared\n  index Day shared\n  index Kind\nend\n"
                                               "table A idfrom G\n  ID id\nend\n"
                                               "table B idfrom G\n  ID id\n  Code text 5\n  index Code unique\nend\n"));
    auto described = [](const Table* t) {
        QStringList out;
        for (const Index& ix : t->indexes)
            out << ix.name + QLatin1Char('(') + ix.columns.join(QLatin1Char(',')) + (ix.unique ? "!" : "") + QLatin1Char(')');
        return out.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(described(s->table(QStringLiteral("G"))), "IX_G_No_ID(No,ID) IX_G_Day(Day) IX_G_Kind(Kind)");
    EXPECT_EQ(described(s->table(QStringLiteral("A"))), "IX_A_No_ID(No,ID) IX_A_Day(Day)");
    EXPECT_EQ(described(s->table(QStringLiteral("B"))), "IX_B_Code(Code!) IX_B_No_ID(No,ID) IX_B_Day(Day)");
    // The built-in documents carry the number and the date of GDocument.
    const Table* invoice = Schema::builtIn()->table(QStringLiteral("SDInvoice"));
    ASSERT_TRUE(invoice);
    EXPECT_NE(described(invoice).find("IX_SDInvoice_DocNo_ID(DocNo,ID)"), std::string::npos);
    EXPECT_NE(described(invoice).find("IX_SDInvoice_DocDate(DocDate)"), std::string::npos);
    EXPECT_NE(described(invoice).find("IX_SDInvoice_TotalAmount_ID(TotalAmount,ID)"), std::string::npos);
}

// On a database server an index keeps Nulls first only in a column that may
// hold them, as the translator orders such a column; the key and required
// columns are indexed plain (an order by them names no place for Nulls).
TEST(DsSchema, IndexColumnsPlaceNullsFirstOnlyWhereNullsMayBe)
{
    SchemaPtr s = Schema::parse(QStringLiteral("version 1\n"
                                               "table T\n  ID id\n  Name text 10\n  Amount currency required\n"
                                               "  index Name,ID\n  index Amount,Name\nend\n"));
    const Table& t = *s->table(QStringLiteral("T"));
    struct Case {
        int kind;
        std::size_t index;
        const char* columns;
    };
    const Case cases[] = {
        {dbkind::PostgreSQL, 0, "(\"name\" NULLS FIRST, \"id\")"},
        {dbkind::PostgreSQL, 1, "(\"amount\", \"name\" NULLS FIRST)"},
        {dbkind::SQLite, 0, "(\"Name\", \"ID\")"},
        {dbkind::SQLite, 1, "(\"Amount\", \"Name\")"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(dialectOf(c.kind).createIndex(t, t.indexes[c.index]).endsWith(QLatin1String(c.columns)))
            << dialectOf(c.kind).createIndex(t, t.indexes[c.index]).toStdString();
}

TEST(DsSchema, DaoTypeCodesRoundTrip)
{
    const ColumnType types[] = {ColumnType::Boolean, ColumnType::Byte,     ColumnType::Integer, ColumnType::Long,
                                ColumnType::BigInt,  ColumnType::Single,   ColumnType::Double,  ColumnType::Currency,
                                ColumnType::Date,    ColumnType::Text,     ColumnType::Memo,    ColumnType::Binary};
    for (ColumnType t : types)
        EXPECT_EQ(columnTypeFromDao(daoTypeCode(t)), t) << columnTypeName(t).toStdString();
    EXPECT_EQ(errorOf([] { columnTypeFromDao(99); }), dserr::BadArgument);
}

class DsSchemaDdl : public dstest::DataServerTest {};
DS_ON_BOTH_BACKENDS(DsSchemaDdl);

// Every table of the schema exists with every column after the structure is
// made, and the declared types bring back the logical types.
// The structure of several tables read at once answers, table by table in
// the order asked, what a read of each alone answers: a name the database
// lacks gets nothing, and the name's case does not matter where the server
// folds names.
TEST_P(DsSchemaDdl, OneReadOfSeveralTablesAnswersAsEachAlone)
{
    const QString db = createDatabase();
    auto raw = dstest::rawConnection(db);
    const QStringList asked{QStringLiteral("GRArticle"), QStringLiteral("NoSuchTable"), QStringLiteral("QELDBInfo"),
                            QStringLiteral("GRCompany")};
    const auto names = [](const std::vector<Backend::ColumnInfo>& columns) {
        QStringList out;
        for (const Backend::ColumnInfo& c : columns)
            out << c.name + QLatin1Char(' ') + c.declaredType + (c.notNull ? QStringLiteral(" required") : QString())
                       + (c.primaryKey ? QStringLiteral(" key") : QString());
        return out;
    };
    const std::vector<std::vector<Backend::ColumnInfo>> columns = raw->columnsOf(asked);
    const std::vector<QStringList> indexes = raw->indexNamesOf(asked);
    ASSERT_EQ(columns.size(), std::size_t(asked.size()));
    ASSERT_EQ(indexes.size(), std::size_t(asked.size()));
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const std::size_t at = std::size_t(i);
        EXPECT_EQ(names(columns[at]), names(raw->columns(asked.at(i)))) << asked.at(i).toStdString();
        QStringList alone = raw->indexNames(asked.at(i));
        QStringList together = indexes[at];
        alone.sort();
        together.sort();
        EXPECT_EQ(together, alone) << asked.at(i).toStdString();
        EXPECT_EQ(columns[at].empty(), i == 1) << asked.at(i).toStdString();
    }
    EXPECT_FALSE(indexes[0].isEmpty());
}

TEST_P(DsSchemaDdl, NewDatabaseHasEveryTableAndColumn)
{
    const QString db = createDatabase();
    SchemaPtr s = Schema::builtIn();
    auto raw = dstest::rawConnection(db);
    for (const Table& t : s->tables()) {
        QStringList have;
        for (const Backend::ColumnInfo& c : raw->columns(t.name))
            have << c.name;
        // A database server folds the names it is given.
        for (const Column& col : t.columns)
            EXPECT_TRUE(have.contains(col.name, onServer() ? Qt::CaseInsensitive : Qt::CaseSensitive))
                << t.name.toStdString() << "." << col.name.toStdString();
    }
}
