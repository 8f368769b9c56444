// QEL66, the client: the program (client/program) assembled and started
// from the command line; it ends when its logon window unloads.
#include "client/program/clientprogram.h"
#include "shared/application.h"

#include <QtCore/QCoreApplication>

int main(int argc, char** argv)
{
    qel::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QEL66"));
    qel::ClientProgram program;
    QObject::connect(&program, &qel::ClientProgram::finished, &app, [](int code) { QCoreApplication::exit(code); });
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (const std::optional<int> ended = program.start(arguments))
        return *ended;
    return app.exec();
}
