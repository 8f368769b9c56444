/*
 * Splits a configured command into a program and its arguments, runs it on a working file and
 * holds the caller until it ends, while a local event loop goes on handling events. reportDesigner
 * picks between the factory in the hook and the command of the settings anew at each call.
 */
#include "client/output/reportdesigner.h"

#include "shared/settings.h"

#include <QtCore/QEventLoop>
#include <QtCore/QProcess>

namespace qel::output {

ReportDesigner::~ReportDesigner() = default;

QStringList CommandDesigner::commandLine(const QString& command, const QString& file)
{
    // Splitting comes before the file is put in, so a path with blanks stays one argument: "ed -f
    // %f" with "/t/a b" gives "ed", "-f", "/t/a b".
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return parts;
    bool named = false;
    for (int i = 1; i < parts.size(); ++i) {
        if (parts[i].contains(QStringLiteral("%f"))) {
            parts[i].replace(QStringLiteral("%f"), file);
            named = true;
        }
    }
    if (!named)
        parts << file;
    return parts;
}

int CommandDesigner::edit(const QString& file)
{
    QStringList parts = commandLine(m_command, file);
    if (parts.isEmpty())
        return NotFound;
    const QString program = parts.takeFirst();
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(program, parts);
    if (!process.waitForStarted())
        return NotFound;
    // A program that has already ended would send no further signal to quit the loop.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.exitStatus() != QProcess::NormalExit)
        return 1;
    return process.exitCode();
}

std::function<std::unique_ptr<ReportDesigner>()>& reportDesignerHook()
{
    static std::function<std::unique_ptr<ReportDesigner>()> hook;
    return hook;
}

std::unique_ptr<ReportDesigner> reportDesigner()
{
    if (reportDesignerHook())
        return reportDesignerHook()();
    return std::make_unique<CommandDesigner>(QELSettings::instance().Value(QStringLiteral("ReportDesignerCommand")));
}

}  // namespace qel::output
