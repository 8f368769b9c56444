// The string sub-commands' entry of the data windows (IQELDoc::Execute), the
// layout initialisation (placing, the layout script run, the default layout)
// and the regeneration of the window's layout section.
#include "client/windows/datawindow.h"

#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/sheet/docsheetapi.h"
#include "components/layout/layout.h"
#include "shared/uistrings.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel {

using namespace window;

namespace window {

namespace {

}  // namespace

layout::LayoutWindow layoutWindowOf(Kind kind)
{
    return windowKind(kind).layoutWindow;
}

}  // namespace window

// ---------------------------------------------------------------- sub-commands

bool DataWindow::Execute(const QString& command, Variant& param)
{
    Proc p(m_bug, procName("IQELDoc_Execute"), Proc::None, command);
    if (kindInfo().sheetTabs)
        p.setErrorAction(action::Dialog);
    return p.run(false, [&]() -> bool {
        // A command this kind of window does not know ends here with false, before a runner is
        // built.
        const std::optional<SubCommand> id = subCommandOf(m_kind, command);
        if (!id)
            return false;
        // The runner lives for this one call; param goes through by reference, so a command can
        // hand its answer back in it.
        return SubCommands(*this, kindHooks()).run(p, *id, command, param);
    });
}

bool DataWindow::forward(const QString& command, Variant& param)
{
    // A window without a hosted control answers false, as does a host that refuses the command.
    IQELDoc* host = hostedDoc();
    return host && host->Execute(command, param);
}

bool DataWindow::forwardBare(const QString& command)
{
    // Execute takes its parameter by reference, so a named empty Variant is needed; anything the
    // host writes into it is dropped.
    Variant none;
    return forward(command, none);
}

// ---------------------------------------------------------------- layout

QString DataWindow::generateLayoutText(const QString& text)
{
    // The layout is taken before the sheets are given back, and this pointer keeps it alive during
    // that call.
    ObjectPtr layoutObject = docOB ? docOB->LayoutOB() : nullptr;
    kindHooks().giveSheetsBack();
    auto layout = std::dynamic_pointer_cast<layout::LayoutObject>(layoutObject);
    // A missing document, a missing layout and one of another type all end in the same error, so
    // no text is generated from nothing.
    if (!layout)
        qel::raise(err::ObjectRequired, procName("GenLayoutScript"));
    return layout::regenerateLayoutSection(text, layoutWindowOf(m_kind), *layout);
}

bool DataWindow::InitLayout(const Variant& formRecord)
{
    Proc p(m_bug, procName("IQELDoc_InitLayout"));
    if (!kindInfo().oneSheet)
        p.setErrorAction(action::Dialog);
    return p.run(false, [&]() -> bool {
        const SDObjectPtr record =
            formRecord.isObject() ? std::dynamic_pointer_cast<SDObject>(formRecord.toObject()) : nullptr;
        // A Variant without an object and an object that is no SDObject both arrive here as null;
        // raising now leaves the document and the window's place untouched.
        if (!record)
            qel::raise(err::ObjectRequired, procName("IQELDoc_InitLayout"));
        linkFormCache->serverID = record->serverID();
        p.step([&] { m_layout.placeAndCaption(*record); });
        // Form record and layout id are set before the script runs, because the script is given
        // this document; a record without a usable ID gives 0.
        docOB->FormOB = record;
        docOB->LOID = record->Field(QStringLiteral("ID")).toLongOr(0);
        m_layout.script().load(record->Field(QStringLiteral("Layout")).toText());
        if (!m_layout.script().empty())
            p.step([&] {
                if (auto layout = m_layout.script().run(kindInfo(), docOB, procName("RunLayoutScript")))
                    docOB->setLayoutOB(layout);
            });
        // The document is asked, not the script's result: the default is built when there was no
        // script or it returned nothing, but not over a layout the document already holds.
        if (!docOB->LayoutOB())
            docOB->setLayoutOB(kindHooks().defaultLayout(*record));
        if (auto layout = std::dynamic_pointer_cast<layout::LayoutObject>(docOB->LayoutOB())) {
            // The server id sits at a different slot in the two layout shapes, so the window kind
            // picks the index.
            const int serverSlot = kindInfo().sheetTabs ? int(layout::MDInfo::ServerID) : int(layout::DSInfo::ServerID);
            layout->setSlot(serverSlot, Variant::fromInteger(record->serverID()));
        }
        return kindHooks().layoutHost();
    });
}

}  // namespace qel
