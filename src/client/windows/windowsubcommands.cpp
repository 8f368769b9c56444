#include "client/windows/windowsubcommands.h"

#include "client/grid/qelgrid.h"
#include "client/windows/datawindow.h"

namespace qel::window {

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

}  // namespace

std::optional<SubCommand> subCommandOf(WindowClass kind, const QString& name)
{
    for (const SubCommandRow& row : kSubCommands)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return windowKind(kind).in(row.handled) ? std::optional<SubCommand>(row.id) : std::nullopt;
    return std::nullopt;
}

bool SubCommands::run(Proc& p, SubCommand id, const QString& command, Variant& param)
{
    switch (id) {
    case SubCommand::SetFocusToHeader:
    case SubCommand::SetFocusToActiveCtrl:
        m_window.forwardBare(command);
        return true;
    case SubCommand::Initialize:
        initialize(param);
        return true;
    case SubCommand::ListSelectRecords:
        if (param.toText().isEmpty())
            return false;
        return m_window.forward(command, param);
    case SubCommand::SetReportUser:
        m_window.state().reportUserId = param.toLongOr(0);
        m_window.docOB->setIsReport(true);
        m_window.docOB->isNavigable = false;
        QELCommands::instance().AddTarget(QStringLiteral("cmdCalculateReport"), m_window, false);
        return true;
    case SubCommand::GenLayoutScript:
        param = Variant(m_window.generateLayoutText(param.toText()));
        return true;
    case SubCommand::ShowAsDocument:
    case SubCommand::GetFieldsList:
    case SubCommand::RefreshLayout:
        return m_window.forward(command, param);
    case SubCommand::FuncQueryIDs:
        return queryIds(param);
    case SubCommand::FuncQueryFilter: {
        const SDObjectPtr data = m_window.docOB->DataOB();
        param = Variant(data && data->Data() ? data->Data()->Filter() : QString());
        return true;
    }
    case SubCommand::SetScriptParent:
        p.setErrorAction(action::GoOn);
        m_window.state().scriptParent = param.isObject() ? param.toObject() : nullptr;
        if (m_window.state().scriptParent && !m_window.kindInfo().gridRows)
            m_window.state().isLinkForm = true;
        return true;
    case SubCommand::SetUserFieldsSource:
        if (m_window.kindInfo().oneSheet)
            return m_window.forward(command, param);
        m_window.state().userFieldsSource = param.isObject() ? std::dynamic_pointer_cast<SDObject>(param.toObject()) : nullptr;
        return true;
    case SubCommand::SetCurrencyMode:
        return m_window.forwardBare(command);
    case SubCommand::SetLanguage:
        if (!hooks().languageLayout)
            return true;
        if (m_window.kindInfo().sheetTabs) {
            p.setErrorAction(action::GoOn);
            m_hooks.relabel(param);
            return true;
        }
        return m_window.forward(command, param);
    }
    return false;
}

bool SubCommands::queryIds(Variant& param)
{
    if (m_window.kindInfo().gridRows) {
        QELGrid* g = m_window.grid();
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
    if (m_window.kindInfo().sheetTabs && m_window.currentSheetIndex() != 1)
        return false;
    const SDObjectPtr data = m_window.docOB->DataOB();
    param = data ? data->Field(QStringLiteral("ID")) : Variant();
    return true;
}

void SubCommands::initialize(const Variant& param)
{
    m_window.docOB->ISDObject = m_window.IQELDoc::ref();
    IQELDoc* host = m_window.hostedDoc();
    if (m_window.kindInfo().gridRows && host) {
        m_window.docOB->MainOB = host->IQELDoc::ref();
        Variant none;
        host->Execute(QStringLiteral("Initialize"), none);
        m_window.docOB->AddLO(*host, &m_window);
    } else if (m_window.kindInfo().oneSheet && host) {
        Variant none;
        host->Execute(QStringLiteral("Initialize"), none);
        m_window.docOB->MainOB = host->IQELDoc::ref();
        m_window.docOB->AddLO(*host, &m_window);
    }
    m_window.docOB->setScriptOB(m_window.docOB);
    m_window.docOB->isNavigable = true;
    m_window.docOB->isPrintable = true;
    m_window.docOB->isDocFunc = false;
    m_window.docOB->isFilterRemoveable = false;
    m_window.docOB->cmdControl = Variant(true);
    m_hooks.initializeKind(param);
}

}  // namespace qel::window
