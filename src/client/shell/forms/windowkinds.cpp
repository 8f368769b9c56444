#include "client/shell/forms/windowkinds.h"

#include "client/document/docconst.h"

#include <bit>

namespace qel {

namespace {

constexpr int kListLabel = 154;       // " (list)"
constexpr int kDocumentLabel = 155;   // " (document)"
constexpr int kMultiLabel = 156;      // " (multi-page)"

std::vector<WindowKindInfo> makeKinds()
{
    using namespace doc;
    std::vector<WindowKindInfo> kinds(3);

    WindowKindInfo& list = kinds[0];
    list.windowClass = WindowClass::List;
    list.className = "MDI_Lst";
    list.commandSet = "list";
    list.formKinds = formkind::List;
    list.formKind = formkind::List;
    list.layoutWindow = layout::LayoutWindow::List;
    list.widthTwips = 6855;
    list.heightTwips = 6645;
    list.logLabel = kListLabel;
    list.gridRows = true;
    list.helpPage = "registers";

    WindowKindInfo& sheet = kinds[1];
    sheet.windowClass = WindowClass::Sheet;
    sheet.className = "MDI_Dsh";
    sheet.commandSet = "sheet";
    sheet.formKinds = formkind::Document | formkind::Report | formkind::Information;
    sheet.formKind = formkind::Document;
    sheet.layoutWindow = layout::LayoutWindow::Sheet;
    sheet.widthTwips = 6150;
    sheet.heightTwips = 4920;
    sheet.logLabel = kDocumentLabel;
    sheet.helpPage = "documents";
    sheet.oneSheet = true;
    sheet.scriptEdits = true;
    sheet.deferredScriptRefresh = true;

    WindowKindInfo& multi = kinds[2];
    multi.windowClass = WindowClass::MultiSheet;
    multi.className = "MDI_Doc";
    multi.commandSet = "multisheet";
    multi.formKinds = formkind::MultiSheet;
    multi.formKind = formkind::MultiSheet;
    multi.layoutWindow = layout::LayoutWindow::MultiDoc;
    multi.widthTwips = 7140;
    multi.heightTwips = 6630;
    multi.logLabel = kMultiLabel;
    multi.helpPage = "documents";
    multi.sheetTabs = true;
    return kinds;
}

std::vector<WindowKindInfo>& registry()
{
    static std::vector<WindowKindInfo> kinds = makeKinds();
    return kinds;
}

}  // namespace

bool WindowKindInfo::in(KindSet set) const
{
    switch (set) {
    case KindSet::All:
        return true;
    case KindSet::Grid:
        return gridRows;
    case KindSet::Sheets:
        return oneSheet || sheetTabs;
    case KindSet::OneSheet:
        return oneSheet;
    case KindSet::NoTabs:
        return !sheetTabs;
    }
    return false;
}

const std::vector<WindowKindInfo>& windowKinds()
{
    return registry();
}

const WindowKindInfo& windowKind(WindowClass windowClass)
{
    for (const WindowKindInfo& kind : registry())
        if (kind.windowClass == windowClass)
            return kind;
    static const WindowKindInfo none;
    return none;
}

const WindowKindInfo* windowKindOfForm(int32_t how)
{
    if (!std::has_single_bit(static_cast<uint32_t>(how)))
        return nullptr;
    for (const WindowKindInfo& kind : registry())
        if ((kind.formKinds & how) != 0)
            return &kind;
    return nullptr;
}

void installWindowFactory(WindowClass windowClass, std::function<QWidget*()> create)
{
    for (WindowKindInfo& kind : registry())
        if (kind.windowClass == windowClass)
            kind.create = std::move(create);
}

}  // namespace qel
