// Running a form's layout script the way a data window runs it: through the
// Basic engine, with the new layout object under "-DS." or "-MD." and the
// default objects under "*". Shared by the layout tests and the tests of the
// template's forms.
#pragma once

#include "components/basic/engine.h"
#include "components/layout/layout.h"

#include <gtest/gtest.h>

#include <memory>

namespace layouttest {

using namespace qel::layout;

struct RunResult {
    std::shared_ptr<LayoutObject> layout;
    int32_t error = 0;
    int line = 0;
    QString text;
    QString code;
};

inline ::testing::AssertionResult ranWell(const RunResult& r)
{
    if (r.error == 0)
        return ::testing::AssertionSuccess();
    const QStringList lines = splitLines(r.code);
    const QString failing = r.line > 0 && r.line <= lines.size() ? lines[r.line - 1] : QString();
    return ::testing::AssertionFailure() << "error " << r.error << " at line " << r.line << ": "
                                         << r.text.toStdString() << "\n  " << failing.toStdString();
}

// Runs a form's layout script the way the data window of that kind does:
// the new layout object under "-DS." or "-MD.", the default objects under "*".
inline RunResult runLayout(const QString& script, LayoutWindow window)
{
    RunResult r;
    const LayoutRun run = layoutRunCode(script, window);
    r.code = run.code;
    if (run.style != LayoutRun::NewStyle) {
        r.error = -1;
        r.text = QStringLiteral("no layout function");
        return r;
    }
    std::shared_ptr<qel::basic::Engine> engine = qel::basic::Engine::create();
    if (window == LayoutWindow::MultiDoc) {
        r.layout = MDInfo::make();
        engine->addExtension(QStringLiteral("-MD."), r.layout);
        engine->addExtension(QStringLiteral("*"), SheetInfo::make());
    } else {
        r.layout = DSInfo::make();
        engine->addExtension(QStringLiteral("-DS."), r.layout);
        engine->addExtension(QStringLiteral("*"), CellInfo::make());
        if (window == LayoutWindow::Sheet)
            engine->addExtension(QStringLiteral("*"), BrowInfo::make());
    }
    engine->setCode(run.code);
    if (!engine->run(QStringLiteral("Main"))) {
        r.error = engine->errorNumber();
        r.line = engine->errorLine();
        r.text = engine->errorText();
    }
    engine->close();
    return r;
}

}  // namespace layouttest
