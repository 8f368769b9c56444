// qel_benchdb [--size 100k|1m] [--articles N] [--companies N] [--rows N]
//             [--years N] [--seed N] <database file | server\\database>
// Makes a bench database: the demo database grown to the size asked
// (100,000 articles, companies and invoice rows by default; "1m" for
// 1,000,000 invoice rows), the same rows for the same size and seed. A file
// is made anew as an SQLite database; "server[:port]\\database" names a demo
// database on a PostgreSQL server, made first by qel_newdemo (scripts/run
// --new-demo), which is grown in place.
#include "benchdb/benchbuild.h"

#include "components/dataserver/core/database_kind.h"
#include "platform/error.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

using namespace qel;
using namespace qel::benchdb;

namespace {

int usage()
{
    std::fputs("usage: qel_benchdb [--size 100k|1m] [--articles N] [--companies N] [--rows N] [--years N] "
               "[--seed N] <database file | server\\database>\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    BenchSize size;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            if (!file.isEmpty())
                return usage();
            file = a;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        const QString value = args[++i];
        bool ok = true;
        if (a == QLatin1String("--size"))
            ok = BenchSize::named(value, &size);
        else if (a == QLatin1String("--seed"))
            size.seed = value.toULongLong(&ok);
        else {
            const int number = value.toInt(&ok);
            ok = ok && number >= 0;
            if (a == QLatin1String("--articles"))
                size.articles = number;
            else if (a == QLatin1String("--companies"))
                size.companies = number;
            else if (a == QLatin1String("--rows"))
                size.documentRows = number;
            else if (a == QLatin1String("--years"))
                ok = ok && (size.years = number) > 0;
            else
                return usage();
        }
        if (!ok)
            return usage();
    }
    if (file.isEmpty())
        return usage();
    QElapsedTimer took;
    took.start();
    try {
        // A server's database is named "server\\database"; a file never has a backslash here.
        const BenchCounts n = file.contains(QLatin1Char('\\'))
                                  ? growDemoDatabase(file, ds::dbkind::PostgreSQL, size)
                                  : buildBenchDatabase(file, size);
        std::printf("%s: %d articles, %d companies, %d invoices with %d rows, %d payments, %d stock movements "
                    "with %d rows (%.1f s)\n",
                    qPrintable(file), n.articles, n.companies, n.invoices, n.invoiceRows, n.payments, n.movements,
                    n.movementRows, double(took.elapsed()) / 1000);
    } catch (const Error& e) {
        std::fprintf(stderr, "qel_benchdb: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
