// qel_sqlcases [--check] [<cases.txt>]
// Rewrites the translator's case table (by default the source tree's
// tests/components/sql/fixtures/cases.txt) from what the translator answers
// today: the SQLite and PostgreSQL texts and parameters and the rows SQLite
// gives on the fixture database. Names, comments and inputs stay; review the
// difference before committing it. --check writes nothing and ends with 1
// when a case would change.
#include "case_run.h"
#include "casefile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool check = false;
    QString file = QStringLiteral("cases.txt");
    const QStringList arguments = app.arguments().mid(1);
    for (const QString& a : arguments) {
        if (a == QLatin1String("--check")) {
            check = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            err << "usage: qel_sqlcases [--check] [<cases.txt>]\n";
            return 2;
        } else {
            file = a;
        }
    }

    std::vector<sqltest::Case> cases = sqltest::loadCases(file);
    if (cases.empty()) {
        err << "qel_sqlcases: no cases in " << file << '\n';
        return 2;
    }
    int changed = 0;
    for (sqltest::Case& c : cases) {
        sqltest::Case now = sqltest::withOutcome(c, sqltest::runCase(c));
        if (sqltest::caseLines(now) != sqltest::caseLines(c)) {
            ++changed;
            out << "changed: " << c.name << '\n';
        }
        c = std::move(now);
    }
    out << changed << " of " << cases.size() << " cases changed\n";
    if (check)
        return changed == 0 ? 0 : 1;
    if (changed > 0 && !sqltest::saveCases(file, cases, sqltest::caseFileHeader(file))) {
        err << "qel_sqlcases: cannot write " << file << '\n';
        return 2;
    }
    return 0;
}
