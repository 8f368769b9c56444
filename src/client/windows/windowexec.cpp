// The string sub-commands of the data windows (IQELDoc::Execute), the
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

struct SubCommandRow {
    const char* name;
    SubCommand id;
    KindSet handled;   // the classes that handle it
};

constexpr SubCommandRow kSubCommands[] = {
    {"SetFocusToHeader", SubCommand::SetFocusToHeader, KindSet::Sheets},
    {"SetFocusToActiveCtrl", SubCommand::SetFocusToActiveCtrl, KindSet::Sheets},
    {"Initialize", SubCommand::Initialize, KindSet::All},
    {"listSelectRecords", SubCommand::ListSelectRecords, KindSet::Grid},
    {"setReportUser", SubCommand::SetReportUser, KindSet::Sheets},
    {"GenLayoutScript", SubCommand::GenLayoutScript, KindSet::All},
    {"ShowAsDocument", SubCommand::ShowAsDocument, KindSet::Grid},
    {"funcQueryIDs", SubCommand::FuncQueryIDs, KindSet::All},
    {"funcQueryFilter", SubCommand::FuncQueryFilter, KindSet::Grid},
    {"getFieldsList", SubCommand::GetFieldsList, KindSet::NoTabs},
    {"setScriptParent", SubCommand::SetScriptParent, KindSet::All},
    {"setUserFieldsSource", SubCommand::SetUserFieldsSource, KindSet::All},
    {"setCurrencyMode", SubCommand::SetCurrencyMode, KindSet::OneSheet},
    {"setLanguage", SubCommand::SetLanguage, KindSet::All},
    {"cmdRefreshLayout", SubCommand::RefreshLayout, KindSet::NoTabs},
};

// The form row's name in a language (a window opened without a shortcut).
QString formRowNameOf(SDObject& record, int language)
{
    const ds::CachePtr row = record.Data();
    return formRowName(language, [&](const QString& column) {
        return row && row->fieldIndex(column) >= 0 ? record.Field(column).toText() : QString();
    });
}

}  // namespace

std::optional<SubCommand> subCommandOf(Kind kind, const QString& name)
{
    for (const SubCommandRow& row : kSubCommands)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return windowKind(kind).in(row.handled) ? std::optional<SubCommand>(row.id) : std::nullopt;
    return std::nullopt;
}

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
        return subCommand(p, *id, command, param);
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

bool DataWindow::subCommand(Proc& p, SubCommand id, const QString& command, Variant& param)
{
    switch (id) {
    case SubCommand::SetFocusToHeader:
    case SubCommand::SetFocusToActiveCtrl:
        forwardBare(command);
        return true;
    case SubCommand::Initialize:
        initialize(param);
        return true;
    case SubCommand::ListSelectRecords:
        if (param.toText().isEmpty())
            return false;
        return forward(command, param);
    case SubCommand::SetReportUser:
        m_state.reportUserId = param.toLongOr(0);
        docOB->setIsReport(true);
        docOB->isNavigable = false;
        QELCommands::instance().AddTarget(QStringLiteral("cmdCalculateReport"), *this, false);
        return true;
    case SubCommand::GenLayoutScript:
        param = Variant(generateLayoutText(param.toText()));
        return true;
    case SubCommand::ShowAsDocument:
    case SubCommand::GetFieldsList:
    case SubCommand::RefreshLayout:
        return forward(command, param);
    case SubCommand::FuncQueryIDs:
        return queryIds(param);
    case SubCommand::FuncQueryFilter: {
        const SDObjectPtr data = docOB->DataOB();
        param = Variant(data && data->Data() ? data->Data()->Filter() : QString());
        return true;
    }
    case SubCommand::SetScriptParent:
        p.setErrorAction(action::GoOn);
        m_state.scriptParent = param.isObject() ? param.toObject() : nullptr;
        if (m_state.scriptParent && !kindInfo().gridRows)
            m_state.isLinkForm = true;
        return true;
    case SubCommand::SetUserFieldsSource:
        if (kindInfo().oneSheet)
            return forward(command, param);
        m_state.userFieldsSource = param.isObject() ? std::dynamic_pointer_cast<SDObject>(param.toObject()) : nullptr;
        return true;
    case SubCommand::SetCurrencyMode:
        return forwardBare(command);
    case SubCommand::SetLanguage:
        if (!hooks().languageLayout)
            return true;
        if (kindInfo().sheetTabs) {
            p.setErrorAction(action::GoOn);
            kindHooks().relabel(param);
            return true;
        }
        return forward(command, param);
    }
    return false;
}

bool DataWindow::queryIds(Variant& param)
{
    if (kindInfo().gridRows) {
        QELGrid* g = grid();
        if (!g)
            return false;
        int32_t selected = 0;
        const std::vector<int32_t> ids = g->MakeIDArray(QString(), &selected);
        std::vector<Variant> items;
        for (int32_t id : ids)
            items.push_back(Variant::fromLong(id));
        param = Variant(VariantArray::fromList(std::move(items)));
        return !ids.empty();
    }
    if (kindInfo().sheetTabs && currentSheetIndex() != 1)
        return false;
    const SDObjectPtr data = docOB->DataOB();
    param = data ? data->Field(QStringLiteral("ID")) : Variant();
    return true;
}

void DataWindow::initialize(const Variant& param)
{
    docOB->ISDObject = IQELDoc::ref();
    IQELDoc* host = hostedDoc();
    if (kindInfo().gridRows && host) {
        docOB->MainOB = host->IQELDoc::ref();
        Variant none;
        host->Execute(QStringLiteral("Initialize"), none);
        docOB->AddLO(*host, this);
    } else if (kindInfo().oneSheet && host) {
        Variant none;
        host->Execute(QStringLiteral("Initialize"), none);
        docOB->MainOB = host->IQELDoc::ref();
        docOB->AddLO(*host, this);
    }
    docOB->setScriptOB(docOB);
    docOB->isNavigable = true;
    docOB->isPrintable = true;
    docOB->isDocFunc = false;
    docOB->isFilterRemoveable = false;
    docOB->cmdControl = Variant(true);
    kindHooks().initializeKind(param);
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
