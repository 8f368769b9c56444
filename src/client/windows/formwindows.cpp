#include "client/windows/formwindows.h"

#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/shell/formlookup.h"
#include "client/shell/mainwindow.h"
#include "client/shell/rights.h"
#include "components/layout/linkinfo.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include "client/windows/listwindow.h"
#include "client/windows/multisheetwindow.h"
#include "client/windows/sheetwindow.h"

namespace qel {

namespace {

constexpr int32_t kReadRight = 2;

// The creation is one step of the opener: a failure shows the error dialog
// and opens no window.
QELBug& factoryBug()
{
    static QELBug bug;
    static const bool registered = [] {
        bug.Register(QStringLiteral("DataWindowFactory"));
        return true;
    }();
    Q_UNUSED(registered);
    return bug;
}

}  // namespace

DataFormWindow::DataFormWindow(DataWindow* window) : m_window(window) {}

DataFormWindow::~DataFormWindow()
{
    // A window that never reached a sub-window goes with its record.
    if (m_window && !m_window->parentWidget())
        delete m_window.data();
}

QWidget* DataFormWindow::widget()
{
    return m_window.data();
}

bool DataFormWindow::load(const FormRequest& request, const QString& order, const QString& filter)
{
    return m_window && DataWindowFactory::program().load(*m_window, request, order, filter);
}

void DataFormWindow::focusHeader()
{
    if (!m_window)
        return;
    Variant none;
    m_window->Execute(QStringLiteral("SetFocusToHeader"), none);
}

DataWindowFactory& DataWindowFactory::program()
{
    static DataWindowFactory factory;
    return factory;
}

DataWindow* DataWindowFactory::newWindow(WindowClass windowClass)
{
    switch (windowClass) {
    case WindowClass::List:
        return new ListWindow;
    case WindowClass::Document:
        return new SheetWindow;
    case WindowClass::MultiSheet:
        return new MultiSheetWindow;
    case WindowClass::None:
        break;
    }
    return nullptr;
}

void DataWindowFactory::freeLinkWindows()
{
    for (DataWindow* w : DataWindow::openWindows())
        if (w->linkFormCache)
            w->linkFormCache->IQELCommands_Execute(QLatin1String(QELFormCache::FreeResourcesCommand), {});
}

std::unique_ptr<FormWindow> DataWindowFactory::create(WindowClass windowClass, const FormRequest&)
{
    freeLinkWindows();
    DataWindow* window = newWindow(windowClass);
    if (!window)
        return nullptr;
    return std::make_unique<DataFormWindow>(window);
}

bool DataWindowFactory::load(DataWindow& window, const FormRequest& request, const QString& order,
                             const QString& filter, const SDObjectPtr& given, const ObjectPtr& scriptParent)
{
    Proc p(factoryBug(), QStringLiteral("DataWindowFactory.Load"));
    return p.run(false, [&]() -> bool {
        const DataGlobalsPtr session = Sessions::item(request.serverId);
        window.shortcutId = request.shortcutId;
        Variant how = Variant::fromLong(request.how);
        window.Execute(QStringLiteral("Initialize"), how);
        const DocObjectPtr doc = window.docOB;
        int32_t item = 0;
        doc->setURights(m_host.rights ? m_host.rights(request.objectType, request.serverId)
                                      : UIGlobalRights::GetObjectRights(request.objectType, request.serverId, item, -1));
        doc->setOBForm(&window);
        if (session && request.shortcutId > 0)
            if (auto descriptor = std::dynamic_pointer_cast<FormInfo>(session->GetShortcutOB(request.shortcutId)))
                doc->setFInfo(descriptor->Clone());
        if (const FormInfoPtr fi = doc->ownFInfo()) {
            fi->RTFilter = filter;
            fi->RTOrder = order;
        }
        doc->setServerID(request.serverId);
        doc->ShortCutID = request.shortcutId;
        if (m_host.mainDoc)
            if (const DocObjectPtr main = m_host.mainDoc())
                main->AddLO(window, main->ISDObject.lock().get());

        // The form row: its layout script and place.
        SDObjectPtr formRow = QELDataMap::instance().Create(QStringLiteral("QELForms"), request.serverId);
        if (!formRow)
            return false;
        formRow->Load(QString(), QStringLiteral("ID=") + QString::number(request.formId), true);
        window.InitLayout(Variant(ObjectPtr(formRow)));
        if (window::hooks().languageLayout) {
            Variant language = Variant::fromLong(UIStrings::UILanguage());
            window.Execute(QStringLiteral("setLanguage"), language);
        }
        doc->setLockState(doc::lock::LockedForm, request.locked);
        if (request.how == doc::formkind::Report && session) {
            Variant user = Variant::fromLong(session->UserID());
            window.Execute(QStringLiteral("setReportUser"), user);
            doc->setIsReport(true);
            doc->setCurrencyMode(QStringLiteral("BASE"));
            Variant none;
            window.Execute(QStringLiteral("setCurrencyMode"), none);
        }
        // The data: the fields the layout asks for, in the opener's order and filter.
        Variant fields{QString()};
        window.Execute(QStringLiteral("getFieldsList"), fields);
        SDObjectPtr data = given;
        if (!data) {
            data = QELDataMap::instance().Create(request.objectType, request.serverId);
            if (!data)
                return false;
            data->Load(order, filter, true, fields.toText());
        }
        Variant parent = scriptParent ? Variant(scriptParent) : Variant::nothing();
        window.Execute(QStringLiteral("setScriptParent"), parent);
        window.Init(data, Variant());
        return true;
    });
}

namespace {

// The forms row of an id, or of an index when the text is not a number;
// nullptr when there is none.
SDObjectPtr formRowOf(const QString& formId, int16_t serverId)
{
    bool numeric = false;
    const int32_t id = formId.trimmed().toInt(&numeric);
    const QString condition = numeric ? QStringLiteral("ID=") + QString::number(id)
                                      : QStringLiteral("QELIndex=") + text::SQLQuote(formId.trimmed());
    SDObjectPtr formRow = QELDataMap::instance().Create(QStringLiteral("QELForms"), serverId);
    if (!formRow)
        return nullptr;
    formRow->Load(QString(), condition, true);
    if (!formRow->Data() || formRow->Data()->RecordCount() < 1)
        return nullptr;
    return formRow;
}

// "(a) and (b)", or the one that is not empty.
QString joinedFilter(const QString& a, const QString& b)
{
    if (a.trimmed().isEmpty())
        return b;
    if (b.trimmed().isEmpty())
        return a;
    return QLatin1Char('(') + a + QStringLiteral(") and (") + b + QLatin1Char(')');
}

}  // namespace

IQELForm* DataWindowFactory::createLinkForm(LinkFormRequest& link)
{
    Proc p(factoryBug(), QStringLiteral("DataWindowFactory.CreateLinkForm"));
    return p.run(static_cast<IQELForm*>(nullptr), [&]() -> IQELForm* {
        const int16_t serverId = link.serverID > 0 ? link.serverID : int16_t(1);
        // The link, as a copy: its form index or code and its shortcut index
        // become ids; a form waiting in the caller's link takes the link's place.
        std::shared_ptr<layout::LinkInfo> info;
        if (auto given = std::dynamic_pointer_cast<layout::LinkInfo>(link.linkInfo)) {
            info = std::dynamic_pointer_cast<layout::LinkInfo>(given->clone());
            if (const int32_t pending = given->number(layout::LinkInfo::PendingFormID); pending != 0) {
                info->setFormId(pending);
                given->setSlot(layout::LinkInfo::PendingFormID, Variant(0));
                link.formIdChanged = true;
            }
        }
        QString formId = link.formId;
        int32_t shortcutId = 0;
        const auto resolve = [&] {
            if (!info || !UIGlobalForms::ResolveFormLink(*info, serverId))
                return;
            if (!link.asDocument)
                shortcutId = info->number(layout::LinkInfo::ShortcutID);
            const DataGlobalsPtr session = Sessions::item(serverId);
            if (shortcutId != 0 && session)
                if (auto descriptor = std::dynamic_pointer_cast<FormInfo>(session->GetShortcutOB(shortcutId))) {
                    formId = QString::number(descriptor->FormID());
                    return;
                }
            shortcutId = 0;
            if (info->formId() != 0)
                formId = QString::number(info->formId());
        };
        resolve();
        if (info)
            link.filter = joinedFilter(link.filter, info->text(layout::LinkInfo::LinkFilter));
        SDObjectPtr formRow = formRowOf(formId, serverId);
        if (!formRow)
            return nullptr;
        // The list of all documents opened for a record opens the record's own document form.
        if (link.asDocument && link.dataId != 0 &&
            formRow->Field(QStringLiteral("Type")).toLongOr(0) == doc::formkind::List &&
            formRow->Field(QStringLiteral("QelID")).toText().compare(QLatin1String("GDocument"), Qt::CaseInsensitive) == 0) {
            SDObjectPtr record = QELDataMap::instance().Create(QStringLiteral("GDocument"), serverId);
            if (record) {
                record->Load(QString(), QStringLiteral("ID=") + QString::number(link.dataId), true);
                if (!info)
                    info = layout::LinkInfo::make();
                if (const std::optional<int32_t> found = UIGlobalForms::FindDocumentForm(record, info.get())) {
                    info->setFormId(*found);
                    info->setSlot(layout::LinkInfo::ShortcutID, Variant(0));
                    link.formIdChanged = true;
                    formId = QString::number(*found);
                    resolve();
                    formRow = formRowOf(formId, serverId);
                    if (!formRow)
                        return nullptr;
                }
            }
        }
        FormRequest request;
        request.formId = formRow->Field(QStringLiteral("ID")).toLongOr(0);
        request.objectType = formRow->Field(QStringLiteral("QelID")).toText();
        request.name = formRow->Field(QStringLiteral("Name")).toText();
        request.serverId = serverId;
        request.shortcutId = shortcutId;
        request.locked = link.locked;
        const int32_t formType = formRow->Field(QStringLiteral("Type")).toLongOr(doc::formkind::List);
        request.how = link.kind > 0 ? linkWindowKind(formType, link.kind) : formType;
        const WindowClass windowClass = windowClassFor(request.how);
        if (windowClass == WindowClass::None)
            return nullptr;
        int32_t item = 0;
        const int32_t rights = m_host.rights ? m_host.rights(request.objectType, serverId)
                                             : UIGlobalRights::GetObjectRights(request.objectType, serverId, item, -1);
        if ((rights & kReadRight) == 0)
            return nullptr;
        QMdiArea* area = m_linkArea ? m_linkArea() : nullptr;
        if (!area)
            if (auto* main = qobject_cast<QELMDIMain*>(UIGlobal::mainWindow()))
                area = main->mdiArea();
        if (!area)
            return nullptr;
        freeLinkWindows();
        DataWindow* window = newWindow(windowClass);
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->hide();
        if (!load(*window, request, link.order, link.filter, link.dataOB, link.scriptParent)) {
            delete sub;
            return nullptr;
        }
        return window;
    });
}

void installDataWindows()
{
    documentHooks().createLinkForm = [](LinkFormRequest& request) {
        return DataWindowFactory::program().createLinkForm(request);
    };
    QELGrid::setDocumentFormFinder(&UIGlobalForms::FindDocumentForm);
}

FormRequest formRequestOf(const FormObject& form)
{
    FormRequest r;
    r.how = form.How;
    r.name = form.Name;
    r.shortcutId = form.ShID;
    r.formId = form.FID;
    r.serverId = form.serverID > 0 ? form.serverID : int16_t(1);
    r.objectType = form.FInfo ? form.FInfo->QelID() : QString();
    r.order = form.Order();
    r.filter = form.Filter();
    r.locked = form.Locked;
    return r;
}

}  // namespace qel
