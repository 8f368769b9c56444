// templategen forms <data/templates>   layouts and form rows from source/
// templategen reports <data/templates> the reports (printouts and register lists)
// templategen demo <data/templates> [seed]   the demo data
#include "templategen.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <cstdio>
#include <exception>

// Picks one generator by the first argument and derives its folders from the second: all three are
// given source/ to read, forms and reports write to setup/, demo to demo/. The reports run also
// reads setup/GRDocType.qeldata, so that file must exist beforehand.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The size test comes first so that args[1] and args[2] exist when they are read; args[0] is
    // the program.
    if (args.size() < 3 || (args[1] != QLatin1String("forms") && args[1] != QLatin1String("reports")
                          && args[1] != QLatin1String("demo"))) {
        std::fprintf(stderr, "usage: templategen forms|reports|demo <data/templates folder> [seed]\n");
        return 2;
    }
    const QString root = args[2];
    // Files written before a throw stay on disk.
    try {
        // The last branch needs no test, since only demo is left; a seed that does not parse
        // becomes 0.
        if (args[1] == QLatin1String("forms"))
            templategen::writeForms(root + QStringLiteral("/source"), root + QStringLiteral("/setup"));
        else if (args[1] == QLatin1String("reports"))
            templategen::writeReports(root + QStringLiteral("/source"), root + QStringLiteral("/setup"));
        else
            templategen::writeDemo(root + QStringLiteral("/source"), root + QStringLiteral("/demo"), args.size() > 3 ? args[3].toULongLong() : 20240101);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "templategen: %s\n", e.what());
        return 1;
    }
    return 0;
}
