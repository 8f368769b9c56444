#include "client/windows/formwindows.h"

#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/forminfo.h"
#include "client/document/formkinds.h"
#include "client/grid/qelgrid.h"
#include "client/grid/shownterms.h"
#include "client/shell/forms/formlookup.h"
#include "client/shell/mainwin/mainwindow.h"
#include "client/shell/rights.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/linkinfo.h"
#include "shared/appicons.h"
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

// The window's picture by the kind it opens as; its sub-window, when it has
// one already, shows it too (a sub-window takes its widget's picture only
// when it is made).
void showKindIcon(DataWindow& window, int32_t how)
{
    const doc::FormKindInfo* kind = doc::formKindInfo(how);
    const QIcon icon = appicons::window(kind ? kind->icon : appicons::Window::List);
    window.setWindowIcon(icon);
    if (QMdiSubWindow* sub = window.subWindow())
        sub->setWindowIcon(icon);
}

// The changes of a type the database logs (the auditing in force of its
// rights target: doc::audit bits); 0 for a type under no rights control.
int32_t auditsOf(const DataGlobalsPtr& session, const QString& type)
{
    const auto connection = session && session->loggedOn() ? session->QELConnect() : nullptr;
    if (!connection || type.isEmpty())
        return 0;
    const ds::RightsTarget target = connection->rightsTarget(type);
    if (target.category.isEmpty())
        return 0;
    return connection->CategoryRights(connection->UserID(), target.category, target.object, 0, -1);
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
    static const bool installed = (installWindowFactories(), true);
    Q_UNUSED(installed);
    const WindowKindInfo& kind = windowKind(windowClass);
    if (!kind.create)
        return nullptr;
    QWidget* made = kind.create();
    DataWindow* window = qobject_cast<DataWindow*>(made);
    if (!window)
        delete made;
    return window;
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
        window.state().shortcutId = request.shortcutId;
        showKindIcon(window, request.how);
        Variant how = Variant::fromLong(request.how);
        window.Execute(QStringLiteral("Initialize"), how);
        const DocObjectPtr doc = window.docOB;
        int32_t item = 0;
        doc->setURights(m_host.rights ? m_host.rights(request.objectType, request.serverId)
                                      : UIGlobalRights::GetObjectRights(request.objectType, request.serverId, item, -1));
        p.step([&] { doc->setOAudits(auditsOf(session, request.objectType)); });
        doc->setOBForm(&window);
        if (session && request.shortcutId > 0)
            if (auto descriptor = std::dynamic_pointer_cast<FormInfo>(session->GetShortcutOB(request.shortcutId)))
                doc->setFInfo(descriptor->Clone());
        // The form row: its layout script and place.
        SDObjectPtr formRow = QELDataMap::instance().Create(QStringLiteral("QELForms"), request.serverId);
        if (!formRow)
            return false;
        formRow->Load(QString(), QStringLiteral("ID=") + QString::number(request.formId), true);
        // A form opened without a shortcut (a list's row shown as its
        // document) has the descriptor of its own row: the window's run-time
        // filter and order live there.
        if (!doc->ownFInfo() && request.formId > 0)
            p.step([&] {
                const ds::CachePtr row = formRow->Data();
                if (!row || row->isBOF() || row->isEOF())
                    return;
                FormInfoPtr own = FormInfo::create();
                own->Create(row, nullptr, QString());
                doc->setFInfo(own);
            });
        if (const FormInfoPtr fi = doc->ownFInfo()) {
            // The filter and order the descriptor gives itself (the shortcut's
            // and the user's choice, which a request from the shortcut carries)
            // are no run-time choice: only the opener's own are (the record
            // panel marks a run-time filter with "+").
            if (filter != fi->Filter())
                fi->RTFilter = filter;
            if (order != fi->Order())
                fi->RTOrder = order;
        }
        doc->setServerID(request.serverId);
        doc->ShortCutID = request.shortcutId;
        if (m_host.mainDoc)
            if (const DocObjectPtr main = m_host.mainDoc())
                main->AddLO(window, main->ISDObject.lock().get());

        // The data object (loaded below with the fields the layout asks for)
        // is the source of the user fields the layout adds; the window may
        // hand back another.
        SDObjectPtr data = given;
        if (!data) {
            data = QELDataMap::instance().Create(request.objectType, request.serverId);
            if (!data)
                return false;
        }
        {
            Variant source{ObjectPtr(data)};
            window.Execute(QStringLiteral("setUserFieldsSource"), source);
            if (auto other = source.isObject() ? std::dynamic_pointer_cast<SDObject>(source.toObject()) : nullptr)
                data = other;
        }

        window.InitLayout(Variant(ObjectPtr(formRow)));
        if (window::hooks().languageLayout)
            window.applyLanguage(Variant::fromLong(UIStrings::UILanguage()));
        doc->setLockState(doc::lock::LockedForm, request.locked);
        if (request.how == doc::formkind::Report && session) {
            Variant user = Variant::fromLong(session->UserID());
            window.Execute(QStringLiteral("setReportUser"), user);
            window.state().reportFormId = request.formId;
            doc->setIsReport(true);
            doc->setCurrencyMode(QStringLiteral("BASE"));
            Variant none;
            window.Execute(QStringLiteral("setCurrencyMode"), none);
        }
        // The data: the fields the layout asks for, in the opener's order and filter.
        Variant fields{QString()};
        window.Execute(QStringLiteral("getFieldsList"), fields);
        if (!given) {
            data->Load(order, filter, true, fields.toText());
            // A saved order over a text kept in every language orders by the
            // user's (its columns are known once the rows are loaded).
            if (const ds::CachePtr rows = data->Data(); rows && !order.isEmpty())
                if (const QString shown = grid::shownOrder(*rows, order); shown != order)
                    rows->setOrder(shown);
        }
        Variant parent = scriptParent ? Variant(scriptParent) : Variant::nothing();
        window.Execute(QStringLiteral("setScriptParent"), parent);
        // A report form starts on the parameter row the opener chose; a
        // window opened on no row adds one.
        const bool onRow = request.how == doc::formkind::Report && data->Data() && ds::isOnRow(data->Data());
        window.Init(data, onRow ? data->Bookmark() : Variant());
        return true;
    });
}

// The main window resolves the link (text 615 for a missing form, 628
// without the read right) and refuses to close while the window settles;
// without one the link is resolved here with the session's rights.
IQELForm* DataWindowFactory::createLinkForm(LinkFormRequest& link)
{
    const auto make = [this](const FormRequest& request, const LinkFormRequest& l) { return openLinkWindow(request, l); };
    if (auto* main = qobject_cast<QELMDIMain*>(UIGlobal::mainWindow()))
        return main->CreateLinkForm(link, make);
    Proc p(factoryBug(), QStringLiteral("DataWindowFactory.CreateLinkForm"));
    return p.run(static_cast<IQELForm*>(nullptr), [&]() -> IQELForm* {
        FormOpener::Host host = FormOpener::Host::of(Sessions::item(link.serverID > 0 ? link.serverID : int16_t(1)));
        if (m_host.rights)
            host.rights = m_host.rights;
        const std::optional<FormRequest> request = resolveLinkForm(link, host);
        return request ? make(*request, link) : nullptr;
    });
}

IQELForm* DataWindowFactory::openLinkWindow(const FormRequest& request, const LinkFormRequest& link)
{
    Proc p(factoryBug(), QStringLiteral("DataWindowFactory.OpenLinkWindow"));
    return p.run(static_cast<IQELForm*>(nullptr), [&]() -> IQELForm* {
        const WindowClass windowClass = windowClassFor(request.how);
        if (windowClass == WindowClass::None)
            return nullptr;
        QMdiArea* area = m_linkArea ? m_linkArea() : nullptr;
        if (!area)
            if (auto* main = qobject_cast<QELMDIMain*>(UIGlobal::mainWindow()))
                area = main->mdiArea();
        if (!area)
            return nullptr;
        // A report form shows the user's parameter row, in no order.
        std::optional<QString> reportRow;
        if (!link.dataOB) {
            auto* main = qobject_cast<QELMDIMain*>(UIGlobal::mainWindow());
            reportRow = reportRowFilter(request, main ? main->openerHost()
                                                      : FormOpener::Host::of(Sessions::item(request.serverId)));
        }
        freeLinkWindows();
        DataWindow* window = newWindow(windowClass);
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->hide();
        if (!load(*window, request, reportRow ? QString() : request.order, reportRow.value_or(request.filter),
                  link.dataOB, link.scriptParent)) {
            delete sub;
            return nullptr;
        }
        return window;
    });
}

void installWindowFactories()
{
    installWindowFactory(WindowClass::List, [] { return new ListWindow; });
    installWindowFactory(WindowClass::Sheet, [] { return new SheetWindow; });
    installWindowFactory(WindowClass::MultiSheet, [] { return new MultiSheetWindow; });
}

void installDataWindows()
{
    installWindowFactories();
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
