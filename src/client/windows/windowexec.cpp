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

// The form row's name in a language (a window opened without a shortcut).
QString formRowNameOf(SDObject& record, int language)
{
    const ds::CachePtr row = record.Data();
    return formRowName(language, [&](const QString& column) {
        return row && row->fieldIndex(column) >= 0 ? record.Field(column).toText() : QString();
    });
}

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
        const std::optional<SubCommand> id = subCommandOf(m_kind, command);
        if (!id)
            return false;
        return SubCommands(*this, kindHooks()).run(p, *id, command, param);
    });
}

bool DataWindow::forward(const QString& command, Variant& param)
{
    IQELDoc* host = hostedDoc();
    return host && host->Execute(command, param);
}

bool DataWindow::forwardBare(const QString& command)
{
    Variant none;
    return forward(command, none);
}

// ---------------------------------------------------------------- layout

QString DataWindow::generateLayoutText(const QString& text)
{
    ObjectPtr layoutObject = docOB ? docOB->LayoutOB() : nullptr;
    kindHooks().giveSheetsBack();
    auto layout = std::dynamic_pointer_cast<layout::LayoutObject>(layoutObject);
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
        if (!record)
            qel::raise(err::ObjectRequired, procName("IQELDoc_InitLayout"));
        linkFormCache->serverID = record->serverID();
        p.step([&] { placeAndCaption(*record); });
        docOB->FormOB = record;
        docOB->LOID = record->Field(QStringLiteral("ID")).toLongOr(0);
        m_layoutScript.load(record->Field(QStringLiteral("Layout")).toText());
        if (!m_layoutScript.empty())
            p.step([&] {
                if (auto layout = m_layoutScript.run(kindInfo(), docOB, procName("RunLayoutScript")))
                    docOB->setLayoutOB(layout);
            });
        if (!docOB->LayoutOB())
            docOB->setLayoutOB(kindHooks().defaultLayout(*record));
        if (auto layout = std::dynamic_pointer_cast<layout::LayoutObject>(docOB->LayoutOB())) {
            const int serverSlot = kindInfo().sheetTabs ? int(layout::MDInfo::ServerID) : int(layout::DSInfo::ServerID);
            layout->setSlot(serverSlot, Variant::fromInteger(record->serverID()));
        }
        return kindHooks().layoutHost();
    });
}

void DataWindow::placeAndCaption(SDObject& record)
{
    const FormInfoPtr fi = docOB->FInfo();
    const int32_t designWidth = record.Field(QStringLiteral("Width")).toLongOr(0);
    std::optional<StoredPlace> place;
    int32_t storedWidth = 0;
    if (!fi) {
        if (designWidth > 0) {
            place = StoredPlace{twipsToPixels(record.Field(QStringLiteral("xLeft")).toLongOr(0)),
                                twipsToPixels(record.Field(QStringLiteral("xTop")).toLongOr(0)), twipsToPixels(designWidth),
                                twipsToPixels(record.Field(QStringLiteral("Height")).toLongOr(0))};
            storedWidth = designWidth;
        }
        setCaption(formRowNameOf(record, UIStrings::UILanguage()));
    } else {
        const FormInfo::Stored& s = fi->stored();
        if (s.Width != 0 || s.Height != 0)
            place = StoredPlace{s.Width < 0 ? 0 : twipsToPixels(s.Left), s.Width < 0 ? 0 : twipsToPixels(s.Top),
                                s.Width < 0 ? -1 : twipsToPixels(s.Width), twipsToPixels(s.Height)};
        storedWidth = s.Width;
        setCaption(fi->Caption());
        QELCommands::instance().AddTarget(QStringLiteral("cmdToolsSavePosition"), *this, false);
    }
    // A list at its design size (not a place the user stored) is made wide
    // enough for its columns when it is first shown.
    const bool designPlace = storedWidth == 0 || storedWidth == designWidth;
    // A form designed without a position opens where the area puts a new
    // window (cascading), not every window over the last one at 0, 0.
    m_placer.setPlace(place, designPlace && place && place->left == 0 && place->top == 0,
                      kindInfo().gridRows && designPlace);
    m_placer.apply(*this, subWindow(), hooks().screenArea);
}

// A new language: the title in it (the form's caption with the document's
// currency as the document object writes it, else the form row's name) and
// the default filter, as at loading.
void DataWindow::followLanguage()
{
    if (m_closer.closed() || !docOB)
        return;
    QString text = docOB->SetCaption();
    if (text.isEmpty() && docOB->FormOB)
        text = formRowNameOf(*docOB->FormOB, UIStrings::UILanguage());
    if (text.isEmpty())
        return;
    setCaption(docOB->DefaultFilter.isEmpty() ? text : withFilter(text, docOB->DefaultFilter));
}

}  // namespace qel
