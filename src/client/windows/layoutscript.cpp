/*
 * Runs a form's layout text in a Basic engine created for that one run and answers the layout
 * object the script filled. run takes the section that fits the window class, registers the
 * objects the script may name, executes Main, and turns a failure into m_error and a raised error.
 * load must have stored the text first.
 */
#include "client/windows/layoutscript.h"

#include "client/document/docobject.h"
#include "client/scripting/scriptboxes.h"
#include "components/basic/engine.h"
#include "components/layout/layout.h"

namespace qel::window {

void LayoutScript::load(const QString& text)
{
    m_text = text;
    m_error.clear();
}

std::shared_ptr<layout::LayoutObject> LayoutScript::run(const WindowKindInfo& kind, const ObjectPtr& docObject,
                                                        const QString& procedure)
{
    // The scripts write New CellInfo, New BrowInfo ...
    static const bool classesRegistered = (layout::registerLayoutClasses(), true);
    Q_UNUSED(classesRegistered);
    const layout::LayoutRun run = layout::layoutRunCode(m_text, kind.layoutWindow);
    if (run.style == layout::LayoutRun::None)
        return nullptr;
    // A layout script's boxes are the program's.
    scripting::ScriptBoxes boxes;
    // boxes is declared before engine, so it is destroyed after this reference to the engine,
    // which was given its bare address.
    std::shared_ptr<basic::Engine> engine = basic::Engine::create();
    engine->setHost(&boxes);
    std::shared_ptr<layout::LayoutObject> layout;
    if (run.style == layout::LayoutRun::NewStyle) {
        if (kind.sheetTabs) {
            layout = layout::MDInfo::make();
            engine->addExtension(QStringLiteral("-MD."), layout);
            engine->addExtension(QStringLiteral("*"), QELDocObject::NewSheetInfo());
        } else {
            layout = layout::DSInfo::make();
            engine->addExtension(QStringLiteral("-DS."), layout);
            engine->addExtension(QStringLiteral("*"), QELDocObject::newCellinfo());
            if (kind.oneSheet)
                engine->addExtension(QStringLiteral("*"), QELDocObject::NewBrowinfo());
        }
    } else {
        engine->addExtension(QStringLiteral("-DocOB."), docObject);
    }
    engine->setCode(run.code);
    const bool ran = engine->run(QStringLiteral("Main"));
    // The error details are copied out before close, and close precedes the raise so that a failed
    // run closes its engine too.
    const int32_t number = engine->errorNumber();
    const QString description = engine->errorText();
    const int line = engine->errorLine();
    engine->close();
    if (!ran) {
        m_error = QStringLiteral("%1 (%2)").arg(description).arg(line);
        // A failed run without an error number is raised as InvalidProcedureCall, never as 0.
        qel::raise(number ? number : err::InvalidProcedureCall, procedure, m_error);
    }
    return layout;
}

}  // namespace qel::window
