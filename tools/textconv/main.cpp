// qel_textconv [--admin] <input.md> <output.tsv> [--manual <manual.tsv>]
// Converts the text list (the client's, or with --admin the administration
// program's) into the user-interface text table; see textlist.h.
#include "textconv/textlist.h"

#include <QtCore/QStringList>
#include <QtCore/QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return qel::textconv::run(arguments, out, err);
}
