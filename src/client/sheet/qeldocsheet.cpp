// The document sheet: life, composition, binding a document, refresh,
// notices of the parts, deferred messages, editability, and the members
// that forward to its collaborators.
#include "client/sheet/qeldocsheet.h"

#include "client/sheet/sheetcommands.h"
#include "client/sheet/sheetconst.h"
#include "client/sheet/sheetfocus.h"
#include "client/sheet/sheetlayout.h"
#include "client/sheet/sheetprops.h"
#include "client/sheet/sheetsave.h"
#include "client/sheet/sheetsplit.h"

#include "client/data/datahooks.h"
#include "client/document/docsupport.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/header/headerview.h"
#include "shared/collections.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "shared/keys.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace {

using layout::DSInfo;

// Messages the sheet posts to itself through the header: below HostBase;
// the window's come back with HostBase added.
constexpr int HostBase = 256;
namespace msg {
constexpr int EditCheck = 3;
constexpr int Nothing = 4;
constexpr int RebindHeader = 21;
}  // namespace msg
constexpr int EscapeKey = 27;
// The number of refreshes that do not ask for a full reload again.
constexpr int RefreshAllSkipCount = 4;

}  // namespace

// --- life ---------------------------------------------------------------------------------------------------

QELDocSheet::QELDocSheet(QWidget* parent, const SheetParts& parts) : DocSheetApi(parent)
{
    m_bug.Register(QStringLiteral("QELDocSheet"));
    m_targetId = QELCommands::instance().tID();
    m_state.doc = QELDocObject::create();
    m_state.doc->setControlEx(this);
    setFocusPolicy(Qt::StrongFocus);
    makeParts(parts);
    m_split = std::make_unique<SheetSplit>(m_splitLD, m_splitHB);
    m_focus = std::make_unique<SheetFocus>(*this, m_state, m_bug);
    m_commands = std::make_unique<SheetCommands>(*this, m_state, *m_focus, m_bug);
    m_save = std::make_unique<SheetSave>(*this, m_state, m_bug);
    m_layoutPass = std::make_unique<SheetLayoutPass>(m_state, m_bug);
    m_props = std::make_unique<SheetDesignProps>(*this, m_state, *m_split, *m_focus);
    connectParts();
}

QELDocSheet::~QELDocSheet()
{
    try {
        QELCommands::instance().RemoveTargets(*this);
        Cleanup();
        if (m_uiObject)
            m_uiObject->detach();
    } catch (...) {
        qel::reportIgnoredError();
    }
}

void QELDocSheet::makeParts(const SheetParts& parts)
{
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    m_splitLD = new QSplitter(Qt::Vertical, this);
    m_splitLD->setObjectName(QStringLiteral("SplitLD"));
    m_splitLD->setHandleWidth(4);
    layoutBox->addWidget(m_splitLD);
    m_state.parts.list = new QELGrid(m_splitLD);
    m_state.parts.list->setObjectName(QString::fromLatin1(sheetpart::List));
    m_state.parts.list->setLocked(true);
    auto* picDoc = new QWidget(m_splitLD);
    picDoc->setObjectName(QStringLiteral("PicDoc"));
    auto* picBox = new QVBoxLayout(picDoc);
    picBox->setContentsMargins(0, 0, 0, 0);
    m_splitHB = new QSplitter(Qt::Vertical, picDoc);
    m_splitHB->setObjectName(QStringLiteral("SplitHB"));
    m_splitHB->setHandleWidth(4);
    picBox->addWidget(m_splitHB);

    if (parts.head) {
        m_state.parts.head = parts.head(m_splitHB);
    } else {
        m_state.parts.header = new QELHeader(m_splitHB);
        m_state.parts.head = headerPart(m_state.parts.header);
    }
    if (parts.rows)
        m_state.parts.rows = parts.rows(m_splitHB);
    else if (rowsPartFactory())
        m_state.parts.rows = rowsPartFactory()(m_splitHB);
    if (!m_state.parts.rows.doc) {
        m_state.parts.browser = new QELBrowser(m_splitHB);
        m_state.parts.rows = browserPart(m_state.parts.browser);
    }
    if (!m_state.parts.head.ops)
        m_state.parts.head.ops = std::make_shared<SheetPartOps>();
    if (!m_state.parts.rows.ops)
        m_state.parts.rows.ops = std::make_shared<SheetPartOps>();
    m_state.parts.head.widget->setObjectName(QString::fromLatin1(sheetpart::Head));
    m_state.parts.rows.widget->setObjectName(QString::fromLatin1(sheetpart::Rows));
    m_splitHB->addWidget(m_state.parts.head.widget);
    m_splitHB->addWidget(m_state.parts.rows.widget);
    m_splitLD->setStretchFactor(1, 1);
    m_splitHB->setStretchFactor(1, 1);
    for (QWidget* w : {static_cast<QWidget*>(m_state.parts.list), m_state.parts.head.widget, m_state.parts.rows.widget})
        w->installEventFilter(this);
    m_splitLD->installEventFilter(this);
    m_splitHB->installEventFilter(this);
}

void QELDocSheet::connectParts()
{
    connect(m_splitLD, &QSplitter::splitterMoved, this, [this](int, int) { splitterMoved(m_splitLD); });
    connect(m_splitHB, &QSplitter::splitterMoved, this, [this](int, int) { splitterMoved(m_splitHB); });
    connect(m_state.parts.list, &QELGrid::RowChange, this, [this](Variant& bookmark, int addNewRow) {
        listRowChange(bookmark, addNewRow);
    });
    connect(m_state.parts.list, &QELGrid::PostEvent, this, [this](int m) { listPostEvent(m); });
    if (m_state.parts.header) {
        connect(m_state.parts.header, &QELHeader::PostEvent, this, [this](int m) { onHeadPostEvent(m); });
        connect(m_state.parts.header, &QELHeader::DataChanged, this, [this] { partDataChanged(true); });
        connect(m_state.parts.header, &QELHeader::ReBindSheets, this, [this] {
            Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_ReBindSheets"), Proc::LocalTop);
            p.run([&] {
                if (!m_state.isReport)
                    m_state.parts.rows.ops->rebind();
            });
        });
        connect(m_state.parts.header, &QELHeader::KeyDown, this, [this](int& keyCode, int& shift) {
            Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_KeyDown"), Proc::LocalTop);
            p.run([&] {
                if (keyCode != EscapeKey)
                    return;
                Q_EMIT KeyDown(keyCode, shift);
                p.RaiseShutdownError();
                keyCode = 0;
            });
        });
        connect(m_state.parts.header, &QELHeader::TabNext, this, [this] {
            Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_TabNext"), Proc::LocalTop);
            p.run([&] {
                if (!m_state.partVisible(QString::fromLatin1(sheetpart::Rows)))
                    return;
                QELDoEvents();
                if (!m_state.parts.rows.ops->shiftFocus(QStringLiteral("First")))
                    m_state.parts.rows.widget->setFocus();
            });
        });
    }
    // The rows browser's events, when it has them (connected by name, so
    // any rows part with these signals takes part).
    QWidget* rows = m_state.parts.rows.widget;
    if (rows->metaObject()->indexOfSignal("DataChanged()") >= 0)
        connect(rows, SIGNAL(DataChanged()), this, SLOT(onRowsDataChanged()));
    if (rows->metaObject()->indexOfSignal("AllDataSheetsDeleted()") >= 0)
        connect(rows, SIGNAL(AllDataSheetsDeleted()), this, SLOT(onAllDataSheetsDeleted()));
    if (rows->metaObject()->indexOfSignal("KeyDown(int&,int&)") >= 0)
        connect(rows, SIGNAL(KeyDown(int&,int&)), this, SLOT(onRowsKeyDown(int&,int&)));
    if (rows->metaObject()->indexOfSignal("RowValueCommitted()") >= 0)
        connect(rows, SIGNAL(RowValueCommitted()), this, SLOT(onRowValueCommitted()));
}

void QELDocSheet::onRowValueCommitted()
{
    // The rows' scripts keep the document's totals: the header shows them at once.
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocBrow_RowValueCommitted"), Proc::LocalTop);
    p.run([&] { m_state.parts.head.ops->refreshData(QString()); });
}

void QELDocSheet::onRowsDataChanged()
{
    partDataChanged(false);
}

void QELDocSheet::onAllDataSheetsDeleted()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocBrow_AllDataSheetsDeleted"), Proc::LocalTop);
    p.run([&] {
        m_state.parts.rows.widget->hide();
        m_state.parts.rows.doc->Cleanup();
        m_focus->focusPart(QString::fromLatin1(sheetpart::Head));
    });
}

void QELDocSheet::onRowsKeyDown(int& keyCode, int& shift)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocBrow_KeyDown"), Proc::LocalTop);
    p.run([&] {
        const QString head = QString::fromLatin1(sheetpart::Head);
        if (keyCode == keys::vk::Tab && shift == keys::shift::Shift && m_state.partVisible(head)) {
            // Shift+Tab before the rows' first cell: back to the header's last cell.
            m_focus->focusPart(head);
            m_commands->passAlone(m_state.parts.head.doc, QStringLiteral("setFocusToLast"));
            keyCode = 0;
            return;
        }
        if (keyCode != EscapeKey)
            return;
        m_focus->focusPart(QString::fromLatin1(sheetpart::Head));
        keyCode = 0;
    });
}

void installDocSheet()
{
    setDocSheetFactory([](QWidget* parent) -> DocSheetApi* { return new QELDocSheet(parent); });
}

// --- the small members of IQELDoc ------------------------------------------------------------------------

bool QELDocSheet::SetMaster(IQELDoc* master)
{
    m_state.doc->Master = master ? master->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELDocSheet::SetContainer(IQELDoc* container)
{
    m_state.doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELDocSheet::GetLayoutType()
{
    return doc::WholeLayout;
}

bool QELDocSheet::ScanRelations()
{
    return m_state.doc->ScanRelations();
}

int32_t QELDocSheet::GetUID()
{
    return m_state.doc->UID;
}

DocWindow* QELDocSheet::Frm()
{
    if (IQELDoc* c = m_state.doc->Container.lock().get())
        return c->Frm();
    return nullptr;
}

// --- binding ---------------------------------------------------------------------------------------------------

bool QELDocSheet::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Init"));
    return p.run(false, [&] {
        DocObjectPtr owner = m_state.doc->ScriptOB();
        // The scripts reach the list (when it offers itself) and the sheet by name.
        Variant list;
        if (m_state.parts.list->Execute(QStringLiteral("GetIQELUIObject"), list) && list.isObject())
            docScriptObject(*m_state.doc, QStringLiteral("_list_"), list.toObject());
        docScriptObject(*m_state.doc, QStringLiteral("_sheet_"), uiObject());
        m_state.doc->setDataOB(data);
        m_state.doc->DataBKM = bookmark.isEmpty() ? currentBookmark(data) : bookmark;
        SDObjectPtr sheet = data;
        Init(sheet, bookmark, m_state.doc->LOID, false, false, false);
        bool bound = m_state.parts.head.doc->Init(m_state.sheetOB, m_state.sheetBookmark);
        if (bound)
            bound = m_state.parts.rows.doc->Init(m_state.sheetOB, m_state.sheetBookmark);
        if (owner && !owner->isDocInitialized) {
            owner->isDocInitialized = true;
            m_state.runScript(QStringLiteral("*Doc_Initialize"), true);
        }
        if (!When.isEmpty())
            m_state.whenLocked = m_state.doc->isAddNew ? false : !runWhen();
        setEditable(!m_state.editLocked);
        return bound;
    });
}

Variant QELDocSheet::currentBookmark(const SDObjectPtr& data)
{
    const ds::CachePtr c = data ? data->Data() : nullptr;
    return c && !c->isBOF() && !c->isEOF() ? c->Bookmark() : Variant::null();
}

bool QELDocSheet::runWhen()
{
    return m_state.runScript(When).isTrue();
}

void QELDocSheet::Init(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
                       bool noRequery)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Init"));
    p.run([&] {
        if (recreate || (addNew && !m_state.doc->isAddNew))
            m_state.needLayout = true;
        // A report form never holds a new record.
        m_state.doc->isAddNew = m_state.isReport ? false : addNew;
        if (sheetOB) {
            m_state.sheetOB = sheetOB;
            m_state.sheetBookmark = bookmark;
            m_state.formId = formId;
        }
        const bool layoutDue = m_state.needLayout || m_state.isReport;
        // A list already laid out is brought to the document.
        if (!m_state.isReport && m_state.lister && !layoutDue && !noRequery) {
            Variant chosen = bookmark;
            if (!sheetOB)
                m_commands->passTo(m_state.parts.list, QStringLiteral("setBookmark"), chosen);
            else if (m_state.parts.list->SheetOB() && m_state.parts.list->SheetOB()->Data() == sheetOB->Data())
                m_state.parts.list->Refresh(nullptr, bookmark, Variant());
            else
                m_state.parts.list->Refresh(sheetOB, bookmark, Variant());
        }
        if (m_state.parts.header && m_state.sheetOB)
            m_state.parts.header->Init(m_state.sheetOB, m_state.sheetBookmark, formId, recreate || layoutDue, addNew && !m_state.isReport);
        if (!layoutDue)
            return;
        applyLayoutSettings();
        if (m_state.isReport)
            return;   // laid out again at every binding: list and rows stay hidden
        if (m_state.parts.browser && m_state.sheetOB && !m_state.parts.rows.widget->isHidden())
            m_state.parts.browser->Init(m_state.sheetOB, formId);
        m_state.needLayout = false;
    });
}

void QELDocSheet::applyLayoutSettings()
{
    if (!m_state.layout)
        return;
    When = m_state.layout->text(DSInfo::When);
    Valid = m_state.layout->text(DSInfo::Valid);
    OnAddNew = m_state.layout->text(DSInfo::OnAddNew);
    m_state.onDelete = m_state.layout->text(DSInfo::OnDelete);
    OnGetStyle = m_state.layout->text(DSInfo::OnGetStyle);
    m_state.editLocked = m_state.layout->locked();
    if (m_state.isReport) {
        m_state.lister = false;
        m_state.parts.list->hide();
        m_state.parts.rows.widget->hide();
        return;
    }
    // A connection without a document list (flag 4) keeps the list hidden.
    bool withList = m_state.layout->flag(DSInfo::List);
    if (const DataGlobalsPtr g = m_state.doc->GData())
        withList = withList && (g->DBFlags() & dbflag::NoDocList) == 0;
    setLister(withList);
    const bool rowsShown =
        m_state.browserShown && m_state.layout->flag(DSInfo::Browser) && m_state.layout->browArray().kind() == Variant::Kind::Array;
    m_state.parts.rows.widget->setVisible(rowsShown);
    m_state.parts.head.widget->setVisible(m_state.headerShown);
    m_state.doc->isBrowserVisible = rowsShown;
    m_split->setListShare(m_state.layout->number(DSInfo::LHeight));
    m_split->setHeadShare(m_state.layout->number(DSInfo::BHeight));
    giveFileCellSettings();
}

void QELDocSheet::giveFileCellSettings()
{
    // Relative names of file cells lie in the document folder (option DocFiles).
    const DataGlobalsPtr g = m_state.doc->GData();
    const QString folder = g ? g->DocFilePath() : QString();
    m_state.parts.list->DocumentsFolder = folder;
    m_state.parts.list->setCellDialogs(m_cellDialogs);
    if (m_state.parts.header) {
        m_state.parts.header->DocumentsFolder = folder;
        m_state.parts.header->setCellDialogs(m_cellDialogs);
    }
    if (m_state.parts.browser) {
        m_state.parts.browser->setDocumentsFolder(folder);
        m_state.parts.browser->setCellDialogs(m_cellDialogs);
    }
}

void QELDocSheet::setCellDialogs(grid::CellDialogs* dialogs)
{
    m_cellDialogs = dialogs;
    giveFileCellSettings();
}

// --- refresh ---------------------------------------------------------------------------------------------------

bool QELDocSheet::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Refresh"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        SDObjectPtr target = data;
        if (target) {
            p.step([&] { m_state.doc->setDataOB(target); });
            m_state.doc->DataBKM = bookmark;
        } else {
            target = m_state.doc->DataOB();
        }
        const ds::CachePtr cache = target ? target->Data() : nullptr;
        bool fullReloadDue = false;
        if (cache) {
            p.step([&] {
                if (cache->RecordCount() == 0) {
                    m_state.doc->DataBKM = Variant::null();
                    return;
                }
                if (m_state.doc->DataBKM.isEmpty() || m_state.doc->DataBKM.isNull()) {
                    if (cache->isBOF() || cache->isEOF())
                        cache->MoveFirst();
                } else {
                    try {
                        cache->setBookmark(m_state.doc->DataBKM);
                    } catch (const Error&) {
                        m_state.doc->DataBKM = Variant::null();   // a remembered row the cache no longer holds is forgotten
                        return;
                    }
                }
                p.setErrorNumber(0);
                // The document is read afresh, its rows too (another user may
                // have changed them), unless they hold the user's edits or are
                // the ones this sheet has just written.
                const bool rowsAfresh = !m_state.rowsJustSaved && !m_state.headChanged && !m_state.browChanged;
                try {
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(true));
                    cache->Refresh(false, rowsAfresh || m_state.parts.rows.ops->hasDeepLinks());
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(false));
                } catch (const Error& e) {
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(false));
                    if (e.number() != ds::err::RecordDeleted)
                        throw;
                    fullReloadDue = true;
                }
                m_state.doc->DataBKM = cache->isBOF() || cache->isEOF() ? Variant::null() : cache->Bookmark();
            });
        }
        if (m_refreshAllSkip > 0) {
            --m_refreshAllSkip;
        } else if (fullReloadDue) {
            m_refreshAllSkip = RefreshAllSkipCount;
            commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
            return false;
        }
        p.step([&] { m_state.parts.rows.doc->Refresh(target, m_state.doc->DataBKM, param); });
        p.step([&] {
            m_commands->passAlone(m_state.parts.list, QStringLiteral("cmdGridEnable"));
            docStatusMessage(QString());
        });
        ++m_refreshNesting;
        p.step([&] {
            struct Down {
                int& n;
                ~Down() { --n; }
            } down{m_refreshNesting};
            SDObjectPtr sheet = target;
            Init(sheet, m_state.doc->DataBKM, m_state.doc->LOID, false, false, true);
            if (sheet && !m_state.parts.header)
                m_state.parts.head.doc->Init(sheet, m_state.doc->DataBKM);
        });
        m_state.doc->isBlank = false;
        if (m_refreshNesting < 1) {
            p.step([&] {
                if (!When.isEmpty())
                    m_state.whenLocked = m_state.doc->isAddNew ? false : !runWhen();
                setEditable(!m_state.editLocked);
            });
        }
        m_state.parts.list->setEnabled(true);
        return true;
    });
}

// --- clean-up ----------------------------------------------------------------------------------------------------

void QELDocSheet::Cleanup()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (PropHandler::instance().OB() == static_cast<ILayoutProps*>(this))
            p.step([&] { PropHandler::instance().setOB(nullptr); });
        p.step([&] { m_commands->dropSalesDialog(); });
        m_state.sheetOB.reset();
        if (m_state.parts.head.doc)
            p.step([&] { m_state.parts.head.doc->Cleanup(); });
        if (m_state.parts.browser)
            p.step([&] { m_state.parts.rows.ops->cleanup(); });   // sheets, data and grids
        else if (m_state.parts.rows.doc)
            p.step([&] { m_state.parts.rows.doc->Cleanup(); });
        p.step([&] { m_state.doc->Cleanup(); });
        m_props->forgetWindowProps();
        m_state.layout.reset();
        m_state.userFieldsSource.reset();
        if (m_commandRegistered) {
            m_commandRegistered = false;
            p.step([&] { QELCommands::instance().RemoveTarget(QStringLiteral("cmdReCalculateHeader"), *this); });
        }
    });
}

// --- notices and events of the parts ---------------------------------------------------------------------------

bool QELDocSheet::ICallBack(IQELDoc*, const QString& notice)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_ICallBack"));
    return p.run(false, [&] {
        bool result = false;
        const bool info = m_state.doc->InfoMode();
        auto changeNotice = [&](bool head) {
            if (info)
                return false;
            m_state.doc->isChanged = true;
            (head ? m_state.headChanged : m_state.browChanged) = true;
            return m_state.doc->NotifyContainer(QStringLiteral("DataChanged"));
        };
        if (sheet::sameName(notice, "HeaderDataChanged")) {
            if (info)
                return false;
            result = changeNotice(true);
        } else if (sheet::sameName(notice, "HeaderDataRestored") || sheet::sameName(notice, "BrowserDataRestored")) {
            if (info)
                return false;
            (sheet::sameName(notice, "HeaderDataRestored") ? m_state.headChanged : m_state.browChanged) = false;
            m_state.doc->isChanged = m_state.headChanged || m_state.browChanged;
            result = m_state.doc->isChanged ? true : m_state.doc->NotifyContainer(QStringLiteral("DataRestored"));
        } else if (sheet::sameName(notice, "BrowserDataChanged")) {
            if (info)
                return false;
            result = changeNotice(false);
        } else if (sheet::sameName(notice, "ntfyOrderChanged") || sheet::sameName(notice, "ntfyActiveControlChanged")
                   || sheet::sameName(notice, "ntfyBrowTabClicked")) {
            result = m_state.doc->NotifyContainer(notice);
        } else if (sheet::sameName(notice, "ntfySetFocusToHeader")) {
            Variant none;
            result = Execute(QStringLiteral("SetFocusToHeader"), none);
        } else if (notice.contains(QLatin1String("ReloadSheet"), Qt::CaseInsensitive)) {
            result = reloadSheet(notice);
        } else {
            return false;
        }
        m_state.parts.list->setEnabled(!m_state.doc->isChanged);
        return result;
    });
}

bool QELDocSheet::reloadSheet(const QString& notice)
{
    const ds::CachePtr cache = m_state.cache();
    bool isNumber = false;
    const int32_t id = notice.mid(12).trimmed().toInt(&isNumber);
    if (!cache || !isNumber)
        return false;
    if (!cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
        return false;
    const Variant bookmark = cache->Bookmark();
    m_state.parts.head.ops->discardChanges();
    m_state.parts.rows.ops->discardChanges();
    m_state.headChanged = m_state.browChanged = false;
    SDObjectPtr sheet = m_state.sheetOB;
    Init(sheet, bookmark, m_state.formId, false, false, false);
    return m_state.doc->NotifyContainer(notice);
}

void QELDocSheet::partDataChanged(bool head)
{
    Proc p(m_bug, head ? QStringLiteral("QELDocSheet.DocHead_DataChanged") : QStringLiteral("QELDocSheet.DocBrow_DataChanged"),
           Proc::LocalTop);
    p.run([&] {
        if (m_state.doc->InfoMode())
            return;
        (head ? m_state.headChanged : m_state.browChanged) = true;
        if (m_state.doc->isAddNew)
            Q_EMIT DataChanged();
        p.RaiseShutdownError();
    });
}

void QELDocSheet::listRowChange(Variant& bookmark, int)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocList_RowChange"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (text::SameBookmark(bookmark, m_state.doc->DataBKM))
            return;
        if (const SDObjectPtr data = m_state.doc->DataOB())
            data->setBookmark(bookmark);
        m_state.doc->NotifyContainer(QStringLiteral("ListBookmarkChanged"));
    });
}

void QELDocSheet::listPostEvent(int msgId)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocList_PostEvent"), Proc::LocalTop);
    p.run([&] {
        if (msgId == msg::RebindHeader)
            postToSelf(msg::RebindHeader);
    });
}

// --- deferred messages -------------------------------------------------------------------------------------------

void QELDocSheet::PostMsg(int msgId)
{
    postToSelf(msgId + HostBase);
}

void QELDocSheet::postEditCheck()
{
    postToSelf(msg::EditCheck);
}

void QELDocSheet::postToSelf(int msgId)
{
    if (m_state.parts.header) {
        m_state.parts.header->PostMsg(msgId);
        return;
    }
    QPointer<QELDocSheet> self(this);
    QTimer::singleShot(0, this, [self, msgId] {
        if (self)
            self->onHeadPostEvent(msgId);
    });
}

void QELDocSheet::onHeadPostEvent(int msgId)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_PostEvent"), Proc::LocalTop);
    p.run([&] {
        if (msgId >= HostBase) {
            Q_EMIT PostEvent(msgId - HostBase);
            p.RaiseShutdownError();
            return;
        }
        handleMessage(msgId);
    });
}

void QELDocSheet::handleMessage(int msgId)
{
    switch (msgId) {
    case msg::EditCheck: {
        if (!When.isEmpty()) {
            if (m_state.doc->isAddNew) {
                m_state.whenLocked = false;
            } else {
                const ds::CachePtr cache = m_state.cache();
                const Variant before = cache && !cache->isBOF() && !cache->isEOF() ? cache->Bookmark() : Variant();
                m_state.whenLocked = !runWhen();
                const Variant after = cache && !cache->isBOF() && !cache->isEOF() ? cache->Bookmark() : Variant();
                if (!text::SameBookmark(before, after)) {
                    postToSelf(msg::EditCheck);
                    return;
                }
            }
        }
        m_state.doc->setLockState(doc::lock::Unstable, false);
        setEditable(!m_state.editLocked);
        m_commands->passAlone(m_state.parts.head.doc, QStringLiteral("ReloadCell"));
        m_commands->editCheckDone();
        m_state.doc->EnableCommands(true, doc::category::Functions);
        break;
    }
    case msg::RebindHeader:
        if (m_state.sheetOB)
            m_state.parts.head.doc->Init(m_state.sheetOB, Variant());
        if (m_state.parts.header && m_state.sheetOB)
            m_state.parts.header->Init(m_state.sheetOB, Variant(), m_state.formId);
        m_state.doc->NotifyContainer(QStringLiteral("ChangeButtons"));
        break;
    case msg::Nothing:
    default:
        break;
    }
}

// --- list, editability -----------------------------------------------------------------------------------------

void QELDocSheet::setLister(bool on)
{
    m_state.lister = on;
    m_state.parts.list->setVisible(on);
    if (on && m_state.sheetOB && m_state.formId != 0) {
        m_layoutPass->initListLayout();
        m_state.parts.list->Init(m_state.sheetOB, m_state.sheetBookmark);
    }
}

void QELDocSheet::setEditable(bool on)
{
    m_state.editLocked = !on;
    m_state.doc->setLocked(m_state.editLocked || m_state.whenLocked);
    QELDocObject* window = m_state.containerDoc();
    if (window)
        window->setLockState(doc::lock::Certified, false);
    if (!m_state.editLocked && !m_state.whenLocked) {
        const ds::CachePtr cache = m_state.cache();
        if (cache && cache->fieldIndex(QStringLiteral("IsCertified")) >= 0 && !cache->isBOF() && !cache->isEOF()) {
            const Variant v = cache->Field(QStringLiteral("IsCertified"));
            const bool numeric = v.isNumericKind();
            if (numeric && v.isTrue() && window)
                window->setLockState(doc::lock::Certified, true);
        }
    }
    if (dataProgramValues().NoAutoEdit && !m_state.doc->isReport() && window)
        window->setLockState(doc::lock::NoAutoEdit, true);
}

// --- splitters and sizing ----------------------------------------------------------------------------------------

int QELDocSheet::LHeight() const
{
    return m_split->listShown();
}

int QELDocSheet::BHeight() const
{
    return m_state.parts.rows.widget->isVisibleTo(this) ? m_split->headShown() : 0;
}

void QELDocSheet::splitterMoved(QSplitter* splitter)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Split_BarMoved"), Proc::LocalTop);
    p.run([&] {
        const bool list = splitter == m_splitLD;
        double position = m_split->userMoved(splitter);
        const QString name = list ? QStringLiteral("LHeight") : QStringLiteral("BHeight");
        PropHandler::instance().ChangeInPB(propgroup::Page, name, Variant(int(position)));
        if (m_state.layout)
            m_state.layout->setSlot(list ? DSInfo::LHeight : DSInfo::BHeight, Variant(int(position)));
        if (list)
            Q_EMIT ChangeLHeight(position);
        else
            Q_EMIT ChangeBHeight(position);
        p.RaiseShutdownError();
    });
}

void QELDocSheet::resizeEvent(QResizeEvent* event)
{
    QWidget* active = m_focus->sheetHasFocus() ? QApplication::focusWidget() : nullptr;
    DocSheetApi::resizeEvent(event);
    if (active && active->isVisible() && isAncestorOf(active))
        active->setFocus();
}

void QELDocSheet::showEvent(QShowEvent* event)
{
    DocSheetApi::showEvent(event);
    m_state.parts.list->setAllowRowSelect(true);
}

// --- focus and keys ---------------------------------------------------------------------------------------------

QString QELDocSheet::ActiveControlName() const
{
    return m_focus->activePart();
}

QString QELDocSheet::ActiveSheetName(bool wanted) const
{
    if (wanted || ActiveControlName() == QLatin1String(sheetpart::Rows))
        return m_state.parts.rows.ops->activeSheetName();
    return QString();
}

bool QELDocSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The splitters take their split again whenever they change size or a
    // pane asks for another (the header's cells changed).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        && m_split->isSplitter(watched))
        m_split->place(static_cast<QSplitter*>(watched));
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_state.parts.list)
            m_focus->partGotFocus(QString::fromLatin1(sheetpart::List));
        else if (watched == m_state.parts.head.widget)
            m_focus->partGotFocus(QString::fromLatin1(sheetpart::Head));
        else if (watched == m_state.parts.rows.widget)
            m_focus->partGotFocus(QString::fromLatin1(sheetpart::Rows));
    }
    return DocSheetApi::eventFilter(watched, event);
}

void QELDocSheet::focusInEvent(QFocusEvent* event)
{
    DocSheetApi::focusInEvent(event);
    m_focus->setSheetHasFocus(true);
    if (!m_commandRegistered) {
        m_commandRegistered = true;
        QELCommands::instance().AddTarget(QStringLiteral("cmdReCalculateHeader"), *this);
    }
}

void QELDocSheet::focusOutEvent(QFocusEvent* event)
{
    DocSheetApi::focusOutEvent(event);
    m_focus->setSheetHasFocus(false);
    if (m_commandRegistered) {
        m_commandRegistered = false;
        QELCommands::instance().RemoveTarget(QStringLiteral("cmdReCalculateHeader"), *this);
    }
}

void QELDocSheet::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.UserControl_KeyDown"), Proc::LocalTop);
    p.run([&] {
        if (event->key() != Qt::Key_Escape) {
            DocSheetApi::keyPressEvent(event);
            return;
        }
        int keyCode = EscapeKey;
        int shift = 0;
        Q_EMIT KeyDown(keyCode, shift);
        p.RaiseShutdownError();
        event->accept();
    });
}

bool QELDocSheet::Execute(const QString& command, Args&)
{
    return m_focus->sheetHasFocus() && sheet::sameName(command, "cmdReCalculateHeader");
}

void QELDocSheet::ToggleNextUserControl()
{
    m_focus->toggleNext();
}

void QELDocSheet::TogglePrevuserControl()
{
    m_focus->togglePrev();
}

// --- members of the parts ---------------------------------------------------------------------------------------

Variant QELDocSheet::CellArray(const QString& part) const
{
    const QString name = part.isEmpty() ? ActiveControlName() : part;
    if (sheet::sameName(name, sheetpart::Head) && m_state.parts.header)
        return m_state.parts.header->CellArray();
    if (sheet::sameName(name, sheetpart::List))
        return m_state.layout ? m_state.layout->listCells() : Variant();
    if (sheet::sameName(name, sheetpart::Rows))
        return m_state.layout ? m_state.layout->browArray() : Variant();
    return Variant();
}

Variant QELDocSheet::CurrentCellInfo(const QString& part) const
{
    const QString name = part.isEmpty() ? ActiveControlName() : part;
    if (sheet::sameName(name, sheetpart::Head) && m_state.parts.header) {
        if (header::CellPtr c = m_state.parts.header->CurrentCellInfo())
            return Variant(ObjectPtr(c));
        return Variant::nothing();
    }
    if (sheet::sameName(name, sheetpart::List)) {
        const int col = m_state.parts.list->Col();
        if (col >= 0 && col < m_state.parts.list->cellCount())
            return Variant(ObjectPtr(m_state.parts.list->cells()[std::size_t(col)]));
        return Variant::nothing();
    }
    return Variant::nothing();
}

QString QELDocSheet::Text(const QString& part) const
{
    const QString name = part.isEmpty() ? ActiveControlName() : part;
    if (sheet::sameName(name, sheetpart::List))
        return m_state.parts.list->Text();
    if (sheet::sameName(name, sheetpart::Head) && m_state.parts.header) {
        const int r = m_state.parts.header->currentRow();
        const int c = m_state.parts.header->currentCol();
        return r >= 0 && c >= 0 ? m_state.parts.header->shownText(r, c) : QString();
    }
    return QString();
}

SDObjectPtr QELDocSheet::GetRowOB(bool first) const
{
    return m_state.parts.rows.ops->rowOB(first);
}

void QELDocSheet::setIsItAddNewByOld(bool on)
{
    m_state.addNewByOld = on;
    m_state.parts.head.ops->setIsItAddNewByOld(on);
    m_state.parts.rows.ops->setIsItAddNewByOld(on);
}

QString QELDocSheet::HeaderDefaultDataScript()
{
    return m_state.parts.head.ops->defaultDataScript();
}

QString QELDocSheet::BrowserDefaultDataScript()
{
    return m_state.parts.rows.ops->defaultDataScript();
}

Variant QELDocSheet::ParametersCollection() const
{
    return m_state.parts.rows.ops->parametersCollection();
}

bool QELDocSheet::ImportParameters(const QString& reportName, const QString& tableName)
{
    return m_state.parts.rows.ops->importParameters(reportName, tableName);
}

void QELDocSheet::SetLanguage(const QString& language)
{
    m_state.parts.head.ops->setLanguage(language);
    m_state.parts.rows.ops->setLanguage(language);
}

void QELDocSheet::EvaluateAllValidScripts()
{
    m_state.parts.head.ops->evaluateAllValidScripts();
    m_state.parts.rows.ops->evaluateAllValidScripts();
}

std::shared_ptr<UIObject> QELDocSheet::uiObject()
{
    if (!m_uiObject)
        m_uiObject = UIObject::make({[this](const QString& name) { return Properties(name); },
                                     [this](const QString& name, const Variant& v) { setProperties(name, v); },
                                     nullptr});
    return m_uiObject;
}

Variant QELDocSheet::Properties(const QString& name) const
{
    if (sheet::sameName(name, "KeepFocusOnSave"))
        return Variant(m_state.keepFocusOnSave);
    return Variant();
}

void QELDocSheet::setProperties(const QString& name, const Variant& value)
{
    if (!sheet::sameName(name, "KeepFocusOnSave"))
        return;
    try {
        m_state.keepFocusOnSave = value.toBool();
    } catch (const Error&) {
        // a value that is no Boolean changes nothing
    }
}

// --- the collaborators' members -----------------------------------------------------------------------------------

bool QELDocSheet::Execute(const QString& command, Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Execute"));
    return p.run(false, [&] { return m_commands->run(command, param); });
}

bool QELDocSheet::Update(bool ask, bool fastSave)
{
    return m_save->update(ask, fastSave);
}

bool QELDocSheet::AddNew()
{
    return m_save->addNew();
}

bool QELDocSheet::Delete(bool ask)
{
    return m_save->remove(ask);
}

bool QELDocSheet::CancelUpdate(bool ask)
{
    return m_save->cancelUpdate(ask);
}

bool QELDocSheet::DiscardChanges(bool noAsk)
{
    return m_save->discardChanges(noAsk);
}

bool QELDocSheet::InitLayout(const Variant& param)
{
    return m_layoutPass->initLayout(param, OnGetStyle);
}

void QELDocSheet::UpdateLayoutPrefs()
{
    m_layoutPass->writePrefs();
}

Variant QELDocSheet::ReadProp(int32_t group, const QString& name)
{
    return m_props->read(group, name);
}

bool QELDocSheet::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    return m_props->change(group, name, value);
}

void QELDocSheet::setDocILP(ILayoutProps* props)
{
    m_props->setWindowProps(props);
}

bool QELDocSheet::hasFocus() const
{
    return m_focus->sheetHasFocus();
}

QString QELDocSheet::lastFocusedPart() const
{
    return m_focus->lastFocusedPart();
}

}  // namespace qel
