#include "client/shell/functions/funcmgr.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/docobject.h"
#include "client/scripting/docscripts.h"
#include "client/shell/forms/formlookup.h"
#include "client/shell/mainwin/mainwindow.h"
#include "client/shell/rights.h"
#include "components/basic/classes.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/keys.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"


namespace qel {

namespace {
const QString GenericType = QStringLiteral("GDocument");
const QString ReportPrefix = QStringLiteral("Print_");
// Keys of the separators in the item list.
const QString GenericSeparator = QStringLiteral("--");
const QString TypeSeparator = QStringLiteral("-");
const QString ReportSeparator = QStringLiteral("---");
const QString ScriptSeparator = QStringLiteral("-S");

constexpr int MenuDocument = 1;
constexpr int MenuList = 2;

bool isNamed(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Shift bits from the letters of a report's Shift text: C Ctrl, S Shift, A Alt.
int16_t shiftOfLetters(const QString& letters)
{
    int16_t shift = 0;
    if (letters.contains(QLatin1Char('C'), Qt::CaseInsensitive))
        shift |= keys::shift::Ctrl;
    if (letters.contains(QLatin1Char('S'), Qt::CaseInsensitive))
        shift |= keys::shift::Shift;
    if (letters.contains(QLatin1Char('A'), Qt::CaseInsensitive))
        shift |= keys::shift::Alt;
    return shift;
}

// The IDs a handler gave: an array in its order, a collection in its
// enumeration order, one value as one ID; Empty, Null and Nothing give none.
std::vector<Variant> idList(const Variant& ids)
{
    if (ids.isEmpty() || ids.isNull() || ids.isNothing())
        return {};
    if (ids.isArray())
        return ids.array().items();
    if (ids.isObject())
        return ids.toObject()->enumerate();
    return {ids};
}

// The add right a Create* function of a document type needs: the type it creates.
QString createdType(const QString& function, const QString& typeName)
{
    const bool apInvoice = isNamed(function, "CreateAPInvoice");
    const auto endsWith = [&](const char* s) { return function.endsWith(QLatin1String(s), Qt::CaseInsensitive); };
    if ((typeName.startsWith(QLatin1Char('S'), Qt::CaseInsensitive) && apInvoice) || endsWith("SDInvoice"))
        return QStringLiteral("SDInvoice");
    if ((typeName.startsWith(QLatin1Char('P'), Qt::CaseInsensitive) && apInvoice) || endsWith("PDInvoice"))
        return QStringLiteral("PDInvoice");
    if (endsWith("ConsignmD"))
        return QStringLiteral("SDConsignmD");
    if (endsWith("ReceiptD"))
        return QStringLiteral("PDReceiptD");
    if (function.contains(QLatin1String("Bank"), Qt::CaseInsensitive))
        return QStringLiteral("VDBank");
    if (function.contains(QLatin1String("Cash"), Qt::CaseInsensitive))
        return QStringLiteral("VDCash");
    return QString();
}
}  // namespace

// ------------------------------------------------------------------ the session's side

FunctionSource::~FunctionSource() = default;
FunctionOwner::~FunctionOwner() = default;

namespace {
DataGlobalsPtr sessionOf(const SDObjectPtr& data)
{
    return data ? Sessions::item(data->serverID()) : nullptr;
}
}  // namespace

QString FunctionSource::typeName(const SDObjectPtr& data)
{
    if (!data)
        return QString();
    const ds::CachePtr cache = data->Data();
    return cache ? cache->TypeName() : data->OType();
}

std::vector<ServerFunction> FunctionSource::functions(const SDObjectPtr& data, const QString& typeName)
{
    std::vector<ServerFunction> list;
    const DataGlobalsPtr session = sessionOf(data);
    const ds::ParamsPtr types = session && session->Server() ? session->Server()->ObjectTypes() : nullptr;
    const ds::ParamsPtr type = types ? types->child(typeName) : nullptr;
    const Variant bag = type ? type->Item(QStringLiteral("Functions")) : Variant();
    const ds::ParamsPtr functions =
        bag.isObject() ? std::dynamic_pointer_cast<ds::IQELParamsImpl>(bag.toObject()) : nullptr;
    if (!functions)
        return list;
    for (const ds::ParamsPtr& f : functions->items()) {
        ServerFunction entry;
        entry.name = f->Name();
        entry.showInMenu = f->Item(QStringLiteral("showinmenu")).toLongOr(0);
        entry.useNotify = f->flag(QStringLiteral("UseNotify"));
        entry.useFilter = f->flag(QStringLiteral("useFilter"));
        entry.modifyCurrent = f->flag(QStringLiteral("ModifyCurrent"));
        entry.functionType = f->Item(QStringLiteral("FunctionType")).toLongOr(0);
        list.push_back(entry);
    }
    return list;
}

std::vector<ReportHotkey> FunctionSource::reports(const SDObjectPtr& data, const QString& typeName)
{
    std::vector<ReportHotkey> list;
    const DataGlobalsPtr session = sessionOf(data);
    const std::shared_ptr<ds::QELConnect> connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return list;
    ds::ReadRequest request;
    request.source = QStringLiteral("GRReport");
    request.fields = QStringList{QStringLiteral("Code"), QStringLiteral("Shift"), QStringLiteral("hkey")};
    // The type name travels as a literal the translator binds.
    request.filter = QStringLiteral("hkey <> 0 AND QELType = ") + text::SQLQuote(typeName) +
                     QStringLiteral(" AND DontShow = false");
    request.order = QStringLiteral("ID");
    const ds::RowSet rows = connection->readRows(request);
    for (const std::vector<Variant>& row : rows.rows)
        if (row.size() >= 3)
            list.push_back(ReportHotkey{row[0].toText(), row[1].toText(), int16_t(row[2].toLongOr(0))});
    return list;
}

int32_t FunctionSource::reportId(const SDObjectPtr& data, const QString& code)
{
    const DataGlobalsPtr session = sessionOf(data);
    const std::shared_ptr<ds::QELConnect> connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return 0;
    ds::ReadRequest request;
    request.source = QStringLiteral("GRReport");
    request.fields = QStringList{QStringLiteral("ID")};
    request.filter = QStringLiteral("Code = ") + text::SQLQuote(code);
    request.limit = 1;
    const ds::RowSet rows = connection->readRows(request);
    return rows.rows.empty() || rows.rows.front().empty() ? 0 : rows.rows.front().front().toLongOr(0);
}

int32_t FunctionSource::dataRights(const SDObjectPtr& data, int32_t mask)
{
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    return cache ? UIGlobalRights::GetDataRights(cache, 0, mask) : 0;
}

int32_t FunctionSource::typeRights(const SDObjectPtr& data, const QString& typeName, int32_t mask)
{
    int32_t item = 0;
    return UIGlobalRights::GetObjectRights(typeName, data ? data->serverID() : int16_t(1), item, mask);
}

bool FunctionSource::isDocument(const SDObjectPtr& data)
{
    return UIGlobalForms::IsDocument(data);
}

QString FunctionSource::displayTypeName(const SDObjectPtr& data, const QString& typeName)
{
    const DataGlobalsPtr session = sessionOf(data);
    const QString text = session ? session->Translate(typeName, lang::Identifiers, UIStrings::UILanguage()) : QString();
    return text.isEmpty() ? typeName : text;
}

ds::ParamsPtr FunctionSource::newParams(const SDObjectPtr&)
{
    return ds::IQELParamsImpl::create();
}

Variant FunctionSource::run(const SDObjectPtr& data, bool /*generic*/, const QString& name, const ds::ParamsPtr& params,
                            bool withProgress, const QString& caption)
{
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!cache)
        raise(err::ObjectVariableNotSet);
    const ObjectPtr target = cache;
    if (withProgress) {
        auto processor = std::make_shared<QelIProcessor>();
        return processor->FuncExecute(target, name, params, caption);
    }
    Args args{Variant(ObjectPtr(params)), Variant(name)};
    return target->call(QStringLiteral("Execute"), args);
}

// ------------------------------------------------------------------ QELFuncMgr

QELFuncMgr::QELFuncMgr(std::shared_ptr<FunctionOwner> owner, std::shared_ptr<FunctionSource> source,
                       scripting::DynamicMenu* menu)
    : m_owner(owner ? std::move(owner) : std::make_shared<FunctionOwner>()),
      m_source(source ? std::move(source) : std::make_shared<FunctionSource>()), m_menu(menu),
      m_targetId(QELCommands::instance().tID())
{
}

QELFuncMgr::~QELFuncMgr()
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.Class_Terminate"));
    p.setErrorAction(action::Quiet);
    p.run([&] { Destroy(false); });
}

scripting::DynamicMenu& QELFuncMgr::menu() const
{
    return m_menu ? *m_menu : scripting::dynamicMenu();
}

FunctionInfoPtr QELFuncMgr::item(const QString& key) const
{
    for (const auto& [k, info] : m_items)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return info;
    return nullptr;
}

QStringList QELFuncMgr::keys() const
{
    QStringList list;
    for (const auto& entry : m_items)
        list << entry.first;
    return list;
}

QString QELFuncMgr::commandOf(const FunctionInfo& info) const
{
    return scripting::menuCommandOf(info.CmdID);
}

void QELFuncMgr::add(const QString& key, const FunctionInfoPtr& info)
{
    // The first entry of a key stays.
    if (!item(key))
        m_items.emplace_back(key, info);
}

void QELFuncMgr::remove(const QString& key)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0) {
            m_items.erase(it);
            return;
        }
}

bool QELFuncMgr::notAllowed(const QString& name, bool generic, const QString& typeName)
{
    const auto lacks = [&](int32_t right) { return (m_source->dataRights(m_data, right) & right) == 0; };
    if (generic) {
        if (isNamed(name, "EnterOneDoc") || isNamed(name, "EnterDocuments"))
            return lacks(ds::right::Book);
        if (isNamed(name, "CertifyDoc"))
            return lacks(ds::right::Certify);
        if (isNamed(name, "SetStateToEmpty") || isNamed(name, "SetStateToFinished"))
            return lacks(ds::right::Change);
        return false;
    }
    if (isNamed(name, "ChangeDealState"))
        return lacks(ds::right::DealState);
    if (name.startsWith(QLatin1String("Create"), Qt::CaseInsensitive) && m_source->isDocument(m_data)) {
        const QString target = createdType(name, typeName);
        if (!target.isEmpty())
            return (m_source->typeRights(m_data, target, ds::right::Add) & ds::right::Add) == 0;
    }
    return false;
}

void QELFuncMgr::addServerFunction(const ServerFunction& f, bool generic, int16_t serverId, const QString& typeName)
{
    auto info = std::make_shared<FunctionInfo>();
    info->FuncName = f.name;
    info->canNotify = f.useNotify;
    info->useFilter = f.useFilter;
    info->ModifyCurrent = f.modifyCurrent;
    info->isReport = f.functionType == 1;
    info->isGDoc = generic;
    QString caption = f.name;
    const QString category = QStringLiteral("QEL.") + typeName;
    const QString display = QStringLiteral("QEL.") + m_source->displayTypeName(m_data, typeName);
    info->CmdID = menu().load(f.name, serverId, caption, 0, 0, false, category, display);
    info->Caption = caption;
    info->notAllowed = notAllowed(f.name, generic, typeName);
    add(f.name, info);
    if (const QString command = commandOf(*info); !command.isEmpty())
        QELCommands::instance().AddTarget(command, *this);
}

void QELFuncMgr::Create(const SDObjectPtr& data, bool includeGeneric, int menuType)
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.Create"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (m_created)
            Destroy(false);
        m_menuType = menuType;
        const int16_t serverId = data ? data->serverID() : int16_t(0);
        m_data = data;
        const auto fits = [&](const ServerFunction& f) { return (f.showInMenu & menuType) != 0; };
        if (includeGeneric) {
            auto separator = std::make_shared<FunctionInfo>();
            QString caption;
            separator->CmdID = menu().load(TypeSeparator, serverId, caption, 0, 0, false, QString(), QString());
            add(GenericSeparator, separator);
            for (const ServerFunction& f : m_source->functions(data, GenericType))
                if (fits(f))
                    addServerFunction(f, true, serverId, GenericType);
        }
        m_typeName = m_source->typeName(data);
        const std::vector<ServerFunction> functions = m_source->functions(data, m_typeName);
        if (!functions.empty()) {
            auto separator = std::make_shared<FunctionInfo>();
            QString caption;
            separator->CmdID = menu().load(TypeSeparator, serverId, caption, 0, 0, false, QString(), QString());
            add(TypeSeparator, separator);
            const size_t before = m_items.size();
            for (const ServerFunction& f : functions)
                if (fits(f))
                    addServerFunction(f, false, serverId, m_typeName);
            if (m_items.size() == before) {
                menu().unload(separator->CmdID);
                remove(TypeSeparator);
            }
        }
        if (m_items.size() > 1)
            m_created = true;
        else
            Destroy(true);
    });
}

void QELFuncMgr::CreateReportsMenuSection(const SDObjectPtr& data)
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.CreateReportsMenuSection"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const QString typeName = m_source->typeName(data);
        const std::vector<ReportHotkey> reports = m_source->reports(data, typeName);
        if (reports.empty())
            return;
        auto separator = std::make_shared<FunctionInfo>();
        QString separatorCaption;
        separator->CmdID = menu().load(TypeSeparator, 0, separatorCaption, 0, 0, false, QString(), QString());
        add(ReportSeparator, separator);
        const QString category = QStringLiteral("QEL.") + typeName;
        const QString display = QStringLiteral("QEL.") + m_source->displayTypeName(data, typeName);
        bool added = false;
        for (const ReportHotkey& report : reports) {
            auto info = std::make_shared<FunctionInfo>();
            info->FuncName = ReportPrefix + report.code;
            QString caption = UIStrings::GetUIString(325) + QLatin1Char(' ') + report.code;
            info->CmdID = menu().load(info->FuncName, 0, caption, shiftOfLetters(report.shift), report.keyCode, false,
                                      category, display);
            if (info->CmdID == 0)
                continue;
            info->Caption = caption;
            add(info->FuncName, info);
            QELCommands::instance().AddTarget(commandOf(*info), *this);
            added = true;
        }
        if (!added) {
            menu().unload(separator->CmdID);
            remove(ReportSeparator);
        }
    });
}

void QELFuncMgr::enableNew(const FunctionInfo& info)
{
    const bool on = (info.forceEdit && m_editEnabled) || (!info.forceEdit && info.AlwaysEnabled) ||
                    (!info.forceEdit && !info.AlwaysEnabled && m_enabled);
    if (on)
        menu().enable(info.CmdID, true);
}

QString QELFuncMgr::AddScriptFunc(const QString& caption, const QString& funcName, bool forceEdit, int16_t shift,
                                  int16_t keyCode, const QString& storedScript, const QString& mode)
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.AddScriptFunc"));
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&]() -> QString {
        const bool programs = !storedScript.isEmpty();
        if (!programs && !m_scriptSeparator) {
            auto separator = std::make_shared<FunctionInfo>();
            QString separatorCaption;
            separator->CmdID = menu().load(TypeSeparator, 0, separatorCaption, 0, 0, false, QString(), QString());
            add(ScriptSeparator, separator);
            m_scriptSeparator = true;
            m_created = true;
            if (m_visible)
                menu().show(separator->CmdID, true);
        }
        auto info = std::make_shared<FunctionInfo>();
        QString shown = caption;
        const QString category = QStringLiteral("QEL.") + m_typeName;
        const QString display =
            m_typeName.isEmpty() ? category : QStringLiteral("QEL.") + m_source->displayTypeName(m_data, m_typeName);
        info->CmdID = menu().load(funcName, 0, shown, shift, keyCode, programs, category, display);
        if (info->CmdID == 0)
            return QString();
        info->Caption = shown;
        info->FuncName = funcName;
        info->isScriptFunc = true;
        info->isExtScript = programs;
        info->ExtScriptName = storedScript;
        info->setMode(mode);
        info->forceEdit = forceEdit;
        add(funcName, info);
        const QString command = commandOf(*info);
        QELCommands::instance().AddTarget(command, *this);
        if (m_visible)
            menu().show(info->CmdID, true);
        enableNew(*info);
        return command;
    });
}

QString QELFuncMgr::AddFromInfo(const FunctionInfo& from)
{
    auto info = std::make_shared<FunctionInfo>();
    info->dontUnload = true;
    info->CmdID = from.CmdID;
    info->Caption = from.Caption;
    info->FuncName = from.FuncName;
    info->ExtScriptName = from.ExtScriptName;
    info->setMode(from.mode());
    info->forceEdit = from.forceEdit;
    info->isBrowser = from.isBrowser;
    info->isDocument = from.isDocument;
    info->isScriptFunc = true;
    info->isExtScript = true;
    add(info->FuncName, info);
    const QString command = commandOf(*info);
    if (command.isEmpty())
        return QString();
    QELCommands::instance().AddTarget(command, *this);
    enableNew(*info);
    return command;
}

void QELFuncMgr::AddTypeScripts()
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.AddTypeScripts"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        for (const FunctionInfoPtr& info : m_owner->typeScripts(m_menuType))
            if (info)
                AddFromInfo(*info);
    });
}

bool QELFuncMgr::AddCmdTarget(const QString& command, const QString& funcName, bool after)
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.AddCmdTarget"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        FunctionInfoPtr info = item(command);
        const bool existing = info != nullptr;
        if (!existing) {
            info = std::make_shared<FunctionInfo>();
            info->Caption = command;
        }
        info->HookFuncName = funcName;
        info->HookAfterQEL = after;
        info->isCmdHook = true;
        if (existing && info->CmdID != 0) {
            // The item keeps its command and target and runs the hook around its own action.
            info->needShowHide = true;
        } else if (!existing) {
            add(command, info);
            QELCommands::instance().AddTarget(command, *this, !after);
        }
        m_hooks = true;
        return true;
    });
}

void QELFuncMgr::Destroy(bool keepDataObject)
{
    // Also a menu that was never completed gives its items back (a lone
    // separator of a type without fitting functions).
    QELCommands::instance().RemoveTargets(*this);
    for (const auto& [key, info] : m_items)
        if (!info->dontUnload && info->CmdID != 0)
            menu().unload(info->CmdID);
    if (!keepDataObject)
        m_data.reset();
    m_items.clear();
    m_created = false;
    m_hooks = false;
    m_scriptSeparator = false;
}

// A hook without its own item only rides on the command; everything else
// shows and enables with the manager.
namespace {
bool followsState(const FunctionInfo& info)
{
    return !info.isCmdHook || info.needShowHide;
}
}  // namespace

void QELFuncMgr::setVisible(bool visible)
{
    if (!m_created || m_visible == visible) {
        m_visible = visible;
        return;
    }
    m_visible = visible;
    for (const auto& [key, info] : m_items)
        if (followsState(*info))
            menu().show(info->CmdID, visible);
}

void QELFuncMgr::setEnabled(bool enabled)
{
    if (!m_created)
        return;
    m_enabled = enabled;
    for (const auto& [key, info] : m_items)
        if (!info->forceEdit && !info->AlwaysEnabled && !info->EditOnly && followsState(*info))
            menu().enable(info->CmdID, enabled && !(info->ModifyCurrent && Locked) && !info->notAllowed);
}

void QELFuncMgr::setEditEnabled(bool enabled)
{
    if (!m_created || m_editEnabled == enabled)
        return;
    m_editEnabled = enabled;
    for (const auto& [key, info] : m_items)
        if (info->forceEdit)
            menu().enable(info->CmdID, enabled && !info->notAllowed);
}

void QELFuncMgr::setIsEditing(bool editing)
{
    if (!m_created || m_isEditing == editing)
        return;
    m_isEditing = editing;
    for (const auto& [key, info] : m_items)
        if (info->EditOnly)
            menu().enable(info->CmdID, editing && !info->notAllowed);
}

void QELFuncMgr::checkClosing() const
{
    if (QELBug::state().ShuttingDown)
        raise(err::ShuttingDown);
}

bool QELFuncMgr::Execute(const QString& funcName)
{
    for (const auto& [key, info] : m_items)
        if (!info->FuncName.isEmpty() && info->FuncName.compare(funcName, Qt::CaseInsensitive) == 0) {
            const QString command = info->CmdID != 0 ? commandOf(*info) : key;
            Args none;
            return Execute(command, none);
        }
    return false;
}

bool QELFuncMgr::Execute(const QString& command, Args&)
{
    Proc p(m_bug, QStringLiteral("QELFuncMgr.IQELCommands_Execute"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&]() -> bool {
        if ((!m_created && !m_hooks) || !m_visible)
            return false;
        const qsizetype cut = command.lastIndexOf(QLatin1Char('_'));
        const QString key = cut < 0 ? command : command.left(cut);
        const FunctionInfoPtr info = item(key);
        if (!info)
            return false;
        const bool hook = info->isCmdHook;
        if (hook && !info->HookAfterQEL) {
            m_owner->scriptExec(info->HookFuncName, *info);
            checkClosing();
            // True: handled by the script; an item of its own goes on with its own action.
            if (info->retVal || info->FuncName.isEmpty())
                return info->retVal;
        }
        if (!info->FuncName.isEmpty()) {
            if (info->FuncName.startsWith(ReportPrefix, Qt::CaseInsensitive)) {
                // A report item prints the report and ends there.
                const int32_t id = m_source->reportId(m_data, info->FuncName.mid(ReportPrefix.size()));
                if (id == 0)
                    return false;
                QELCommands::instance().Execute(QStringLiteral("cmdFilePrintFast"), Variant(id));
            } else if (info->isScriptFunc) {
                m_owner->scriptExec(key, *info);
                checkClosing();
            } else {
                if (!m_created)
                    return false;
                runServerFunction(key, *info);
            }
        }
        if (hook && info->HookAfterQEL) {
            m_owner->scriptExec(info->HookFuncName, *info);
            checkClosing();
            return info->retVal;
        }
        return true;
    });
}

void QELFuncMgr::runServerFunction(const QString& key, FunctionInfo& info)
{
    Variant ids;
    Variant filter;
    if (info.useFilter) {
        m_owner->queryFilter(key, ids, filter);
        checkClosing();
    } else {
        m_owner->queryIDs(key, ids);
        checkClosing();
    }
    const bool hasFilter = !filter.isEmpty() && !filter.isNull();
    QString filterText = hasFilter ? filter.toText() : QString();
    if (hasFilter && info.isGDoc) {
        // A generic document's function stays within the window's type.
        const QString ownType = QStringLiteral("REFTYPE = ") + text::SQLQuote(m_typeName);
        filterText = filterText.isEmpty() ? ownType
                                          : QLatin1Char('(') + filterText + QStringLiteral(") AND (") + ownType +
                                                QLatin1Char(')');
    }
    const std::vector<Variant> list = hasFilter ? std::vector<Variant>() : idList(ids);
    if (!hasFilter && list.empty())
        return;
    const ds::ParamsPtr params = m_source->newParams(m_data);
    params->setItem(QStringLiteral("ShowDlg"), Variant(true));
    if (hasFilter) {
        params->setItem(QStringLiteral("Filter"), Variant(filterText));
    } else {
        const ds::ParamsPtr bag = params->section(QStringLiteral("ID"));
        for (size_t i = 0; i < list.size(); ++i)
            bag->setItem(QString::number(i + 1), list[i]);
    }
    if (!ReportSubType.isEmpty())
        params->setItem(QStringLiteral("ReportSubType"), Variant(ReportSubType));
    const bool withProgress = info.canNotify && (hasFilter || info.isReport || list.size() > 1);
    const Variant result = m_source->run(m_data, info.isGDoc, key, params, withProgress, info.Caption);
    if (isNamed(key, "ChangeCurrency"))
        params->setItem(QStringLiteral("ChangeCurCaption"), Variant(true));
    m_owner->afterFunc(result, params);
    checkClosing();
}

// ------------------------------------------------------------------ the document's side

namespace {

// A script's answer taken as Boolean; anything that is not a Boolean or number counts as False.
bool isTrueOrFalse(const Variant& value)
{
    try {
        return value.isTrue();
    } catch (const Error&) {
        return false;   // an answer that is no Boolean or number counts as False
    }
}

// The document object's handlers of its functions menu's events.
class DocumentFunctionOwner : public FunctionOwner {
public:
    DocumentFunctionOwner(QELDocObject& doc, int menuType)
        : m_doc(std::static_pointer_cast<QELDocObject>(doc.shared_from_this())), m_menuType(menuType)
    {
    }

    void queryIDs(const QString&, Variant& ids) override
    {
        const DocObjectPtr doc = m_doc.lock();
        if (const std::shared_ptr<IQELDoc> participant = doc ? doc->ISDObject.lock() : nullptr)
            participant->Execute(QStringLiteral("funcQueryIDs"), ids);
    }

    void queryFilter(const QString& funcName, Variant& ids, Variant& filter) override
    {
        const DocObjectPtr doc = m_doc.lock();
        const std::shared_ptr<IQELDoc> participant = doc ? doc->ISDObject.lock() : nullptr;
        if (!participant)
            return;
        if (participant->Execute(QStringLiteral("funcQueryIDs"), ids))
            return;
        Variant current;
        participant->Execute(QStringLiteral("funcQueryFilter"), current);
        if (current.isEmpty())
            return;
        QString title = funcName;
        if (const DataGlobalsPtr session = doc->GData()) {
            const QString text = session->Translate(funcName, lang::Identifiers, UIStrings::UILanguage());
            if (!text.isEmpty())
                title = text;
        }
        const int32_t answer = docMsgBox(UIStrings::GetUIString(586), msgstyle::YesNo | msgstyle::Question, title);
        QELDoEvents();
        if (answer == answer::Yes)
            filter = current;
        else
            ids = Variant();
    }

    void scriptExec(const QString& funcName, FunctionInfo& info) override
    {
        const DocObjectPtr doc = m_doc.lock();
        if (!doc)
            return;
        if (const std::shared_ptr<IQELDoc> main = doc->MainOB.lock()) {
            Variant none;
            main->Execute(QStringLiteral("cmdCellUpdate"), none);
        }
        ScriptCall call;
        call.name = funcName;
        call.noError = true;
        call.scriptName = info.isExtScript ? info.ExtScriptName : QStringLiteral("@");
        const bool result = isTrueOrFalse(docEvaluateScript(*doc, call));
        if (info.forceEdit && result) {
            if (dataProgramValues().NoAutoEdit) {
                doc->setLockState(doc::lock::NoAutoEdit, false);
                if (const std::shared_ptr<IQELDoc> container = doc->Container.lock())
                    if (const DocObjectPtr containerDoc = container->DocOB())
                        containerDoc->setLockState(doc::lock::NoAutoEdit, false);
            }
            if (DocWindow* window = doc->OBForm())
                window->executeCommand(QStringLiteral("cmdRefreshAllFromScript"), Args{});
        }
        if (info.isCmdHook)
            info.retVal = result;
    }

    void afterFunc(const Variant&, const ds::ParamsPtr& params) override
    {
        const DocObjectPtr doc = m_doc.lock();
        if (!doc || !params)
            return;
        const int32_t returnId = params->Item(QStringLiteral("ReturnID")).toLongOr(0);
        const SDObjectPtr data = doc->DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        if (returnId == 0) {
            if (params->flag(QStringLiteral("ChangeCurCaption")) && doc->isDocFunc && cache)
                doc->SetCurrencyData(cache->Field(QStringLiteral("IDGRCurrency")).toLongOr(0),
                                     cache->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0));
            return;
        }
        const std::shared_ptr<IQELDoc> participant = doc->ISDObject.lock();
        if (!participant || !cache)
            return;
        const std::shared_ptr<ds::QELConnect> connection = cache->Connection();
        if (connection)
            connection->RunFunction(QStringLiteral("RefreshCache"), params);
        if (participant->GetLayoutType() != doc::WholeLayout)
            return;
        if (params->Item(QStringLiteral("RefreshAll")).isTrue()) {
            commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
            return;
        }
        if (m_menuType == doc::funcmenu::List) {
            // The list reads its rows again, so that it shows what the
            // function changed (the rows it holds are not re-read by
            // bringing a record into view): all of them after a filter or
            // several records, else when its one record is the one returned.
            const ds::ParamsPtr ids = params->child(QStringLiteral("ID"));
            const std::size_t count = ids ? ids->items().size() : 0;
            if (params->Exists(QStringLiteral("Filter")) || count > 1) {
                commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
                return;
            }
            if (count == 1 && ids->items().front()->Value().toLongOr(0) == returnId) {
                commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
                return;
            }
        } else if (cache->Field(QStringLiteral("ID")).toLongOr(0) == returnId) {
            commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
            return;
        }
        // Bring the returned record into view.
        const QString find = QStringLiteral("ID=") + QString::number(returnId);
        bool found = cache->Find(find);
        if (!found) {
            cache->Refresh(true);
            found = cache->Find(find);
        }
        doc->DataBKM = found ? cache->Bookmark() : Variant::null();
        participant->Refresh(nullptr, doc->DataBKM, Variant());
        doc->NotifyContainer(QStringLiteral("ChangeButtons"));
    }

    std::vector<FunctionInfoPtr> typeScripts(int menuType) override
    {
        const DocObjectPtr doc = m_doc.lock();
        return doc ? scripting::addTypeScripts(*doc, menuType) : std::vector<FunctionInfoPtr>();
    }

private:
    std::weak_ptr<QELDocObject> m_doc;
    int m_menuType;
};

// The main window's dynamic items behind the menus of the scripts and the
// functions; without a main window (a batch run) the registry alone.
class MainWindowMenu : public scripting::DynamicMenu {
public:
    int16_t load(const QString& keyText, int16_t serverId, QString& caption, int16_t shift, int16_t keyCode,
                 bool script, const QString& category, const QString& displayCategory) override
    {
        if (!qobject_cast<QELMDIMain*>(UIGlobal::mainWindow()))
            return m_registry.load(keyText, serverId, caption, shift, keyCode, script, category, displayCategory);
        return sdmenu::Load(keyText, serverId, caption, shift, keyCode, script, category, displayCategory);
    }
    bool show(int16_t item, bool state) override
    {
        return sdmenu::Show(item, state) || m_registry.show(item, state);
    }
    bool enable(int16_t item, bool state) override
    {
        return sdmenu::Enable(item, state) || m_registry.enable(item, state);
    }
    bool unload(int16_t item) override { return sdmenu::Unload(item) || m_registry.unload(item); }

private:
    scripting::RegistryMenu m_registry;
};

}  // namespace

std::shared_ptr<FunctionOwner> documentFunctionOwner(QELDocObject& doc, int menuType)
{
    return std::make_shared<DocumentFunctionOwner>(doc, menuType);
}

void installFunctionMenus()
{
    scripting::setDynamicMenu(std::make_shared<MainWindowMenu>());
    DocumentHooks& hooks = documentHooks();
    hooks.newFunctionManager = [](QELDocObject& doc, int menuType) -> std::shared_ptr<FunctionManager> {
        auto manager = std::make_shared<QELFuncMgr>(documentFunctionOwner(doc, menuType));
        manager->Create(doc.DataOB(), doc.isDocFunc, menuType);
        return manager;
    };
    hooks.funcExecute = [](const ObjectPtr& target, const QString& funcName, const ObjectPtr& params,
                           const QString& caption) -> Variant {
        auto processor = std::make_shared<QelIProcessor>();
        return processor->FuncExecute(target, funcName, params, caption);
    };
}

}  // namespace qel
