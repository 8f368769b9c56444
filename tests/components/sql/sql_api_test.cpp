// The translator's interface as the data server uses it (ANDing a user's
// condition, orders, names, tables, catalogue, storage conventions, the
// SQLite extensions) and the value functions shared by SQLite and the
// evaluator.
#include "sqltest.h"

#include "components/sql/runtime.h"
#include "components/sql/sqliteext.h"
#include "platform/error.h"
#include "error_of.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

#include <algorithm>

#include <sqlite3.h>

using namespace qel;
using namespace qel::sql;

namespace {

// Gives the SQLite text alone, translated with the fixture catalogue. Literals have become
// parameters by then, so an expected text shows ? where the source had a value, and a wrong value
// is caught only by a test that also looks at rows or at the parameters.
QString sqliteText(const Statement& s)
{
    return s.toSql(Target::SQLite, &sqltest::catalog()).text;
}

// The fixture database is opened at the first call and then shared by the tests of this file,
// which run only SELECTs on it. A test that wrote through it would change the rows that later
// tests expect.
sqltest::SqliteDb& db()
{
    static sqltest::SqliteDb d;
    return d;
}

// Runs the emitted text together with its parameters and gives the result as one line: columns
// parted by a comma, rows by a bar, texts in quotes and currency with a trailing @, as in "8,
// 12@".
QString rows(const Statement& s)
{
    return db().run(s.toSql(Target::SQLite, &sqltest::catalog()));
}

// ---------------------------------------------------------------- a user's condition

TEST(SqlAndWhere, ParenthesisesTheUserConditionAfterTheOwnOne)
{
    // Both sides hold an OR, and AND binds tighter than OR. Joined without parentheses, "Type = 1
    // OR Type = 2 AND ..." would let every row of type 1 through whatever the user's condition
    // says, so each side needs its own pair.
    Statement s = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows WHERE Type = 1 OR Type = 2"), Dialect::Jet);
    s.andWhere(Condition::parse(QStringLiteral("IsCertified = True OR Name = 'Smith'"), Dialect::Jet));
    EXPECT_EQ(sqliteText(s).toStdString(),
              "SELECT \"ID\" FROM \"EvalRows\" WHERE (\"Type\" = ? OR \"Type\" = ?) AND (\"IsCertified\" = ? OR "
              "\"Name\" COLLATE QELNOCASE = ?)");
    EXPECT_EQ(rows(s).toStdString(), "1 | 6 | 8 | 9");
}

// Where a condition added inside would change the meaning, andWhere makes the statement a
// sub-query and filters outside it. With TOP 3 the first three rows by ID are taken first and the
// pattern then leaves 1 and 2; filtered inside, TOP would count three matching rows instead.
TEST(SqlAndWhere, WrapsWhatTheConditionMustNotChange)
{
    struct {
        const char* statement;
        const char* condition;
        const char* rows;
    } const cases[] = {
        // TOP: the condition filters the first rows, not the rows before TOP.
        {"SELECT TOP 3 ID, Name FROM EvalRows ORDER BY ID", "Name Like 'õ*'", "1, 'Õun' | 2, 'õUN'"},
        // GROUP BY: the condition sees the groups' columns.
        {"SELECT Type, Count(*) AS N FROM EvalRows GROUP BY Type", "N > 2", "1, 3 | 2, 3"},
        // UNION: the condition filters the union, ordered outside.
        {"SELECT ID FROM EvalRows WHERE ID < 3 UNION SELECT ID FROM EvalRows WHERE ID > 7 ORDER BY ID DESC", "ID <> 8",
         "9 | 2 | 1"},
        {"SELECT DISTINCT Type FROM EvalRows ORDER BY Type", "Type >= 2", "2 | 3"},
    };
    for (const auto& c : cases) {
        Statement s = Statement::parse(QString::fromUtf8(c.statement), Dialect::Jet);
        // The condition may name what only the finished result has, such as the alias N of
        // Count(*). A WHERE inside the grouped SELECT could not see that column, while one outside
        // it can.
        s.andWhere(Condition::parse(QString::fromUtf8(c.condition), Dialect::Jet));
        // The rows alone could come out right by chance of the data, so the beginning of the text
        // is checked too: it shows that the statement was really wrapped.
        EXPECT_TRUE(sqliteText(s).startsWith(QLatin1String("SELECT * FROM ("))) << c.statement;
        EXPECT_EQ(rows(s).toStdString(), c.rows) << c.statement;
    }
}

TEST(SqlAndWhere, UpdateAndDeleteTakeIt)
{
    // The UPDATE has no WHERE of its own, so the condition becomes the whole WHERE and its OR
    // needs no parentheses. The DELETE below has one, so there the added OR is put in parentheses
    // while the single comparison before it stays bare.
    Statement update = Statement::parse(QStringLiteral("UPDATE EvalRows SET Type = 9"), Dialect::Jet);
    update.andWhere(Condition::parse(QStringLiteral("ID = 1 OR ID = 2"), Dialect::Jet));
    EXPECT_EQ(sqliteText(update).toStdString(), "UPDATE \"EvalRows\" SET \"Type\" = ? WHERE \"ID\" = ? OR \"ID\" = ?");
    Statement del = Statement::parse(QStringLiteral("DELETE FROM EvalRows WHERE Type = 1"), Dialect::Jet);
    del.andWhere(Condition::parse(QStringLiteral("ID = 1 OR ID = 2"), Dialect::Jet));
    EXPECT_EQ(sqliteText(del).toStdString(), "DELETE FROM \"EvalRows\" WHERE \"Type\" = ? AND (\"ID\" = ? OR \"ID\" = ?)");

    // An INSERT of values reads no rows that a condition could filter. It is refused with an
    // error, so a caller cannot believe that a restriction holds which was silently dropped.
    Statement insert = Statement::parse(QStringLiteral("INSERT INTO tmp_DID (ID) VALUES (1)"), Dialect::Jet);
    EXPECT_THROW(insert.andWhere(Condition::parse(QStringLiteral("ID = 1"), Dialect::Jet)), qel::Error);
}

// Changing a copy must not reach the statement it was copied from. A caller can therefore keep one
// parsed statement and add a different condition or order to a copy of it for each use.
TEST(SqlAndWhere, AStatementStaysUnchangedForOtherCopies)
{
    const Statement original = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), Dialect::Jet);
    Statement copy = original;
    copy.andWhere(Condition::parse(QStringLiteral("ID = 1"), Dialect::Jet));
    copy.setOrderBy(OrderBy::parse(QStringLiteral("Name DESC"), Dialect::Jet));
    EXPECT_EQ(sqliteText(original).toStdString(), "SELECT \"ID\" FROM \"EvalRows\"");
    EXPECT_EQ(sqliteText(copy).toStdString(),
              "SELECT \"ID\" FROM \"EvalRows\" WHERE \"ID\" = ? ORDER BY \"Name\" COLLATE QELNOCASE DESC");
}

// A condition or order handed on as a temporary gives its tree away; one
// whose copies live on keeps it whole for them.
TEST(SqlAndWhere, AConditionOrOrderHandedOnStaysWholeForItsOtherCopies)
{
    // These two stay alive through the whole test while copies of them are handed on. If a
    // hand-over took the tree out of a shared value, the later uses of condition and order would
    // come out empty or cut short.
    const Condition condition = Condition::parse(QStringLiteral("Type = 1 OR Type = 2"), Dialect::Jet);
    const OrderBy order = OrderBy::parse(QStringLiteral("ID DESC"), Dialect::Jet);
    const std::string expected = "SELECT \"ID\" FROM \"EvalRows\" WHERE \"Type\" = ? OR \"Type\" = ? ORDER BY \"ID\" DESC";
    Statement shared = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), Dialect::Jet);
    // Three ways of handing on are compared: a temporary that shares its content with a living
    // original, the original itself, and below a freshly parsed temporary that nobody else holds.
    // All three must give the same text.
    shared.andWhere(Condition(condition));
    shared.setOrderBy(OrderBy(order));
    Statement again = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), Dialect::Jet);
    again.andWhere(condition);
    again.setOrderBy(order);
    Statement once = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows"), Dialect::Jet);
    once.andWhere(Condition::parse(QStringLiteral("Type = 1 OR Type = 2"), Dialect::Jet));
    once.setOrderBy(OrderBy::parse(QStringLiteral("ID DESC"), Dialect::Jet));
    for (const Statement* s : {&shared, &again, &once})
        EXPECT_EQ(sqliteText(*s).toStdString(), expected);
    EXPECT_EQ(rows(once).toStdString(), "9 | 8 | 6 | 5 | 2 | 1");
    // Translated alone: a shared copy, the original, one used once.
    const QString rows = QStringLiteral("EvalRows");
    // From here on rows is the table name declared just above and hides the function of that name,
    // so rows can no longer be fetched in this test. The table name tells the translator whose
    // columns a condition standing alone means.
    for (const Emitted& e : {Condition(condition).toSql(Target::SQLite, &sqltest::catalog(), rows),
                             condition.toSql(Target::SQLite, &sqltest::catalog(), rows),
                             Condition::parse(QStringLiteral("Type = 1 OR Type = 2"), Dialect::Jet)
                                 .toSql(Target::SQLite, &sqltest::catalog(), rows)})
        EXPECT_EQ(e.text.toStdString(), "\"Type\" = ? OR \"Type\" = ?");
    for (const Emitted& e : {OrderBy(order).toSql(Target::SQLite, &sqltest::catalog(), rows),
                             order.toSql(Target::SQLite, &sqltest::catalog(), rows),
                             OrderBy::parse(QStringLiteral("ID DESC"), Dialect::Jet).toSql(Target::SQLite, &sqltest::catalog(), rows)})
        EXPECT_EQ(e.text.toStdString(), "\"ID\" DESC");
}

TEST(SqlAndWhere, BothJoinsTwoConditions)
{
    // The first condition holds an OR and is put in parentheses; the second is a bare Boolean
    // column, which PostgreSQL takes as a condition without a comparison. Names come out in small
    // letters there, and the numbers are cast to integer.
    const Condition c = Condition::both(Condition::parse(QStringLiteral("Type = 1 OR Type = 2"), Dialect::Jet),
                                        Condition::parse(QStringLiteral("IsCertified"), Dialect::Jet));
    EXPECT_EQ(c.toSql(Target::PostgreSQL, &sqltest::catalog(), QStringLiteral("EvalRows")).text.toStdString(),
              "(\"type\" = CAST(? AS integer) OR \"type\" = CAST(? AS integer)) AND \"iscertified\"");
    // A default Condition and a text of blanks both count as empty, and joining two empty ones
    // gives an empty one again, not a stray AND or a pair of empty parentheses.
    EXPECT_TRUE(Condition::both(Condition(), Condition::parse(QStringLiteral("   "), Dialect::Jet)).isEmpty());
}

// Unlike andWhere, restrictTable puts the condition at the places where the table is read, also
// under an alias, in both halves of a self join and within sub-queries. So TOP 1 picks the first
// document among partner 8's own, and the aggregate sums those documents alone.
TEST(SqlRestrictTable, LimitsEveryReadOfTheTableBeforeGroupingOrTop)
{
    const Condition rights = Condition::parse(QStringLiteral("IDPartner = 8"), Dialect::Jet);
    struct {
        const char* statement;
        const char* rows;
    } const cases[] = {
        // andWhere would filter the aggregate's output and sum every partner's documents.
        {"SELECT Max(IDPartner) AS IDPartner, Sum(TotalAmountBase) AS S FROM GDocument", "8, 12@"},
        {"SELECT TOP 1 DocNo FROM GDocument ORDER BY DocNo", "'103'"},
        {"SELECT G.DocNo FROM GDocument G INNER JOIN GDocument H ON H.ID = G.ID WHERE EXISTS (SELECT * FROM GDocument X "
         "WHERE X.ID = G.ID)",
         "'103'"},
        {"SELECT COUNT(*) AS N FROM VDVoucher WHERE IDPartner IN (SELECT IDPartner FROM GDocument)", "0"},
    };
    for (const auto& c : cases) {
        Statement s = Statement::parse(QString::fromUtf8(c.statement), Dialect::Jet);
        // The name is given in small letters while the statements write GDocument: tables are
        // matched without regard to case. A match by exact case would leave the statement
        // unrestricted without any error.
        s.restrictTable(QStringLiteral("gdocument"), rights);
        EXPECT_EQ(rows(s).toStdString(), c.rows) << c.statement;
    }
    // For an UPDATE of the table itself the condition joins the WHERE, so rows outside it are not
    // changed. Its own comparison needs no parentheses, as no OR is involved.
    Statement update = Statement::parse(QStringLiteral("UPDATE GDocument SET DocNo = 'x' WHERE DocState = 'F'"), Dialect::Jet);
    update.restrictTable(QStringLiteral("GDocument"), rights);
    EXPECT_EQ(sqliteText(update).toStdString(),
              "UPDATE \"GDocument\" SET \"DocNo\" = ? WHERE \"DocState\" COLLATE QELNOCASE = ? AND \"IDPartner\" = ?");
    // New rows are not read from the table, so the condition has nothing to limit here, and the
    // call throws as andWhere does for an INSERT.
    Statement insert = Statement::parse(QStringLiteral("INSERT INTO GDocument (DocNo) VALUES ('x')"), Dialect::Jet);
    EXPECT_THROW(insert.restrictTable(QStringLiteral("GDocument"), rights), qel::Error);
}

TEST(SqlRestrictTables, AsksForEveryReadAtEveryDepthOnce)
{
    // GDocument gets a condition that reads GDocument again: what is put in
    // is not looked into again.
    QStringList asked;
    // The callback notes each table it is asked about and answers with the condition for it, an
    // empty one meaning no limit. It holds asked by reference, so the list can be cleared between
    // the steps below and the same callback used again.
    const TableLimit limit = [&](const QString& table) {
        asked << table;
        return table.compare(QLatin1String("GDocument"), Qt::CaseInsensitive) == 0
                   ? Condition::parse(QStringLiteral("IDPartner = 8 AND ID IN (SELECT ID FROM GDocument)"), Dialect::Jet)
                   : Condition();
    };
    // Reads stand in each place a SELECT can hold them: the select list, a plain and a derived
    // table of the join, an EXISTS, the second member of a UNION, and a sub-query in that member's
    // WHERE.
    Statement s = Statement::parse(
        QStringLiteral("SELECT G.DocNo, (SELECT COUNT(*) FROM VDVoucher V WHERE V.IDPartner = G.IDPartner) AS N "
                       "FROM GDocument G INNER JOIN (SELECT ID FROM GDocument) D ON D.ID = G.ID "
                       "WHERE EXISTS (SELECT * FROM EvalRows E WHERE E.ID = G.ID) "
                       "UNION SELECT DocNo, 0 FROM GDocument WHERE ID IN (SELECT ID FROM GDocument) "
                       "ORDER BY 1"),
        Dialect::Jet);
    s.restrictTables(limit);
    // One entry for each read, so GDocument comes four times. The order shows the walk: the FROM
    // part first, then the select list, then WHERE, then the next member of the UNION. Were the
    // inserted condition looked into as well, its own read of GDocument would ask again without
    // end.
    EXPECT_EQ(asked.join(u',').toStdString(), "GDocument,GDocument,VDVoucher,EvalRows,GDocument,GDocument");
    // The second member gives each document within the limit with a 0, and UNION drops equal rows,
    // so a single row shows that the limit reached both members.
    EXPECT_EQ(rows(s).toStdString(), "'103', 0");

    asked.clear();
    Condition c = Condition::parse(QStringLiteral("Type = 1 AND NOT EXISTS (SELECT 1 FROM GDocument WHERE DocNo = '101')"),
                                   Dialect::Jet);
    c.restrictTables(limit);
    // Only the sub-query's table is asked for. The table the condition will be applied to does not
    // stand in its text; it is named later, at toSql, so a limit on that table has to be applied
    // to the statement.
    EXPECT_EQ(asked.join(u',').toStdString(), "GDocument");
    const QString limited = c.toSql(Target::SQLite, &sqltest::catalog(), QStringLiteral("EvalRows")).text;
    EXPECT_TRUE(limited.contains(QLatin1String("\"IDPartner\" = ?"))) << limited.toStdString();

    asked.clear();
    // An order can read tables as well: what a sub-query in it finds decides the order of the rows
    // and could give away values that the limit hides.
    OrderBy o = OrderBy::parse(QStringLiteral("(SELECT MAX(DocNo) FROM GDocument), Name"), Dialect::Jet);
    o.restrictTables(limit);
    EXPECT_EQ(asked.join(u',').toStdString(), "GDocument");
    // Texts without a sub-query are left as they are, without asking.
    asked.clear();
    Condition plain = Condition::parse(QStringLiteral("Type = 1 OR Name = 'x'"), Dialect::Jet);
    plain.restrictTables(limit);
    OrderBy plainOrder = OrderBy::parse(QStringLiteral("Name DESC"), Dialect::Jet);
    plainOrder.restrictTables(limit);
    EXPECT_TRUE(asked.isEmpty());
    // A limit that refuses a table stops the text.
    Statement refused = Statement::parse(QStringLiteral("SELECT ID FROM EvalRows WHERE ID IN (SELECT ID FROM Hidden)"),
                                         Dialect::Jet);
    // The callback answers EvalRows with no limit and throws at Hidden. The exception must pass
    // through restrictTables to the caller, so that a text naming a refused table never goes on to
    // be run.
    EXPECT_THROW(refused.restrictTables([](const QString& table) -> Condition {
        if (table == QLatin1String("Hidden"))
            throw qel::Error(5, QStringLiteral("test"), table);
        return Condition();
    }),
                 qel::Error);
}

// ---------------------------------------------------------------- names and tables

TEST(SqlNames, VisitColumnsRewritesLinkPaths)
{
    Condition c = Condition::parse(QStringLiteral("IDGRArticle.Code = 'A1' AND Name = 'x'"), Dialect::Jet);
    // The visitor gets a column's name split at its dots and changes it in place.
    // "IDGRArticle.Code" comes as two parts and has its first one replaced; "Name" comes as a
    // single part, which the size check leaves alone.
    c.visitColumns([](QStringList& parts) {
        if (parts.size() == 2 && parts.front() == QLatin1String("IDGRArticle"))
            parts.front() = QStringLiteral("L1");
    });
    // Translated without a catalogue, the column types are unknown. The collation is added all the
    // same, because the values compared with are texts.
    EXPECT_EQ(c.toSql(Target::SQLite).text.toStdString(),
              "\"L1\".\"Code\" COLLATE QELNOCASE = ? AND \"Name\" COLLATE QELNOCASE = ?");
}

// The answer comes from the parsed condition, not from a search for the word: EXCL must stand at
// the top and cover the whole condition. As a text, a bracketed name, part of a longer word, or
// below an AND, OR or NOT it does not count, and an empty condition gives false.
TEST(SqlCondition, IsExclOnlyForOneWholeExclTerm)
{
    struct {
        const char* condition;
        bool excl;
    } const cases[] = {
        {"EXCL Code = 'A'", true},
        {"excl (Code = 'A' OR Name = 'B')", true},
        {"EXCL Code = 'A' OR Name = 'B'", false},   // (EXCL Code = 'A') OR ...: parentheses matter
        {"Name = 'x' AND (EXCL Code = 'A')", false},
        {"NOT (EXCL Code = 'A')", false},
        {"Name = 'EXCL'", false},
        {"Name Like '*excl*'", false},
        {"[EXCL] = 1", false},
        {"EXCLUDED = 1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Condition::parse(QString::fromLatin1(c.condition), Dialect::Jet).isExcl(), c.excl) << c.condition;
}

// tableName gives the table written to, or for a plain SELECT the first one of its FROM.
// tablesRead lists each table once and leaves out a write's target unless the statement also reads
// it in a sub-query: the DELETE lists A for that reason, while the UPDATE with a join lists B and
// C only.
TEST(SqlNames, TablesReadAndWritten)
{
    struct {
        const char* statement;
        const char* written;
        const char* read;
    } const cases[] = {
        {"SELECT * FROM (A INNER JOIN B ON A.ID = B.ID) LEFT JOIN (SELECT * FROM C) X ON X.ID = A.ID WHERE EXISTS "
         "(SELECT * FROM D WHERE D.ID = A.ID)",
         "A", "A,B,C,D"},
        {"UPDATE A INNER JOIN B ON A.ID = B.ID SET A.X = (SELECT MAX(Y) FROM C)", "A", "B,C"},
        {"DELETE FROM A WHERE ID IN (SELECT ID FROM A X)", "A", "A"},
        {"INSERT INTO A (ID) SELECT ID FROM B UNION SELECT ID FROM C", "A", "B,C"},
        {"SELECT X INTO T FROM B", "T", "B"},
        {"CREATE INDEX I ON A (X)", "A", ""},
        // The default schema is no part of the name.
        {"UPDATE [dbo].[A] SET X = (SELECT MAX(Y) FROM dbo.C WHERE dbo.C.ID = A.ID)", "A", "C"},
    };
    for (const auto& c : cases) {
        const Statement s = Statement::parse(QString::fromUtf8(c.statement), Dialect::Jet);
        EXPECT_EQ(s.tableName().toStdString(), c.written) << c.statement;
        EXPECT_EQ(s.tablesRead().join(u',').toStdString(), c.read) << c.statement;
    }
}

TEST(SqlNames, ANameCannotHoldANul)
{
    try {
        // The 33 characters up to and including "[Code" stand before the NUL, so counted from one
        // it is at position 34, which the message must name.
        Statement::parse(QStringLiteral("DELETE FROM GRArticle WHERE [Code") + QChar(0) + QStringLiteral("] = 1"), Dialect::Jet);
        FAIL() << "a NUL in a name must be refused";
    } catch (const qel::Error& e) {
        // Number and description are both checked, which is why the exception is caught here
        // instead of using EXPECT_THROW. FAIL covers the case that nothing is thrown.
        EXPECT_EQ(e.number(), sql::err::Syntax);
        EXPECT_TRUE(e.description().contains(QLatin1String("position 34"))) << e.description().toStdString();
    }
}

// Reserved words in any case, and names that only begin or end like one,
// are longer than any, hold a character outside ASCII or a digit.
TEST(SqlNames, WordsAreReservedOnlyWhole)
{
    // Each alias has a reserved word inside it: Orders holds Order, Andy And, Distincts Distinct,
    // Or1 Or and Xor_ Xor. A reader that stopped at the reserved word would cut the name in two
    // and fail or change the statement.
    const Statement s = Statement::parse(
        QStringLiteral("sElEcT ID aS Orders, Name As Andy, Code AS Distincts, Type AS Ínner, Qty AS Or1, Notes AS Xor_ "
                       "FrOm EvalRows wHeRe Notes iS nOt NuLl AnD ID bEtWeEn 1 aNd 6 oRdEr By ID dEsC"),
        Dialect::Jet);
    EXPECT_EQ(sqliteText(s).toStdString(),
              "SELECT \"ID\" AS \"Orders\", \"Name\" AS \"Andy\", \"Code\" AS \"Distincts\", \"Type\" AS \"Ínner\", "
              "\"Qty\" AS \"Or1\", \"Notes\" AS \"Xor_\" FROM \"EvalRows\" WHERE \"Notes\" IS NOT NULL AND \"ID\" "
              "BETWEEN ? AND ? ORDER BY \"ID\" DESC");
    // The whole word is still refused as a bare alias, so being lenient with longer names has not
    // made the reserved words usable as names.
    EXPECT_THROW(Statement::parse(QStringLiteral("SELECT ID AS Distinct FROM EvalRows"), Dialect::Jet), qel::Error);
}

// Strings and quoted names with their closing character doubled inside,
// numbers past 32 bits or with an exponent, and dates: the values bound
// and the names written are those the text meant.
TEST(SqlNames, QuotedTextsNumbersAndDatesAreTakenAsMeant)
{
    // Double quotes mean different things in the two dialects: in Jet they enclose a text, in
    // T-SQL a name. In "[]] ]]]" the first bracket opens, each doubled closing one stands for a
    // single one, and the last one closes, which leaves the name "] ]".
    struct Case {
        Dialect dialect;
        const char* condition;
        const char* sql;
        const char* params;   // each value's text and kind
    };
    // The kinds matter as much as the values: 2147483647 is the largest 32-bit number and stays
    // Long, while one more becomes Double. In the date literal the month comes first, so
    // #3/5/2009# is 5 March.
    const Case cases[] = {
        {Dialect::Jet, "A = 'it''s' OR A = \"say \"\"hi\"\"\" OR A = N'x''' OR A = ''",
         "\"A\" COLLATE QELNOCASE = ? OR \"A\" COLLATE QELNOCASE = ? OR \"A\" COLLATE QELNOCASE = ? OR \"A\" COLLATE "
         "QELNOCASE = ?",
         "it's:String|say \"hi\":String|x':String|:String"},
        {Dialect::TSql, "[Na]]me] = 'a' OR \"Co\"\"de\" = N'''' OR []] ]]] = 1", "\"Na]me\" COLLATE QELNOCASE = ? OR \"Co\"\"de\" COLLATE QELNOCASE = ? OR \"] ]\" = ?",
         "a:String|':String|1:Long"},
        {Dialect::Jet, "A = 2147483647 OR A = 2147483648 OR A = 1.5e3 OR A = .25 OR A = #3/5/2009#",
         "\"A\" = ? OR \"A\" = ? OR \"A\" = ? OR \"A\" = ? OR \"A\" = ?",
         "2147483647:Long|2147483648:Double|1500:Double|0.25:Double|2009-03-05:Date"},
    };
    for (const Case& c : cases) {
        const Emitted e = Condition::parse(QString::fromUtf8(c.condition), c.dialect).toSql(Target::SQLite);
        EXPECT_EQ(e.text.toStdString(), c.sql) << c.condition;
        QStringList params;
        // The kind is written beside the text, since the text of a value does not tell whether it
        // was bound as a number or as a string.
        for (const Variant& v : e.params) {
            const bool date = v.kind() == Variant::Kind::Date;
            const char* kind = v.kind() == Variant::Kind::String ? "String"
                : v.kind() == Variant::Kind::Long                ? "Long"
                : v.kind() == Variant::Kind::Double              ? "Double"
                : date                                           ? "Date"
                                                                 : "other";
            // A date is held as the days since 1899-12-30, so 39877 gives 2009-03-05. The cast
            // cuts off a time of day, which does no harm for the whole dates used here.
            const QString text = date ? QDate(1899, 12, 30).addDays(qint64(v.toDouble())).toString(Qt::ISODate) : v.toText();
            params << text + QLatin1Char(':') + QLatin1String(kind);
        }
        EXPECT_EQ(params.join(QLatin1Char('|')).toStdString(), c.params) << c.condition;
    }
}

// With no catalogue to look names up in, an unknown table or column is no error and its spelling
// cannot be corrected. PostgreSQL still gets small letters, and the cast follows from the literal
// alone.
TEST(SqlNames, WithoutACatalogueNamesAreTakenAsWritten)
{
    const Statement s = Statement::parse(QStringLiteral("SELECT a.Whatever FROM Nowhere a WHERE Odd = 1"), Dialect::Jet);
    const Emitted e = s.toSql(Target::PostgreSQL);
    EXPECT_EQ(e.text.toStdString(),
              "SELECT \"a\".\"whatever\" FROM \"nowhere\" AS \"a\" WHERE \"odd\" = CAST(? AS integer)");
}

// ---------------------------------------------------------------- catalogue

TEST(SqlCatalogue, FollowsDdl)
{
    // The catalogue learns tables from the statements themselves; no database is involved. The
    // order of the calls matters, as each builds on the tables and columns left by the one before.
    MemoryCatalog c;
    c.apply(Statement::parse(QStringLiteral("CREATE TABLE T (ID COUNTER, Name TEXT(20))"), Dialect::Jet));
    c.apply(Statement::parse(QStringLiteral("ALTER TABLE t ADD Amount money, Flag bit"), Dialect::TSql));
    c.apply(Statement::parse(QStringLiteral("ALTER TABLE T DROP COLUMN Name"), Dialect::Jet));
    // SELECT INTO makes a table whose columns take their names and types from the result: the
    // counter becomes a whole number, money times 2 stays currency, and the bit stays Boolean.
    c.apply(Statement::parse(QStringLiteral("SELECT ID, Amount * 2 AS Twice, Flag INTO T2 FROM T"), Dialect::Jet));
    QStringList names;
    // The types are compared by the numbers of the enumeration, here 2, 3 and 1. Putting a new
    // value in front of these would change the expected text without any change in behaviour.
    for (const Column& col : c.columns(QStringLiteral("T2")))
        names << col.name + u':' + QString::number(int(valueTypeOf(col.type)));
    EXPECT_EQ(names.join(u' ').toStdString(), "ID:2 Twice:3 Flag:1");
    // A look-up ignores case but gives the name as it was created, "T" for "t". Callers can use it
    // to turn a name typed by a user into the stored one.
    EXPECT_EQ(c.tableName(QStringLiteral("t")).value_or(QString()).toStdString(), "T");
    EXPECT_FALSE(c.column(QStringLiteral("T"), QStringLiteral("Name")));
    c.apply(Statement::parse(QStringLiteral("DROP TABLE T"), Dialect::Jet));
    EXPECT_FALSE(c.tableName(QStringLiteral("T")));
}

// PostgreSQL orders Nulls first ascending and last descending as the other
// targets do, except by a column the catalogue says never holds Null (the
// key, NOT NULL), where a place for Nulls would only keep a plain index of
// it from serving the order; such a column on the outer side of a join, or
// in a UNION whose other members may give Null, keeps the place.
TEST(SqlNulls, AnOrderByAColumnWithoutNullsNamesNoPlaceForThem)
{
    MemoryCatalog c;
    ColumnType number;
    number.kind = ColumnType::Long;
    ColumnType money;
    money.kind = ColumnType::Currency;
    ColumnType text;
    text.kind = ColumnType::Text;
    // The third member says that a column never holds Null. DocNo, and IDInv in the table below,
    // leave it out and so count as columns that may hold one.
    c.addTable(QStringLiteral("Inv"), {Column{QStringLiteral("ID"), number, true}, Column{QStringLiteral("DocNo"), text},
                                       Column{QStringLiteral("Total"), money, true}});
    c.addTable(QStringLiteral("Pay"), {Column{QStringLiteral("ID"), number, true}, Column{QStringLiteral("IDInv"), number}});
    struct Case {
        const char* order;   // an order of Inv, or a whole SELECT
        const char* postgres;
    };
    // A column free of Nulls can still give them in a result. In the LEFT JOIN a payment without
    // an invoice has no Total, and in the UNION IDInv may be Null though ID is not. "Total + 1"
    // keeps the place as well, being an expression and not the column itself.
    const Case cases[] = {
        {"ID", "\"id\""},
        {"Total DESC", "\"total\" DESC"},
        {"DocNo", "\"docno\" NULLS FIRST"},
        {"DocNo DESC, ID DESC", "\"docno\" DESC NULLS LAST, \"id\" DESC"},
        {"Total + 1", "\"total\" + CAST(? AS integer) NULLS FIRST"},
        {"SELECT P.ID FROM Pay P LEFT JOIN Inv I ON I.ID = P.IDInv ORDER BY I.Total, P.ID",
         "ORDER BY \"i\".\"total\" NULLS FIRST, \"p\".\"id\""},
        {"SELECT P.ID FROM Inv I RIGHT JOIN Pay P ON I.ID = P.IDInv ORDER BY I.ID DESC, P.ID",
         "ORDER BY \"i\".\"id\" DESC NULLS LAST, \"p\".\"id\""},
        {"SELECT P.ID FROM Inv I INNER JOIN Pay P ON I.ID = P.IDInv ORDER BY I.ID", "ORDER BY \"i\".\"id\""},
        {"SELECT ID FROM Inv UNION SELECT IDInv FROM Pay ORDER BY ID", "ORDER BY 1 NULLS FIRST"},
    };
    for (const Case& k : cases) {
        const QString written = QLatin1String(k.order);
        // A text that begins with SELECT is parsed as a statement; any other is an order of Inv.
        // The PostgreSQL text is compared at its end, so a whole statement is held only to its
        // ORDER BY part.
        const bool select = written.startsWith(QLatin1String("SELECT"));
        for (const Target target : {Target::PostgreSQL, Target::SQLite}) {
            const Emitted e = select ? Statement::parse(written, Dialect::Jet).toSql(target, &c)
                                     : OrderBy::parse(written, Dialect::Jet).toSql(target, &c, QStringLiteral("Inv"));
            // SQLite itself puts Nulls first ascending and last descending, so its text must never
            // name a place for them.
            if (target == Target::PostgreSQL)
                EXPECT_TRUE(e.text.endsWith(QLatin1String(k.postgres))) << k.order << ": " << e.text.toStdString();
            else
                EXPECT_FALSE(e.text.contains(QLatin1String("NULLS"))) << k.order << ": " << e.text.toStdString();
        }
    }
}

// A definition in parts for PostgreSQL: names as written, the target's
// types, NOT NULL and defaults as Jet gives them, the key, the index as the
// target names it; a written form of each part to compare.
TEST(SqlDefinition, GivesThePartsOfADefinition)
{
    // Writes a definition as one line: the table, each column with type, NOT NULL, unique and
    // default, then the key, the dropped columns and the index. Parts that are empty leave nothing
    // behind, so an unexpected part shows up as extra text.
    auto text = [](const QString& sql, Dialect dialect = Dialect::Jet) {
        const Definition d = Statement::parse(sql, dialect).definition(Target::PostgreSQL);
        QStringList out{d.table};
        for (const DefinitionColumn& c : d.columns) {
            // The signs are picked by the number of the default's kind, so their order must follow
            // the enumeration. For a kind of Value the sign is a bare "=", and the value itself is
            // added after it.
            static const char* const kinds[] = {"", "=null", "=", "=now", "=today"};
            out << c.name + u' ' + c.type + (c.notNull ? QStringLiteral(" not null") : QString())
                       + (c.unique ? QStringLiteral(" unique") : QString()) + QLatin1String(kinds[int(c.defaultKind)])
                       + (c.defaultKind == DefinitionColumn::Default::Value ? c.defaultValue.toText() : QString());
        }
        if (!d.primaryKey.isEmpty())
            out << QStringLiteral("key ") + d.primaryKey.join(u',');
        if (!d.dropColumns.isEmpty())
            out << QStringLiteral("drop ") + d.dropColumns.join(u',');
        if (!d.index.isEmpty()) {
            out << (d.unique ? QStringLiteral("unique ") : QString()) + d.index;
            // The columns of an index and their directions are two lists of the same order.
            // Dropping an index fills neither, so then only its name is written.
            for (qsizetype i = 0; i < d.indexColumns.size(); ++i)
                out << d.indexColumns[i] + (d.descending[std::size_t(i)] ? QStringLiteral(" desc") : QString());
        }
        return out.join(QStringLiteral(" | ")).toStdString();
    };
    struct Case {
        const char* sql;
        const char* parts;
    };
    // Some results are not in the text: YESNO in CREATE TABLE becomes NOT NULL with False as
    // default, unless the column says NULL, as U_On does. Text loses its length and becomes
    // citext. An index is named after its table too, so IX on GRCompany becomes GRCompany_IX.
    const Case cases[] = {
        {"CREATE TABLE XNotes (ID COUNTER PRIMARY KEY, Note TEXT(10) DEFAULT 'n', Done YESNO, Made DATETIME DEFAULT Now())",
         "XNotes | ID integer GENERATED BY DEFAULT AS IDENTITY | Note citext=n | Done boolean not null=False | "
         "Made timestamp=now | key ID"},
        {"CREATE TABLE T (A LONG NOT NULL, B CURRENCY DEFAULT -1.5, C TEXT(5) UNIQUE DEFAULT NULL, PRIMARY KEY (A))",
         "T | A integer not null | B numeric(19,4)=-1.5 | C citext unique=null | key A"},
        {"ALTER TABLE GRCompany ADD COLUMN U_Colour TEXT(20), U_On YESNO NULL", "GRCompany | U_Colour citext | U_On boolean"},
        {"ALTER TABLE GRCompany ALTER COLUMN U_Colour DECIMAL(10,2) NOT NULL", "GRCompany | U_Colour numeric(10,2) not null"},
        {"ALTER TABLE GRCompany DROP COLUMN U_Colour, U_On", "GRCompany | drop U_Colour,U_On"},
        {"CREATE UNIQUE INDEX IX ON GRCompany (Code DESC, Name)", "GRCompany | unique GRCompany_IX | Code desc | Name"},
        {"DROP INDEX IX ON GRCompany", "GRCompany | GRCompany_IX"},
        {"DROP TABLE XNotes", "XNotes"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(text(QLatin1String(k.sql)), k.parts) << k.sql;
    // What is no definition of a table or an index, and what the text's
    // checks refuse.
    for (const char* sql : {"SELECT * INTO T2 FROM T", "SELECT 1", "DELETE FROM T",
                            "ALTER TABLE T ADD COLUMN N COUNTER"})
        EXPECT_EQ(qeltest::errorOf([&] { (void)Statement::parse(QLatin1String(sql), Dialect::Jet).definition(Target::PostgreSQL); }),
                  sql::err::NotSupported)
            << sql;
}

TEST(SqlCatalogue, ResultColumnsNameAndTypeEveryColumn)
{
    // "A.*" must be spread out into the table's nine columns with their types. Columns without a
    // name are numbered from Expr1000 in order of appearance; MAX(DocDate) has an alias and uses
    // up no number, so the last column is Expr1001.
    const Emitted e = Statement::parse(QStringLiteral("SELECT A.*, Amount * 2, MAX(DocDate) AS Last, Name & '' FROM "
                                                      "EvalRows A GROUP BY A.ID, Name, Code, Amount, Qty, DocDate, "
                                                      "IsCertified, Type, Notes"),
                                       Dialect::Jet)
                          .toSql(Target::SQLite, &sqltest::catalog());
    QStringList names;
    for (const ResultColumn& c : e.columns)
        names << c.name + u':' + QString::number(int(c.type));
    EXPECT_EQ(names.join(u' ').toStdString(),
              "ID:2 Name:5 Code:5 Amount:3 Qty:4 DocDate:6 IsCertified:1 Type:2 Notes:5 Expr1000:3 Last:6 Expr1001:5");
}

// ---------------------------------------------------------------- storage

TEST(SqlStorage, ValuesRoundTripOnBothTargets)
{
    // Each value goes with the type at the same place in the list below. Currency counts
    // ten-thousandths, so 123456789 is 12345.6789.
    const Variant values[] = {
        Variant::fromDate(dateSerial(2009, 3, 5) + timeSerial(14, 7, 9)),
        Variant::fromDate(-1.25),   // 1899-12-29 06:00
        Variant(true),
        Variant(Currency{123456789}),
        Variant(QStringLiteral("Õun")),
        Variant(7),
    };
    const ValueType types[] = {ValueType::Date, ValueType::Date, ValueType::Boolean, ValueType::Currency, ValueType::Text,
                               ValueType::Integer};
    for (std::size_t i = 0; i < std::size(values); ++i)
        for (const Target t : {Target::SQLite, Target::PostgreSQL}) {
            const QVariant stored = storageValue(values[i], t);
            // The type has to be given on the way back, because the stored form alone does not
            // tell: SQLite keeps a date and a Boolean both as plain numbers.
            EXPECT_EQ(sqltest::formatValue(valueFromStorage(stored, types[i], t)).toStdString(),
                      sqltest::formatValue(values[i]).toStdString())
                << i;
        }
    // SQLite keeps a day count that orders and adds like a number.
    EXPECT_DOUBLE_EQ(storageValue(Variant::fromDate(-1.25), Target::SQLite).toDouble(), -0.75);
    // True is -1 when Jet writes it as a number, but SQLite stores it as 1.
    EXPECT_EQ(storageValue(Variant(true), Target::SQLite).toInt(), 1);
    EXPECT_EQ(storageValue(Variant::fromDate(dateSerial(2009, 3, 5)), Target::PostgreSQL).toString().toStdString(),
              "2009-03-05 00:00:00.000");
    // An invalid QVariant stands for the database's Null and comes back as Null whatever type is
    // asked for, not as day 0.
    EXPECT_TRUE(valueFromStorage(QVariant(), ValueType::Date, Target::SQLite).isNull());
}

// ---------------------------------------------------------------- SQLite extensions

QStringList column(sqlite3* h, const char* sql)
{
    // Gives the first column of every row as text. Errors come back as an entry of the list, not
    // as a test failure, so a test can compare the message of a function that fails.
    sqlite3_stmt* st = nullptr;
    QStringList out;
    // When preparing fails SQLite leaves the statement null, so there is nothing to finalize
    // before returning.
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("prepare: ") + QString::fromUtf8(sqlite3_errmsg(h))};
    int rc;
    // The text SQLite returns lasts only until the next step; fromUtf8 copies it in time. Rows
    // read before an error stay in the list ahead of the message.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        out << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return out;
}

TEST(SqlSqliteExtensions, CollationFoldsNonAsciiLetters)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
    // Collations and functions belong to one connection, so each handle needs this call before a
    // statement on it sorts, compares or uses a qel_ function.
    ASSERT_EQ(registerSqliteExtensions(h), SQLITE_OK);
    column(h, "CREATE TABLE t (x TEXT COLLATE QELNOCASE)");
    column(h, "INSERT INTO t VALUES ('õun'), ('Zebra'), ('apple'), ('ÕUN'), ('Šokk'), ('_x'), ('Ärk')");
    // Letters are compared by character code after folding to small ones: "_" comes before "a",
    // and Ä, Õ and Š come after z. "õun" and "ÕUN" are equal, so rowid decides between them and
    // keeps the order they were inserted in.
    EXPECT_EQ(column(h, "SELECT x FROM t ORDER BY x, rowid").join(u' ').toStdString(), "_x apple Zebra Ärk õun ÕUN Šokk");
    EXPECT_EQ(column(h, "SELECT count(*) FROM t WHERE x = 'ÕuN'").join(u' ').toStdString(), "2");
    // Seven rows with two equal texts leave six. DISTINCT thus uses the column's collation as the
    // comparison does.
    EXPECT_EQ(column(h, "SELECT count(DISTINCT x) FROM t").join(u' ').toStdString(), "6");
    // A function that fails reports an SQL error, never a crash.
    EXPECT_TRUE(column(h, "SELECT qel_clng('abc')").join(u' ').startsWith(QLatin1String("error: Type mismatch")));
    EXPECT_TRUE(column(h, "SELECT qel_like('x', '[a', 1)").join(u' ').startsWith(QLatin1String("error: Invalid pattern")));
    // qel_concat takes any number of arguments. Null adds nothing and does not make the whole
    // result Null, as SQLite's own || would.
    EXPECT_EQ(column(h, "SELECT qel_concat(NULL, 1.5, 'a', 2)").join(u' ').toStdString(), "1.5a2");
    sqlite3_close(h);
    // Without a connection the call reports an error code and does not touch the handle.
    EXPECT_NE(registerSqliteExtensions(nullptr), SQLITE_OK);
}

// The collation orders a database's texts as compareText does, whatever the
// database's encoding: texts alike in ASCII up to a letter beyond it, a
// prefix, case apart, the signs between the capitals and small letters.
TEST(SqlSqliteExtensions, CollationOrdersAsCompareTextInBothEncodings)
{
    const QStringList texts = {QStringLiteral("ab"),  QStringLiteral("AB"),      QStringLiteral("abÄ"),
                               QStringLiteral("aBä"), QStringLiteral("ab_"),     QStringLiteral("AB["),
                               QStringLiteral("ab{"), QStringLiteral("abz"),     QString(),
                               QStringLiteral("_"),   QStringLiteral("Z"),       QStringLiteral("["),
                               QStringLiteral("ä"),   QStringLiteral("a\u212A"), QStringLiteral("ak"),
                               QStringLiteral("aL"),  QStringLiteral("ß"),       QStringLiteral("SS"),
                               QStringLiteral("Ab@"), QStringLiteral("abcdé"),   QStringLiteral("ABCDE")};
    QStringList expected = texts;
    // Some texts compare as equal, such as "ab" and "AB". A stable sort keeps those in the order
    // of the list, which is what the second sort key n does in the queries below.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b) { return detail::compareText(a, b) < 0; });
    for (const char* encoding : {"UTF-8", "UTF-16le"}) {
        SCOPED_TRACE(encoding);
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
        ASSERT_EQ(registerSqliteExtensions(h), SQLITE_OK);
        // SQLite fixes the encoding once the database has content, so this must come before the
        // first table is created.
        column(h, QByteArray("PRAGMA encoding = '" + QByteArray(encoding) + "'").constData());
        column(h, "CREATE TABLE t (n INTEGER PRIMARY KEY, x TEXT COLLATE QELNOCASE)");
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QByteArray text = texts[i].toUtf8();
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT INTO t VALUES (?, ?)", -1, &st, nullptr), SQLITE_OK);
            sqlite3_bind_int(st, 1, int(i));
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement does not depend on
            // how long the buffer lives.
            sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
        }
        EXPECT_EQ(column(h, "SELECT x FROM t ORDER BY x, n").join(u'|').toStdString(),
                  expected.join(u'|').toStdString());
        // An index over the column orders alike and finds each text.
        column(h, "CREATE INDEX tx ON t (x)");
        // INDEXED BY makes SQLite use this index or report an error, so the comparison cannot pass
        // by way of an ordinary table scan.
        EXPECT_EQ(column(h, "SELECT x FROM t INDEXED BY tx ORDER BY x, n").join(u'|').toStdString(),
                  expected.join(u'|').toStdString());
        // "abÄ" and "aBä" are both found by "abä": the index search treats them as equal, just as
        // the sort does.
        EXPECT_EQ(column(h, "SELECT count(*) FROM t INDEXED BY tx WHERE x = 'abä'").join(u' ').toStdString(), "2");
        sqlite3_close(h);
    }
}

// ---------------------------------------------------------------- the shared value functions

Variant call(detail::Fn fn, std::initializer_list<Variant> args, detail::Interval iv = detail::Interval::None)
{
    // Calls a function by its number with already evaluated values, the way SQL reaches it but
    // without a database. The interval matters to the date functions alone; the others leave it at
    // None.
    const std::vector<Variant> v(args);
    return detail::callBuiltin(fn, iv, false, v);
}

// Adds the time as a fraction of a day to the day number. This holds for dates from 1899-12-30 on,
// which the cases here keep to.
Variant date(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return Variant::fromDate(dateSerial(y, m, d) + timeSerial(h, n, s));
}

TEST(SqlFunctions, FormatSubset)
{
    // 2.675 is held in binary as slightly less, so rounding the exact value would give 2.67; the
    // digits as shown are rounded instead. A second section formats negative numbers without
    // adding a minus, so -5 gives "(5)". After hh, mm means minutes. 5 March 2009 is day 64, in
    // week 10, a Thursday and so weekday 5.
    struct {
        Variant value;
        const char* format;
        const char* text;
    } const cases[] = {
        {Variant(12.5), "0.00", "12.50"},
        {Variant(2.675), "0.00", "2.68"},            // rounded as shown, half away from zero
        {Variant(-1234567.891), "#,##0.00", "-1,234,567.89"},
        {Variant(0.5), "#.00", ".50"},
        {Variant(0.256), "0.0%", "25.6%"},
        {Variant(3), "000", "003"},
        {Variant(-5), "0;(0)", "(5)"},
        {Variant(0), "0;(0);\"zero\"", "zero"},
        {Variant(12.5), "Fixed", "12.50"},
        {Variant(true), "Yes/No", "Yes"},
        {date(2009, 3, 5, 14, 7, 9), "yyyy-mm-dd hh:nn:ss", "2009-03-05 14:07:09"},
        {date(2009, 3, 5, 14, 7, 9), "d.m.yy h:n", "5.3.09 14:7"},
        {date(2009, 3, 5, 14, 7, 9), "dddd, mmmm d", "Thursday, March 5"},
        {date(2009, 3, 5, 14, 7, 9), "hh:mm AM/PM", "02:07 PM"},
        {date(2009, 3, 5), "\"Q\"q ww w y", "Q1 10 5 64"},
        {Variant("2009-03-05"), "dd.mm.yyyy", "05.03.2009"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::formatValue(c.value, QString::fromUtf8(c.format)).toStdString(), c.text) << c.format;
    // An exponent format is outside the supported subset and is refused instead of giving a
    // doubtful text.
    EXPECT_THROW(detail::formatValue(Variant(1), QStringLiteral("0.00E+00")), qel::Error);
}

TEST(SqlFunctions, FormatPatternsForPostgres)
{
    bool date = false;
    bool percent = false;
    // Both flags are results that tell the caller how to convert the value before using the
    // pattern. Separators are quoted so that PostgreSQL takes them as plain characters, and nn
    // becomes MI, its word for minutes.
    EXPECT_EQ(detail::postgresFormatPattern(QStringLiteral("dd.mm.yyyy hh:nn"), date, percent).toStdString(),
              "DD\".\"MM\".\"YYYY\" \"HH24\":\"MI");
    EXPECT_TRUE(date);
    EXPECT_EQ(detail::postgresFormatPattern(QStringLiteral("#,##0.00"), date, percent).toStdString(),
              "FM999,999,999,999,999,990.00");
    // The earlier call left date true. Each call must set it anew, or a number format following a
    // date format would be treated as a date.
    EXPECT_FALSE(date);
    // PostgreSQL has no single pattern with a section for negative numbers, so the format is
    // refused here although formatValue can carry it out.
    EXPECT_THROW(detail::postgresFormatPattern(QStringLiteral("0;(0)"), date, percent), qel::Error);
}

TEST(SqlFunctions, DatesFollowJet)
{
    using detail::Fn;
    using detail::Interval;
    // DateAdd keeps to the end of a shorter month: 31 January plus one month is 28 February.
    // DateDiff counts borders crossed, not time passed, so one second over the full hour is 1.
    // Week counts Sundays, Weekday whole weeks: six days give 0. In DateSerial month 14 of 2009 is
    // February 2010, and day 0 is the day before its first, 31 January.
    struct {
        Variant result;
        const char* expected;
    } const cases[] = {
        {call(Fn::DateAdd, {Variant(1), date(2009, 1, 31)}, Interval::Month), "#2009-02-28#"},
        {call(Fn::DateAdd, {Variant(-1), date(2008, 2, 29)}, Interval::Year), "#2007-02-28#"},
        {call(Fn::DateAdd, {Variant(90), date(2009, 3, 5, 23, 0, 0)}, Interval::Minute), "#2009-03-06 00:30:00#"},
        {call(Fn::DateDiff, {date(2008, 12, 31), date(2009, 1, 1)}, Interval::Year), "1"},
        {call(Fn::DateDiff, {date(2009, 3, 5, 23, 59, 0), date(2009, 3, 6)}, Interval::Day), "1"},
        {call(Fn::DateDiff, {date(2009, 3, 7), date(2009, 3, 8)}, Interval::Week), "1"},   // Saturday to Sunday
        {call(Fn::DateDiff, {date(2009, 3, 7), date(2009, 3, 13)}, Interval::Weekday), "0"},
        {call(Fn::DateDiff, {date(2009, 3, 6), date(2009, 3, 5)}, Interval::Day), "-1"},
        {call(Fn::DateDiff, {date(2009, 3, 5, 10, 59, 59), date(2009, 3, 5, 11, 0, 0)}, Interval::Hour), "1"},
        {call(Fn::DatePart, {date(2009, 1, 3)}, Interval::Week), "1"},
        {call(Fn::DatePart, {date(2009, 1, 4)}, Interval::Week), "2"},
        {call(Fn::DatePart, {Variant::fromDate(-1.25)}, Interval::Hour), "6"},
        {call(Fn::DateSerial, {Variant(2009), Variant(14), Variant(0)}), "#2010-01-31#"},
        {call(Fn::Weekday, {date(2009, 3, 8)}), "1"},
        {call(Fn::Year, {Variant("5.3.2009")}), "2009"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqltest::formatValue(c.result).toStdString(), c.expected);
}

TEST(SqlFunctions, TextsAndNumbersFollowJet)
{
    using detail::Fn;
    struct {
        Variant result;
        const char* expected;
    } const cases[] = {
        {call(Fn::InStr, {Variant(1), Variant("Õunamahl"), Variant("MAHL")}), "5"},
        {call(Fn::InStr, {Variant(6), Variant("abcab"), Variant("")}), "6"},
        {call(Fn::InStr, {Variant(7), Variant("abcab"), Variant("")}), "0"},
        {call(Fn::Val, {Variant(" 1 2.5e1xyz")}), "125"},
        {call(Fn::Val, {Variant("&HFF")}), "255"},
        {call(Fn::Val, {Variant("abc")}), "0"},
        {call(Fn::Round, {Variant(2.5)}), "2"},
        {call(Fn::Round, {Variant(3.5)}), "4"},
        {call(Fn::RoundAway, {Variant(2.5)}), "3"},
        {call(Fn::Round, {Variant(Currency{124500}), Variant(1)}), "12.4@"},
        {call(Fn::Int, {Variant(-3.5)}), "-4"},
        {call(Fn::Fix, {Variant(-3.5)}), "-3"},
        {call(Fn::CStr, {Variant(false)}), "'0'"},
        {call(Fn::CStr, {Variant(0.1 + 0.2)}), "'0.3'"},
        {call(Fn::Replace, {Variant("ÕunÕUN"), Variant("õun"), Variant("x")}), "'xx'"},
        {call(Fn::Mid, {Variant("abc"), Variant(5)}), "''"},
        {call(Fn::Left, {Variant::null(), Variant(2)}), "Null"},
        {call(Fn::Nz, {Variant::null()}), "Empty"},
        {call(Fn::LenTrim, {Variant("ab  ")}), "2"},
        {detail::arithmetic(detail::Op::IntDiv, Variant(7.5), Variant(2)), "4"},
        {detail::arithmetic(detail::Op::Mod, Variant(-7), Variant(3)), "-1"},
        {detail::arithmetic(detail::Op::Concat, Variant::null(), Variant(true)), "'-1'"},
        {detail::arithmetic(detail::Op::Sub, date(2009, 3, 6), date(2009, 3, 5, 12, 0, 0)), "0.5"},
    };
    // The cases hold results already computed, so no input is left to print; the index tells which
    // one failed.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(sqltest::formatValue(cases[i].result).toStdString(), cases[i].expected) << i;
    // Positions count from 1. A start past the end gives an empty text, but a start of 0 is an
    // error.
    EXPECT_THROW(call(Fn::Mid, {Variant("abc"), Variant(0)}), qel::Error);
}

TEST(SqlFunctions, PatternsOfBothDialects)
{
    using detail::LikePattern;
    // "#" is a digit in Jet and itself in T-SQL; a class is negated by "!" in one and "^" in the
    // other. "[]" matches nothing and is skipped, so "[]x" fits "x". In "*a*b*c*" against
    // "aXbYbZc" a star may have to take more text after a first try.
    struct {
        const char* pattern;
        Dialect dialect;
        const char* text;
        bool matches;
    } const cases[] = {
        {"QEL*", Dialect::Jet, "qel0012", true},      {"*ab[#]c*", Dialect::Jet, "xAB#cy", true},
        {"a#c", Dialect::Jet, "a5c", true},           {"a#c", Dialect::TSql, "a#c", true},
        {"a#c", Dialect::TSql, "a5c", false},         {"[!a-c]x", Dialect::Jet, "Dx", true},
        {"[^a-c]x", Dialect::TSql, "Bx", false},      {"%õ_", Dialect::TSql, "XÕY", true},
        {"a[*]b", Dialect::Jet, "a*b", true},         {"a[*]b", Dialect::Jet, "axb", false},
        {"*a*b*c*", Dialect::Jet, "aXbYbZc", true},   {"*a*b*c", Dialect::Jet, "aXbYcZ", false},
        {"", Dialect::Jet, "", true},                 {"[]x", Dialect::Jet, "x", true},
        {"[[]x", Dialect::Jet, "[x", true},           {"?", Dialect::Jet, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LikePattern::parse(QString::fromUtf8(c.pattern), c.dialect).matches(QString::fromUtf8(c.text)), c.matches)
            << c.pattern << " ~ " << c.text;
    // "[%]" means the sign itself and becomes "\%", and a backslash is doubled since PostgreSQL
    // uses it as the escape. The "*" at the end becomes "%", so it counts as a wildcard in this
    // dialect too.
    EXPECT_EQ(LikePattern::parse(u"50%_[%]\\*", Dialect::TSql).toPostgresLike().toStdString(), "50%_\\%\\\\%");
    // LIKE has no classes, so such a pattern becomes a regular expression. It is anchored at both
    // ends because a pattern must fit the whole text, and the dot is escaped or it would match any
    // character.
    EXPECT_EQ(LikePattern::parse(u"a.b#[!x-z]*", Dialect::Jet).toPostgresRegex().toStdString(), "^a\\.b[0-9][^x-z].*$");
    EXPECT_THROW(LikePattern::parse(u"ab[c", Dialect::Jet), qel::Error);
}

}  // namespace

// ---------------------------------------------------------------- translations kept

TEST(SqlTranslationCache, KeepsTheMostRecentlyUsedWithinCountAndWeight)
{
    using Cache = TranslationCache<int>;
    // Parts are told apart by their lengths.
    EXPECT_NE(Cache::key({u"ab", u"c"}), Cache::key({u"a", u"bc"}));
    // Equal parts must give equal keys, or a stored translation would never be found again.
    EXPECT_EQ(Cache::key({u"ab", u"c"}), Cache::key({u"ab", u"c"}));

    // The first limit is the number of entries, the second their total weight.
    Cache cache(3, 100);
    for (int i = 1; i <= 3; ++i)
        cache.insert(QString::number(i), i, 10);
    // A successful find counts as a use. Without it entry 1 would be the oldest and the next
    // insert would push it out in place of 2.
    ASSERT_TRUE(cache.find(QStringLiteral("1")));   // 1 is now the most recent
    cache.insert(QStringLiteral("4"), 4, 10);       // 2 goes
    EXPECT_FALSE(cache.find(QStringLiteral("2")));
    EXPECT_EQ(*cache.find(QStringLiteral("1")), 1);
    EXPECT_EQ(cache.size(), std::size_t(3));
    // Weight: a heavy entry pushes the least recent ones out; one heavier
    // than the whole is not kept.
    cache.insert(QStringLiteral("heavy"), 5, 85);
    EXPECT_TRUE(cache.find(QStringLiteral("heavy")));
    // Entries 1, 3 and 4 weigh 30, so 85 more makes 115. Dropping 3 leaves 105, still too much;
    // dropping 4 leaves 95. Entry 1 stays, as the find above used it last.
    EXPECT_EQ(cache.size(), std::size_t(2));
    cache.insert(QStringLiteral("huge"), 6, 101);
    EXPECT_FALSE(cache.find(QStringLiteral("huge")));
    // The same key again replaces the entry.
    cache.insert(QStringLiteral("heavy"), 7, 5);
    // The new value 7 must be found, not the earlier 5. The replaced entry's weight must go with
    // it, or the total would grow with every repeated insert.
    EXPECT_EQ(*cache.find(QStringLiteral("heavy")), 7);
    cache.clear();
    EXPECT_EQ(cache.size(), std::size_t(0));
    EXPECT_FALSE(cache.find(QStringLiteral("heavy")));
}
