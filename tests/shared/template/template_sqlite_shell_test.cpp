// The demo database read with the standard sqlite3 shell: without the
// loadable extension qelsqlite every comparison of a text column fails; with
// it (".load"), comparisons use the collation QELNOCASE and a view in the
// translator's SQL (its qel_* functions) answers as inside the program.
#include "template_fixture.h"

#include "components/sql/sql.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace tmpltest {
namespace {

using namespace qel;

struct ShellRun {
    bool ok = false;
    QString out;
    QString err;
};

// The sqlite3 shell on a file, the statements on its standard input; with
// `load` the extension is loaded first.
ShellRun sqliteShell(const QString& file, const QString& statements, bool load)
{
    ShellRun run;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty()) {
        run.err = QStringLiteral("no sqlite3 program (scripts/setup installs it)");
        return run;
    }
    QStringList args{QStringLiteral("-batch"), QStringLiteral("-bail")};
    if (load)
        args << QStringLiteral("-cmd") << QStringLiteral(".load \"%1\"").arg(QStringLiteral(QEL_SQLITE_EXTENSION));
    args << file;
    QProcess p;
#ifdef QEL_SANITIZER_PRELOAD
    // The extension is built with the sanitizers: the shell needs their
    // run-time libraries loaded before it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QEL_SANITIZER_PRELOAD));
    p.setProcessEnvironment(env);
#endif
    p.start(program, args);
    if (!p.waitForStarted()) {
        run.err = p.errorString();
        return run;
    }
    p.write(statements.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    run.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

// The translator's SQLite text with its bound values written in as literals
// (a view keeps no parameters).
QString withLiterals(const sql::Emitted& e)
{
    const QVariantList values = e.bindValues();
    QString out;
    qsizetype next = 0;
    bool quoted = false;
    for (const QChar c : e.text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c != QLatin1Char('?') || quoted) {
            out += c;
            continue;
        }
        const QVariant v = values.value(next++);
        if (v.typeId() == QMetaType::QString)
            out += QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        else
            out += v.toString();
    }
    return out;
}

class SqliteShellTest : public TemplateTest {};

TEST_P(SqliteShellTest, ComparisonsNeedTheExtensionAndIgnoreCaseWithIt)
{
    const QString demo = demoCopy();
    const QString company = QStringLiteral("SELECT count(*) FROM GRCompany WHERE Name = 'riverside homes oü';");

    const ShellRun bare = sqliteShell(demo, company, false);
    EXPECT_FALSE(bare.ok);
    EXPECT_TRUE(bare.err.contains(QStringLiteral("no such collation sequence: QELNOCASE"))) << bare.err.toStdString();

    // Each comparison answers what the program's own connection answers:
    // the case of non-ASCII letters too ("oü" against "OÜ").
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT count(*) FROM GRCompany WHERE Name = 'riverside homes oü';", "1"},
        {"SELECT count(*) FROM GRCompany WHERE Name = 'RIVERSIDE HOMES OÜ';", "1"},
        {"SELECT count(*) FROM GRCompany WHERE Name > 'riverside homes oü' AND Name < 'riverside homes oüz';", "0"},
        {"SELECT count(*) FROM GRArticle WHERE qel_like(Name, 'BALL*', 1);", nullptr},
        {"SELECT Name FROM GRCompany WHERE Name IN ('POLAR RENOVATION OÜ', 'pine build oü') ORDER BY Name;", nullptr},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const ShellRun run = sqliteShell(demo, sql, true);
        ASSERT_TRUE(run.ok) << sql.toStdString() << ": " << run.err.toStdString();
        QStringList inProgram;
        for (const rawdb::Row& row : rows(demo, sql))
            inProgram << rawdb::textOf(row[0]);
        EXPECT_EQ(run.out.split(QLatin1Char('\n')), inProgram) << sql.toStdString();
        if (c.expected)
            EXPECT_EQ(run.out, QString::fromUtf8(c.expected)) << sql.toStdString();
        else
            EXPECT_FALSE(run.out.isEmpty() || run.out == QStringLiteral("0")) << sql.toStdString();
    }
}

TEST_P(SqliteShellTest, AViewInTheTranslatorsSqlAnswersAsInTheProgram)
{
    const QString demo = demoCopy();
    // A query as a user writes it, translated for SQLite: text functions,
    // "&", LIKE with "*" and a date function become qel_* calls.
    sql::MemoryCatalog catalog;
    catalog.addTable(QStringLiteral("GRArticle"), {{QStringLiteral("Code"), sql::ColumnType{sql::ColumnType::Text, 20}},
                                                   {QStringLiteral("Name"), sql::ColumnType{sql::ColumnType::Text, 100}}});
    catalog.addTable(QStringLiteral("SDInvoice"), {{QStringLiteral("DocNo"), sql::ColumnType{sql::ColumnType::Text, 20}},
                                                   {QStringLiteral("DocDate"), sql::ColumnType{sql::ColumnType::Date}}});
    const QString articles = withLiterals(
        sql::Statement::parse(QStringLiteral("SELECT Code, Left(Name, 4) & '|' & UCase(Name) AS Tag FROM GRArticle "
                                             "WHERE Name LIKE 'ball*' OR Name LIKE '*CHISEL*'"),
                              sql::Dialect::Jet)
            .toSql(sql::Target::SQLite, &catalog));
    const QString invoices = withLiterals(sql::Statement::parse(QStringLiteral("SELECT DocNo, Month(DocDate) AS M, Format(DocDate, "
                                                                  "'yyyy-mm') AS Period FROM SDInvoice"),
                                                   sql::Dialect::Jet)
                                 .toSql(sql::Target::SQLite, &catalog));
    ASSERT_TRUE(articles.contains(QStringLiteral("qel_"))) << articles.toStdString();

    for (const QString& select : {articles, invoices}) {
        const QString view = QStringLiteral("CREATE TEMP VIEW Shown AS ") + select + QStringLiteral(";\n");
        const ShellRun bare = sqliteShell(demo, view + QStringLiteral("SELECT count(*) FROM Shown;"), false);
        EXPECT_FALSE(bare.ok) << select.toStdString();

        const ShellRun run =
            sqliteShell(demo, view + QStringLiteral("SELECT * FROM Shown ORDER BY 1;"), true);
        ASSERT_TRUE(run.ok) << select.toStdString() << ": " << run.err.toStdString();
        QStringList inProgram;
        for (const rawdb::Row& row : rows(demo, QStringLiteral("SELECT * FROM (") + select + QStringLiteral(") ORDER BY 1"))) {
            QStringList cells;
            for (const QVariant& cell : row)
                cells << rawdb::textOf(cell);
            inProgram << cells.join(QLatin1Char('|'));
        }
        EXPECT_GE(inProgram.size(), 2) << select.toStdString();
        EXPECT_EQ(run.out.split(QLatin1Char('\n')), inProgram) << select.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqliteShellTest, ::testing::Values(int(ds::dbkind::SQLite)), backendName);

}  // namespace
}  // namespace tmpltest
