// The report designer the edit cycle runs on a working file. The one the
// program has runs the user's outside command (setting
// "ReportDesignerCommand": a program and its arguments, "%f" standing for the
// working file, which is added at the end when no argument names it); tests
// put their own in place.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace qel {
class QELDataGlobals;
}

namespace qel::output {

// What the edit cycle tells a designer of the report it hands over.
struct DesignContext {
    QELDataGlobals* session = nullptr;   // the report's session, alive while edit runs
    QString reportName;                  // the name the report is shown by
};

class ReportDesigner {
public:
    static constexpr int NotFound = -1;   // no designer to run
    virtual ~ReportDesigner();
    // Called before edit; an outside program needs nothing of it.
    virtual void setContext(const DesignContext&) {}
    // Lets the user edit the file; answers the designer's exit code, or
    // NotFound when there is no designer.
    virtual int edit(const QString& file) = 0;
};

// The outside command of the setting, run without a shell (a program and an
// argument list) while the message loop goes on.
class CommandDesigner : public ReportDesigner {
public:
    explicit CommandDesigner(QString command) : m_command(std::move(command)) {}
    int edit(const QString& file) override;
    // The program and its arguments for the file; empty when the command is.
    static QStringList commandLine(const QString& command, const QString& file);

private:
    QString m_command;
};

// The designer of the edit cycle; empty: the outside command of the user's
// setting.
std::function<std::unique_ptr<ReportDesigner>()>& reportDesignerHook();
std::unique_ptr<ReportDesigner> reportDesigner();

}  // namespace qel::output
