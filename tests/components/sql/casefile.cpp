/*
 * Reads case files into Case values and writes them back in the same line format. A "==" line
 * opens a case, and "key: value" lines fill it until the next one. caseFileHeader fetches the text
 * above the first case, which loadCases skips, so a caller that rewrites a file reads the header
 * first and hands it to saveCases.
 */
#include "casefile.h"

#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace sqltest {

namespace {

// An absolute path is used as it is; a bare file name is looked up among the SQL fixtures of the
// source tree.
QString fixturePath(const QString& file)
{
    if (QDir::isAbsolutePath(file))
        return file;
    return qeltest::sourceDir() + QStringLiteral("/components/sql/fixtures/") + file;
}

}  // namespace

QStringList caseFileHeader(const QString& file)
{
    const QString text = QString::fromUtf8(qeltest::readAll(fixturePath(file)));
    QStringList header;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(QStringLiteral("==")))
            break;
        header << line;
    }
    // saveCases puts an empty line before each case, so blank lines kept here would pile up with
    // every rewrite.
    while (!header.isEmpty() && header.last().trimmed().isEmpty())
        header.removeLast();
    return header;
}

std::vector<Case> loadCases(const QString& file)
{
    const QString text = QString::fromUtf8(qeltest::readAll(fixturePath(file)));
    std::vector<Case> cases;
    // Comments wait here until the next "==" line, since they stand above the case they belong to.
    // Those before the first case are part of the header and are not collected.
    QStringList pendingComments;
    bool started = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("=="))) {
            Case c;
            c.name = line.mid(2).trimmed();
            c.comments = pendingComments;
            pendingComments.clear();
            cases.push_back(c);
            started = true;
            continue;
        }
        if (line.startsWith(u'#')) {
            if (started)
                pendingComments << raw;
            continue;
        }
        if (line.isEmpty() || cases.empty())
            continue;
        // Taken anew for each line, because a later push_back may move the cases and leave an
        // older reference dangling.
        Case& c = cases.back();
        // Only the first colon separates, so a value may hold more of them: "params: a:1" gives
        // the key params and the value "a:1". Lines without a colon and unknown keys are passed
        // over.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("dialect"))
            c.dialect = value;
        else if (key == QLatin1String("statement") || key == QLatin1String("condition") || key == QLatin1String("order")) {
            c.inputKind = key;
            c.input = value;
        } else if (key == QLatin1String("table"))
            c.table = value;
        else if (key == QLatin1String("sqlite"))
            c.sqlite = value;
        else if (key == QLatin1String("sqlite-error"))
            c.sqliteError = value;
        else if (key == QLatin1String("postgres"))
            c.postgres = value;
        else if (key == QLatin1String("postgres-error"))
            c.postgresError = value;
        else if (key == QLatin1String("params"))
            c.params = value;
        else if (key == QLatin1String("postgres-params")) {
            c.postgresParams = value;
            // The flag tells an entry with an empty value from a missing one; result below works
            // the same way.
            c.hasPostgresParams = true;
        } else if (key == QLatin1String("result")) {
            c.result = value;
            c.hasResult = true;
        }
    }
    return cases;
}

// The inverse of loadCases for one case. For each database either the error or the text is
// written, never both, and the error wins. An empty table or params is left out, while
// postgres-params and result go by their flags and may be written empty.
QStringList caseLines(const Case& c)
{
    QStringList out = c.comments;
    out << QStringLiteral("== ") + c.name;
    out << QStringLiteral("dialect: ") + c.dialect;
    out << c.inputKind + QStringLiteral(": ") + c.input;
    if (!c.table.isEmpty())
        out << QStringLiteral("table: ") + c.table;
    if (!c.sqliteError.isEmpty())
        out << QStringLiteral("sqlite-error: ") + c.sqliteError;
    else
        out << QStringLiteral("sqlite: ") + c.sqlite;
    if (!c.postgresError.isEmpty())
        out << QStringLiteral("postgres-error: ") + c.postgresError;
    else
        out << QStringLiteral("postgres: ") + c.postgres;
    if (!c.params.isEmpty())
        out << QStringLiteral("params: ") + c.params;
    if (c.hasPostgresParams)
        out << QStringLiteral("postgres-params: ") + c.postgresParams;
    if (c.hasResult)
        out << QStringLiteral("result: ") + c.result;
    return out;
}

bool saveCases(const QString& file, const std::vector<Case>& cases, const QStringList& header)
{
    QStringList out = header;
    for (const Case& c : cases) {
        out << QString();
        out << caseLines(c);
    }
    // The empty last entry makes join end the file with a line break.
    out << QString();
    QFile f(fixturePath(file));
    const QByteArray text = out.join(u'\n').toUtf8();
    // Answers true only when the file opened, every byte was taken and the flush worked; the flush
    // brings out write errors that buffering would hide until closing.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && f.flush();
}

}  // namespace sqltest
