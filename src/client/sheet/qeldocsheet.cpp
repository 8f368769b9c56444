// The document sheet: life, composition, binding a document, refresh,
// notices of the parts, deferred messages, editability, splitters and the
// focus cycle between list, header and rows.
#include "client/sheet/qeldocsheet.h"

#include "client/sheet/sheetconst.h"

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

SheetPartOps::~SheetPartOps() = default;

namespace {

using layout::DSInfo;

// The splitter shares of the list and the header are kept as the designer
// (or the user's drag) wrote them, in percent of the pane; shares of 5 and
// less keep the splitter. A header without a share is as high as its cells.
constexpr int MinimumShare = 6;
constexpr int DefaultListShare = 30;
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

SheetPartFactory& rowsFactory()
{
    static SheetPartFactory f;
    return f;
}

// The header's operations for the sheet.
class HeaderOps : public SheetPartOps {
public:
    explicit HeaderOps(QELHeader* h) : m_h(h) {}
    void saveChanges() override { m_h->SaveChanges(); }
    void discardChanges() override { m_h->DiscardChanges(); }
    void evaluateAllValidScripts() override { m_h->EvaluateAllValidScripts(); }
    void refreshData(const QString& what) override { m_h->RefreshData(what); }
    QString defaultDataScript() override { return m_h->DefaultDataScript(); }
    void setIsItAddNewByOld(bool on) override { m_h->setIsItAddNewByOld(on); }
    void setDocName(const QString& name) override { m_h->DocName = name; }
    void setTableName(const QString& name) override { m_h->TableName = name; }
    void setDocNr(int nr) override { m_h->DocNr = nr; }
    void setRequiredFieldsExist(bool on) override { m_h->setRequiredFieldsExist(on); }
    QString emptyRequired(bool focus) override
    {
        const auto at = m_h->firstEmptyRequired();
        if (!at)
            return QString();
        const header::CellPtr cell = m_h->aCells(at->first, at->second);
        if (focus) {
            m_h->CellSelect(at->first, at->second);
            m_h->view()->setFocus(Qt::OtherFocusReason);
        }
        const QString caption = cell->caption().trimmed();
        return caption.isEmpty() ? cell->expr() : caption;
    }
    void setAuthor(int32_t userId) override
    {
        const SDObjectPtr head = m_h->headData();
        const ds::CachePtr record = head ? head->Data() : nullptr;
        if (userId != 0 && record && !record->isBOF() && !record->isEOF()
            && record->fieldIndex(QStringLiteral("REFTYPE")) >= 0 && record->fieldIndex(QStringLiteral("IDQELUser")) >= 0)
            record->setField(QStringLiteral("IDQELUser"), Variant(int(userId)));
    }
    bool checkOpenCombos() override
    {
        Variant none;
        return m_h->Execute(QStringLiteral("CheckOpenCombos"), none);
    }
    QString lastError() override { return m_h->statusText(); }
    int32_t lastErrorNumber() override { return m_h->saveErrorNumber(); }

private:
    QPointer<QELHeader> m_h;
};

// The rows browser's operations for the sheet.
class BrowserOps : public SheetPartOps {
public:
    explicit BrowserOps(QELBrowser* b) : m_b(b) {}
    void saveChanges() override { m_b->SaveChanges(); }
    void discardChanges() override { m_b->DiscardChanges(); }
    void evaluateAllValidScripts() override { m_b->EvaluateAllValidScripts(); }
    void refreshData(const QString& what) override { m_b->RefreshData(what); }
    QString defaultDataScript() override { return m_b->DefaultDataScript(); }
    void setIsItAddNewByOld(bool on) override { m_b->setIsItAddNewByOld(on); }
    void setDocName(const QString& name) override { m_b->DocName = name; }
    void setDocNr(int nr) override { m_b->DocNr = nr; }
    void setLanguage(const QString& language) override { m_b->SetLanguage(Variant(language)); }
    bool checkOpenCombos() override { return m_b->CheckOpenCombos(); }
    void rebind() override { m_b->Rebind(); }
    QString activeSheetName() override { return m_b->ActiveSheetName(); }
    SDObjectPtr rowOB(bool first) override { return m_b->GetOB(first); }
    bool shiftFocus(const QString& how) override { return m_b->ShiftFocus(how); }
    bool hasDeepLinks() override { return m_b->hasDeepLinks(); }
    Variant parametersCollection() override
    {
        auto bag = std::make_shared<SCollection>();
        for (const auto& [key, value] : m_b->ParametersCollection())
            bag->Add(value, key);
        return Variant(ObjectPtr(bag));
    }
    bool importParameters(const QString& reportName, const QString& tableName) override
    {
        return m_b->ImportParameters(reportName, tableName);
    }
    void cleanup() override { m_b->CleanupAll(); }
    QString lastError() override { return m_b->lastSaveError(); }
    int32_t lastErrorNumber() override { return m_b->lastSaveErrorNumber(); }

private:
    QPointer<QELBrowser> m_b;
};

}  // namespace

void setRowsPartFactory(SheetPartFactory factory)
{
    rowsFactory() = std::move(factory);
}

// --- life ---------------------------------------------------------------------------------------------------

QELDocSheet::QELDocSheet(QWidget* parent, const SheetParts& parts) : DocSheetApi(parent)
{
    m_bug.Register(QStringLiteral("QELDocSheet"));
    m_targetId = QELCommands::instance().tID();
    m_doc = QELDocObject::create();
    m_doc->setControlEx(this);
    setFocusPolicy(Qt::StrongFocus);
    makeParts(parts);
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
    m_list = new QELGrid(m_splitLD);
    m_list->setObjectName(QString::fromLatin1(sheetpart::List));
    m_list->setLocked(true);
    m_picDoc = new QWidget(m_splitLD);
    m_picDoc->setObjectName(QStringLiteral("PicDoc"));
    auto* picBox = new QVBoxLayout(m_picDoc);
    picBox->setContentsMargins(0, 0, 0, 0);
    m_splitHB = new QSplitter(Qt::Vertical, m_picDoc);
    m_splitHB->setObjectName(QStringLiteral("SplitHB"));
    m_splitHB->setHandleWidth(4);
    picBox->addWidget(m_splitHB);

    if (parts.head) {
        m_head = parts.head(m_splitHB);
    } else {
        m_header = new QELHeader(m_splitHB);
        m_head = {m_header, m_header, std::make_shared<HeaderOps>(m_header)};
    }
    if (parts.rows)
        m_rows = parts.rows(m_splitHB);
    else if (rowsFactory())
        m_rows = rowsFactory()(m_splitHB);
    if (!m_rows.doc) {
        m_browser = new QELBrowser(m_splitHB);
        m_rows = {m_browser, m_browser, std::make_shared<BrowserOps>(m_browser)};
    }
    if (!m_head.ops)
        m_head.ops = std::make_shared<SheetPartOps>();
    if (!m_rows.ops)
        m_rows.ops = std::make_shared<SheetPartOps>();
    m_head.widget->setObjectName(QString::fromLatin1(sheetpart::Head));
    m_rows.widget->setObjectName(QString::fromLatin1(sheetpart::Rows));
    m_splitHB->addWidget(m_head.widget);
    m_splitHB->addWidget(m_rows.widget);
    m_splitLD->setStretchFactor(1, 1);
    m_splitHB->setStretchFactor(1, 1);
    for (QWidget* w : {static_cast<QWidget*>(m_list), m_head.widget, m_rows.widget})
        w->installEventFilter(this);
    m_splitLD->installEventFilter(this);
    m_splitHB->installEventFilter(this);
}

void QELDocSheet::connectParts()
{
    connect(m_splitLD, &QSplitter::splitterMoved, this, [this](int, int) { splitterMoved(m_splitLD); });
    connect(m_splitHB, &QSplitter::splitterMoved, this, [this](int, int) { splitterMoved(m_splitHB); });
    connect(m_list, &QELGrid::RowChange, this, [this](Variant& bookmark, int addNewRow) {
        listRowChange(bookmark, addNewRow);
    });
    connect(m_list, &QELGrid::PostEvent, this, [this](int m) { listPostEvent(m); });
    if (m_header) {
        connect(m_header, &QELHeader::PostEvent, this, [this](int m) { onHeadPostEvent(m); });
        connect(m_header, &QELHeader::DataChanged, this, [this] { partDataChanged(true); });
        connect(m_header, &QELHeader::ReBindSheets, this, [this] {
            Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_ReBindSheets"), Proc::LocalTop);
            p.run([&] {
                if (!m_isReport)
                    m_rows.ops->rebind();
            });
        });
        connect(m_header, &QELHeader::KeyDown, this, [this](int& keyCode, int& shift) {
            Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_KeyDown"), Proc::LocalTop);
            p.run([&] {
                if (keyCode != EscapeKey)
                    return;
                Q_EMIT KeyDown(keyCode, shift);
                p.RaiseShutdownError();
                keyCode = 0;
            });
        });
        connect(m_header, &QELHeader::TabNext, this, [this] {
            Proc p(m_bug, QStringLiteral("QELDocSheet.DocHead_TabNext"), Proc::LocalTop);
            p.run([&] {
                if (!partVisible(QString::fromLatin1(sheetpart::Rows)))
                    return;
                QELDoEvents();
                if (!m_rows.ops->shiftFocus(QStringLiteral("First")))
                    m_rows.widget->setFocus();
            });
        });
    }
    // The rows browser's events, when it has them (connected by name, so
    // any rows part with these signals takes part).
    QWidget* rows = m_rows.widget;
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
    p.run([&] { m_head.ops->refreshData(QString()); });
}

void QELDocSheet::onRowsDataChanged()
{
    partDataChanged(false);
}

void QELDocSheet::onAllDataSheetsDeleted()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocBrow_AllDataSheetsDeleted"), Proc::LocalTop);
    p.run([&] {
        m_rows.widget->hide();
        m_rows.doc->Cleanup();
        focusPart(QString::fromLatin1(sheetpart::Head));
    });
}

void QELDocSheet::onRowsKeyDown(int& keyCode, int& shift)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocBrow_KeyDown"), Proc::LocalTop);
    p.run([&] {
        const QString head = QString::fromLatin1(sheetpart::Head);
        if (keyCode == keys::vk::Tab && shift == keys::shift::Shift && partVisible(head)) {
            // Shift+Tab before the rows' first cell: back to the header's last cell.
            focusPart(head);
            passAlone(m_head.doc, QStringLiteral("setFocusToLast"));
            keyCode = 0;
            return;
        }
        if (keyCode != EscapeKey)
            return;
        focusPart(QString::fromLatin1(sheetpart::Head));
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
    m_doc->Master = master ? master->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELDocSheet::SetContainer(IQELDoc* container)
{
    m_doc->Container = container ? container->ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELDocSheet::GetLayoutType()
{
    return doc::WholeLayout;
}

bool QELDocSheet::ScanRelations()
{
    return m_doc->ScanRelations();
}

int32_t QELDocSheet::GetUID()
{
    return m_doc->UID;
}

DocWindow* QELDocSheet::Frm()
{
    if (IQELDoc* c = m_doc->Container.lock().get())
        return c->Frm();
    return nullptr;
}

QELDocObject* QELDocSheet::containerDoc() const
{
    if (IQELDoc* c = m_doc->Container.lock().get())
        if (DocObjectPtr d = c->DocOB())
            return d.get();
    return nullptr;
}

ds::CachePtr QELDocSheet::sheetCache() const
{
    const SDObjectPtr data = m_doc->DataOB() ? m_doc->DataOB() : m_sheetOB;
    return data ? data->Data() : nullptr;
}

void QELDocSheet::reread(bool withLinks)
{
    if (const ds::CachePtr c = sheetCache(); c && !c->isBOF() && !c->isEOF())
        c->Refresh(false, withLinks);
}

Variant QELDocSheet::runScript(const QString& name, bool noError)
{
    if (name.isEmpty())
        return Variant();
    DocObjectPtr owner = m_doc->ScriptOB();
    ScriptCall call;
    call.name = name;
    call.noError = noError;
    return docEvaluateScript(owner ? *owner : *m_doc, call);
}

// --- binding ---------------------------------------------------------------------------------------------------

bool QELDocSheet::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Init"));
    return p.run(false, [&] {
        DocObjectPtr owner = m_doc->ScriptOB();
        // The scripts reach the list (when it offers itself) and the sheet by name.
        Variant list;
        if (m_list->Execute(QStringLiteral("GetIQELUIObject"), list) && list.isObject())
            docScriptObject(*m_doc, QStringLiteral("_list_"), list.toObject());
        docScriptObject(*m_doc, QStringLiteral("_sheet_"), uiObject());
        m_doc->setDataOB(data);
        m_doc->DataBKM = bookmark.isEmpty() ? currentBookmark(data) : bookmark;
        SDObjectPtr sheet = data;
        Init(sheet, bookmark, m_doc->LOID, false, false, false);
        bool bound = m_head.doc->Init(m_sheetOB, m_sheetBookmark);
        if (bound)
            bound = m_rows.doc->Init(m_sheetOB, m_sheetBookmark);
        if (owner && !owner->isDocInitialized) {
            owner->isDocInitialized = true;
            runScript(QStringLiteral("*Doc_Initialize"), true);
        }
        if (!When.isEmpty())
            m_whenLocked = m_doc->isAddNew ? false : !runWhen();
        setEditable(!m_editLocked);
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
    return runScript(When).isTrue();
}

void QELDocSheet::Init(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
                       bool noRequery)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Init"));
    p.run([&] {
        if (recreate || (addNew && !m_doc->isAddNew))
            m_needLayout = true;
        // A report form never holds a new record.
        m_doc->isAddNew = m_isReport ? false : addNew;
        if (sheetOB) {
            m_sheetOB = sheetOB;
            m_sheetBookmark = bookmark;
            m_formId = formId;
        }
        const bool layoutDue = m_needLayout || m_isReport;
        // A list already laid out is brought to the document.
        if (!m_isReport && m_lister && !layoutDue && !noRequery) {
            Variant chosen = bookmark;
            if (!sheetOB)
                passTo(m_list, QStringLiteral("setBookmark"), chosen);
            else if (m_list->SheetOB() && m_list->SheetOB()->Data() == sheetOB->Data())
                m_list->Refresh(nullptr, bookmark, Variant());
            else
                m_list->Refresh(sheetOB, bookmark, Variant());
        }
        if (m_header && m_sheetOB)
            m_header->Init(m_sheetOB, m_sheetBookmark, formId, recreate || layoutDue, addNew && !m_isReport);
        if (!layoutDue)
            return;
        applyLayoutSettings(formId);
        if (m_isReport)
            return;   // laid out again at every binding: list and rows stay hidden
        if (m_browser && m_sheetOB && !m_rows.widget->isHidden())
            m_browser->Init(m_sheetOB, formId);
        m_needLayout = false;
    });
}

void QELDocSheet::applyLayoutSettings(int32_t formId)
{
    Q_UNUSED(formId);
    if (!m_layout)
        return;
    When = m_layout->text(DSInfo::When);
    Valid = m_layout->text(DSInfo::Valid);
    OnAddNew = m_layout->text(DSInfo::OnAddNew);
    m_onDelete = m_layout->text(DSInfo::OnDelete);
    OnGetStyle = m_layout->text(DSInfo::OnGetStyle);
    m_editLocked = m_layout->locked();
    if (m_isReport) {
        m_lister = false;
        m_list->hide();
        m_rows.widget->hide();
        return;
    }
    // A connection without a document list (flag 4) keeps the list hidden.
    bool withList = m_layout->flag(DSInfo::List);
    if (const DataGlobalsPtr g = m_doc->GData())
        withList = withList && (g->DBFlags() & dbflag::NoDocList) == 0;
    setLister(withList);
    const bool rowsShown =
        m_browserShown && m_layout->flag(DSInfo::Browser) && m_layout->browArray().kind() == Variant::Kind::Array;
    m_rows.widget->setVisible(rowsShown);
    m_head.widget->setVisible(m_headerShown);
    m_doc->isBrowserVisible = rowsShown;
    setLHeight(m_layout->number(DSInfo::LHeight));
    setBHeight(m_layout->number(DSInfo::BHeight));
    giveFileCellSettings();
}

void QELDocSheet::giveFileCellSettings()
{
    // Relative names of file cells lie in the document folder (option DocFiles).
    const DataGlobalsPtr g = m_doc->GData();
    const QString folder = g ? g->DocFilePath() : QString();
    m_list->DocumentsFolder = folder;
    m_list->setCellDialogs(m_cellDialogs);
    if (m_header) {
        m_header->DocumentsFolder = folder;
        m_header->setCellDialogs(m_cellDialogs);
    }
    if (m_browser) {
        m_browser->setDocumentsFolder(folder);
        m_browser->setCellDialogs(m_cellDialogs);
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
            p.step([&] { m_doc->setDataOB(target); });
            m_doc->DataBKM = bookmark;
        } else {
            target = m_doc->DataOB();
        }
        const ds::CachePtr cache = target ? target->Data() : nullptr;
        bool fullReloadDue = false;
        if (cache) {
            p.step([&] {
                if (cache->RecordCount() == 0) {
                    m_doc->DataBKM = Variant::null();
                    return;
                }
                if (m_doc->DataBKM.isEmpty() || m_doc->DataBKM.isNull()) {
                    if (cache->isBOF() || cache->isEOF())
                        cache->MoveFirst();
                } else {
                    try {
                        cache->setBookmark(m_doc->DataBKM);
                    } catch (const Error&) {
                        m_doc->DataBKM = Variant::null();   // a remembered row the cache no longer holds is forgotten
                        return;
                    }
                }
                p.setErrorNumber(0);
                // The document is read afresh, its rows too (another user may
                // have changed them), unless they hold the user's edits or are
                // the ones this sheet has just written.
                const bool rowsAfresh = !m_rowsJustSaved && !m_headChanged && !m_browChanged;
                try {
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(true));
                    cache->Refresh(false, rowsAfresh || m_rows.ops->hasDeepLinks());
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(false));
                } catch (const Error& e) {
                    cache->SetProp(ds::cacheprop::RefreshLinked, Variant(false));
                    if (e.number() != ds::err::RecordDeleted)
                        throw;
                    fullReloadDue = true;
                }
                m_doc->DataBKM = cache->isBOF() || cache->isEOF() ? Variant::null() : cache->Bookmark();
            });
        }
        if (m_refreshAllSkip > 0) {
            --m_refreshAllSkip;
        } else if (fullReloadDue) {
            m_refreshAllSkip = RefreshAllSkipCount;
            commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
            return false;
        }
        p.step([&] { m_rows.doc->Refresh(target, m_doc->DataBKM, param); });
        p.step([&] {
            passAlone(m_list, QStringLiteral("cmdGridEnable"));
            docStatusMessage(QString());
        });
        ++m_refreshNesting;
        p.step([&] {
            struct Down {
                int& n;
                ~Down() { --n; }
            } down{m_refreshNesting};
            SDObjectPtr sheet = target;
            Init(sheet, m_doc->DataBKM, m_doc->LOID, false, false, true);
            if (sheet && !m_header)
                m_head.doc->Init(sheet, m_doc->DataBKM);
        });
        m_doc->isBlank = false;
        if (m_refreshNesting < 1) {
            p.step([&] {
                if (!When.isEmpty())
                    m_whenLocked = m_doc->isAddNew ? false : !runWhen();
                setEditable(!m_editLocked);
            });
        }
        setListEnabled(true);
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
        if (m_salesDialog) {
            p.step([&] { m_salesDialog->Destroy(); });
            m_salesDialog.reset();
        }
        m_sheetOB.reset();
        if (m_head.doc)
            p.step([&] { m_head.doc->Cleanup(); });
        if (m_browser)
            p.step([&] { m_rows.ops->cleanup(); });   // sheets, data and grids
        else if (m_rows.doc)
            p.step([&] { m_rows.doc->Cleanup(); });
        p.step([&] { m_doc->Cleanup(); });
        m_docILP.reset();
        m_layout.reset();
        m_userFieldsSource.reset();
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
        const bool info = m_doc->InfoMode();
        auto changeNotice = [&](bool head) {
            if (info)
                return false;
            m_doc->isChanged = true;
            (head ? m_headChanged : m_browChanged) = true;
            return m_doc->NotifyContainer(QStringLiteral("DataChanged"));
        };
        if (sheet::sameName(notice, "HeaderDataChanged")) {
            if (info)
                return false;
            result = changeNotice(true);
        } else if (sheet::sameName(notice, "HeaderDataRestored") || sheet::sameName(notice, "BrowserDataRestored")) {
            if (info)
                return false;
            (sheet::sameName(notice, "HeaderDataRestored") ? m_headChanged : m_browChanged) = false;
            m_doc->isChanged = m_headChanged || m_browChanged;
            result = m_doc->isChanged ? true : m_doc->NotifyContainer(QStringLiteral("DataRestored"));
        } else if (sheet::sameName(notice, "BrowserDataChanged")) {
            if (info)
                return false;
            result = changeNotice(false);
        } else if (sheet::sameName(notice, "ntfyOrderChanged") || sheet::sameName(notice, "ntfyActiveControlChanged")
                   || sheet::sameName(notice, "ntfyBrowTabClicked")) {
            result = m_doc->NotifyContainer(notice);
        } else if (sheet::sameName(notice, "ntfySetFocusToHeader")) {
            Variant none;
            result = Execute(QStringLiteral("SetFocusToHeader"), none);
        } else if (notice.contains(QLatin1String("ReloadSheet"), Qt::CaseInsensitive)) {
            result = reloadSheet(notice);
        } else {
            return false;
        }
        setListEnabled(!m_doc->isChanged);
        return result;
    });
}

bool QELDocSheet::reloadSheet(const QString& notice)
{
    const ds::CachePtr cache = sheetCache();
    bool isNumber = false;
    const int32_t id = notice.mid(12).trimmed().toInt(&isNumber);
    if (!cache || !isNumber)
        return false;
    if (!cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
        return false;
    const Variant bookmark = cache->Bookmark();
    m_head.ops->discardChanges();
    m_rows.ops->discardChanges();
    m_headChanged = m_browChanged = false;
    SDObjectPtr sheet = m_sheetOB;
    Init(sheet, bookmark, m_formId, false, false, false);
    return m_doc->NotifyContainer(notice);
}

void QELDocSheet::partDataChanged(bool head)
{
    Proc p(m_bug, head ? QStringLiteral("QELDocSheet.DocHead_DataChanged") : QStringLiteral("QELDocSheet.DocBrow_DataChanged"),
           Proc::LocalTop);
    p.run([&] {
        if (m_doc->InfoMode())
            return;
        (head ? m_headChanged : m_browChanged) = true;
        if (m_doc->isAddNew)
            Q_EMIT DataChanged();
        p.RaiseShutdownError();
    });
}

void QELDocSheet::listRowChange(Variant& bookmark, int)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.DocList_RowChange"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (text::SameBookmark(bookmark, m_doc->DataBKM))
            return;
        if (const SDObjectPtr data = m_doc->DataOB())
            data->setBookmark(bookmark);
        m_doc->NotifyContainer(QStringLiteral("ListBookmarkChanged"));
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

void QELDocSheet::setListEnabled(bool on)
{
    m_list->setEnabled(on);
}

// --- deferred messages -------------------------------------------------------------------------------------------

void QELDocSheet::PostMsg(int msgId)
{
    postToSelf(msgId + HostBase);
}

void QELDocSheet::postToSelf(int msgId)
{
    if (m_header) {
        m_header->PostMsg(msgId);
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
            if (m_doc->isAddNew) {
                m_whenLocked = false;
            } else {
                const ds::CachePtr cache = sheetCache();
                const Variant before = cache && !cache->isBOF() && !cache->isEOF() ? cache->Bookmark() : Variant();
                m_whenLocked = !runWhen();
                const Variant after = cache && !cache->isBOF() && !cache->isEOF() ? cache->Bookmark() : Variant();
                if (!text::SameBookmark(before, after)) {
                    postToSelf(msg::EditCheck);
                    return;
                }
            }
        }
        m_doc->setLockState(doc::lock::Unstable, false);
        setEditable(!m_editLocked);
        passAlone(m_head.doc, QStringLiteral("ReloadCell"));
        m_editCheckPending = false;
        m_doc->EnableCommands(true, doc::category::Functions);
        break;
    }
    case msg::RebindHeader:
        if (m_sheetOB)
            m_head.doc->Init(m_sheetOB, Variant());
        if (m_header && m_sheetOB)
            m_header->Init(m_sheetOB, Variant(), m_formId);
        m_doc->NotifyContainer(QStringLiteral("ChangeButtons"));
        break;
    case msg::Nothing:
    default:
        break;
    }
}

// --- list, editability -----------------------------------------------------------------------------------------

void QELDocSheet::setLister(bool on)
{
    m_lister = on;
    m_list->setVisible(on);
    if (on && m_sheetOB && m_formId != 0) {
        initListLayout();
        m_list->Init(m_sheetOB, m_sheetBookmark);
    }
}

void QELDocSheet::setEditable(bool on)
{
    m_editLocked = !on;
    m_doc->setLocked(m_editLocked || m_whenLocked);
    QELDocObject* window = containerDoc();
    if (window)
        window->setLockState(doc::lock::Certified, false);
    if (!m_editLocked && !m_whenLocked) {
        const ds::CachePtr cache = sheetCache();
        if (cache && cache->fieldIndex(QStringLiteral("IsCertified")) >= 0 && !cache->isBOF() && !cache->isEOF()) {
            const Variant v = cache->Field(QStringLiteral("IsCertified"));
            const bool numeric = v.isNumericKind();
            if (numeric && v.isTrue() && window)
                window->setLockState(doc::lock::Certified, true);
        }
    }
    if (dataProgramValues().NoAutoEdit && !m_doc->isReport() && window)
        window->setLockState(doc::lock::NoAutoEdit, true);
}

// --- splitters and sizing ----------------------------------------------------------------------------------------

namespace {

// The first pane's share of a splitter, in percent.
int shareOf(const QSplitter* s)
{
    const QList<int> sizes = s->sizes();
    int total = 0;
    for (int v : sizes)
        total += v;
    return total > 0 && !sizes.isEmpty() ? sizes.first() * 100 / total : 0;
}

// A share the splitters take: 5 and less keep the splitter where it is.
bool takenShare(int share)
{
    return share >= MinimumShare && share <= 100;
}

}  // namespace

void QELDocSheet::setLHeight(int share)
{
    share = share > 0 ? share : DefaultListShare;
    if (!takenShare(share))
        return;
    m_listShare = share;
    placeSplit(m_splitLD);
}

int QELDocSheet::LHeight() const
{
    return shareOf(m_splitLD);
}

void QELDocSheet::setBHeight(int share)
{
    if (share > 0 && !takenShare(share))
        return;
    m_headShare = std::max(share, 0);
    placeSplit(m_splitHB);
}

int QELDocSheet::BHeight() const
{
    return m_rows.widget->isVisibleTo(this) ? shareOf(m_splitHB) : 0;
}

int QELDocSheet::fittedHeadHeight(int room) const
{
    const int needed = m_head.widget->sizeHint().height();
    const int rowsLeast = m_rows.widget->minimumSizeHint().height();
    // A window too low for both: the rows keep their least height, or half.
    return std::clamp(std::min(needed, std::max(room - rowsLeast, room / 2)), 0, room);
}

void QELDocSheet::placeSplit(QSplitter* splitter)
{
    if (splitter->count() != 2 || splitter->widget(0)->isHidden() || splitter->widget(1)->isHidden())
        return;
    const int room = splitter->contentsRect().height() - splitter->handleWidth();
    if (room <= 0)
        return;
    int first = 0;
    if (splitter == m_splitLD) {
        if (m_listShare == 0)
            return;
        first = room * m_listShare / 100;
    } else {
        first = m_headShare > 0 ? room * m_headShare / 100 : fittedHeadHeight(room);
    }
    if (splitter->sizes() != QList<int>{first, room - first})
        splitter->setSizes({first, room - first});
}

void QELDocSheet::splitterMoved(QSplitter* splitter)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Split_BarMoved"), Proc::LocalTop);
    p.run([&] {
        const bool list = splitter == m_splitLD;
        double position = shareOf(splitter);
        const QString name = list ? QStringLiteral("LHeight") : QStringLiteral("BHeight");
        PropHandler::instance().ChangeInPB(propgroup::Page, name, Variant(int(position)));
        if (m_layout)
            m_layout->setSlot(list ? DSInfo::LHeight : DSInfo::BHeight, Variant(int(position)));
        // The user's split holds when the window changes size.
        if (takenShare(int(position)))
            (list ? m_listShare : m_headShare) = int(position);
        if (list)
            Q_EMIT ChangeLHeight(position);
        else
            Q_EMIT ChangeBHeight(position);
        p.RaiseShutdownError();
    });
}

void QELDocSheet::resizeEvent(QResizeEvent* event)
{
    QWidget* active = m_hasFocus ? QApplication::focusWidget() : nullptr;
    DocSheetApi::resizeEvent(event);
    if (active && active->isVisible() && isAncestorOf(active))
        active->setFocus();
}

void QELDocSheet::showEvent(QShowEvent* event)
{
    DocSheetApi::showEvent(event);
    m_list->setAllowRowSelect(true);
}

// --- focus and keys ---------------------------------------------------------------------------------------------

IQELDoc* QELDocSheet::partDoc(const QString& part) const
{
    if (sheet::sameName(part, sheetpart::List))
        return m_list;
    if (sheet::sameName(part, sheetpart::Head))
        return m_head.doc;
    if (sheet::sameName(part, sheetpart::Rows))
        return m_rows.doc;
    return nullptr;
}

QWidget* QELDocSheet::partWidget(const QString& part) const
{
    if (sheet::sameName(part, sheetpart::List))
        return m_list;
    if (sheet::sameName(part, sheetpart::Head))
        return m_head.widget;
    if (sheet::sameName(part, sheetpart::Rows))
        return m_rows.widget;
    return nullptr;
}

bool QELDocSheet::partVisible(const QString& part) const
{
    const QWidget* w = partWidget(part);
    return w && !w->isHidden() && (!sheet::sameName(part, sheetpart::List) || m_lister);
}

void QELDocSheet::focusPart(const QString& part)
{
    if (QWidget* w = partWidget(part)) {
        w->setFocus(Qt::OtherFocusReason);
        partGotFocus(QString::fromLatin1(sheet::sameName(part, sheetpart::List)   ? sheetpart::List
                                         : sheet::sameName(part, sheetpart::Head) ? sheetpart::Head
                                                                           : sheetpart::Rows));
    }
}

QString QELDocSheet::ActiveControlName() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (const char* name : {sheetpart::List, sheetpart::Head, sheetpart::Rows}) {
        const QWidget* w = partWidget(QString::fromLatin1(name));
        if (focus && w && (focus == w || w->isAncestorOf(focus)))
            return QString::fromLatin1(name);
    }
    return m_lastFocusedPart;
}

QString QELDocSheet::ActiveSheetName(bool wanted) const
{
    if (wanted || ActiveControlName() == QLatin1String(sheetpart::Rows))
        return m_rows.ops->activeSheetName();
    return QString();
}

bool QELDocSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The splitters take their split again whenever they change size or a
    // pane asks for another (the header's cells changed).
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        && (watched == m_splitLD || watched == m_splitHB))
        placeSplit(static_cast<QSplitter*>(watched));
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_list)
            partGotFocus(QString::fromLatin1(sheetpart::List));
        else if (watched == m_head.widget)
            partGotFocus(QString::fromLatin1(sheetpart::Head));
        else if (watched == m_rows.widget)
            partGotFocus(QString::fromLatin1(sheetpart::Rows));
    }
    return DocSheetApi::eventFilter(watched, event);
}

void QELDocSheet::partGotFocus(const QString& part)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Part_GotFocus"), Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (part == m_lastFocusedPart && m_hasFocus)
            return;
        m_lastFocusedPart = part;
        if (part == QLatin1String(sheetpart::Head) && m_browChanged)
            p.step([&] { m_rows.doc->Update(true, false); });
        if (part == QLatin1String(sheetpart::Rows) && m_doc->isChanged)
            p.step([&] { m_head.doc->Update(true, false); });
        p.step([&] { m_doc->NotifyContainer(QStringLiteral("ntfyActiveControlChanged")); });
        if (part == QLatin1String(sheetpart::List))
            p.step([&] { attachListProps(); });
    });
}

void QELDocSheet::attachListProps()
{
    if (PropHandler::instance().OB() != m_list->ILP())
        m_list->InitPropH();
}

void QELDocSheet::focusInEvent(QFocusEvent* event)
{
    DocSheetApi::focusInEvent(event);
    m_hasFocus = true;
    if (!m_commandRegistered) {
        m_commandRegistered = true;
        QELCommands::instance().AddTarget(QStringLiteral("cmdReCalculateHeader"), *this);
    }
}

void QELDocSheet::focusOutEvent(QFocusEvent* event)
{
    DocSheetApi::focusOutEvent(event);
    m_hasFocus = false;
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
    return m_hasFocus && sheet::sameName(command, "cmdReCalculateHeader");
}

void QELDocSheet::ToggleNextUserControl()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.ToggleNextUserControl"));
    p.setErrorAction(action::Quiet);
    const bool done = p.run(false, [&] {
        const QString active = ActiveControlName();
        const QString list = QString::fromLatin1(sheetpart::List);
        const QString head = QString::fromLatin1(sheetpart::Head);
        const QString rows = QString::fromLatin1(sheetpart::Rows);
        const bool listOpen = partVisible(list) && m_list->isEnabled();
        if (active == head) {
            if (partVisible(rows)) {
                if (m_head.doc->Update(true, false)) {
                    if (!m_rows.ops->shiftFocus(QStringLiteral("First")))
                        focusPart(rows);
                    else
                        m_lastFocusedPart = rows;
                }
            } else if (listOpen) {
                focusPart(list);
            }
        } else if (active == rows) {
            m_rows.doc->Update(true, false);
            if (m_rows.ops->shiftFocus(QStringLiteral("Next")))
                return true;
            if (listOpen)
                focusPart(list);
            else if (partVisible(head))
                focusPart(head);
        } else if (active == list) {
            if (partVisible(head))
                focusPart(head);
            else if (partVisible(rows) && !m_rows.ops->shiftFocus(QStringLiteral("First")))
                focusPart(rows);
        }
        return true;
    });
    if (!done)
        setFocus();
}

void QELDocSheet::TogglePrevuserControl()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.TogglePrevuserControl"));
    p.run([&] {
        const QString active = ActiveControlName();
        const QString list = QString::fromLatin1(sheetpart::List);
        const QString head = QString::fromLatin1(sheetpart::Head);
        const QString rows = QString::fromLatin1(sheetpart::Rows);
        const bool listOpen = partVisible(list) && m_list->isEnabled();
        auto lastRows = [&] {
            if (!m_rows.ops->shiftFocus(QStringLiteral("Last")))
                focusPart(rows);
            else
                m_lastFocusedPart = rows;
        };
        if (active == list) {
            if (partVisible(rows))
                lastRows();
            else if (partVisible(head))
                focusPart(head);
        } else if (active == head) {
            if (listOpen)
                focusPart(list);
            else if (partVisible(rows))
                lastRows();
        } else if (active == rows) {
            if (m_rows.ops->shiftFocus(QStringLiteral("Prev")))
                return;
            if (partVisible(head))
                focusPart(head);
            else if (listOpen)
                focusPart(list);
        }
    });
}

// --- members of the parts ---------------------------------------------------------------------------------------

Variant QELDocSheet::CellArray(const QString& part) const
{
    const QString name = part.isEmpty() ? ActiveControlName() : part;
    if (sheet::sameName(name, sheetpart::Head) && m_header)
        return m_header->CellArray();
    if (sheet::sameName(name, sheetpart::List))
        return m_layout ? m_layout->listCells() : Variant();
    if (sheet::sameName(name, sheetpart::Rows))
        return m_layout ? m_layout->browArray() : Variant();
    return Variant();
}

Variant QELDocSheet::CurrentCellInfo(const QString& part) const
{
    const QString name = part.isEmpty() ? ActiveControlName() : part;
    if (sheet::sameName(name, sheetpart::Head) && m_header) {
        if (header::CellPtr c = m_header->CurrentCellInfo())
            return Variant(ObjectPtr(c));
        return Variant::nothing();
    }
    if (sheet::sameName(name, sheetpart::List)) {
        const int col = m_list->Col();
        if (col >= 0 && col < m_list->cellCount())
            return Variant(ObjectPtr(m_list->cells()[std::size_t(col)]));
        return Variant::nothing();
    }
    return Variant::nothing();
}

QString QELDocSheet::Text(const QString& part) const
{
    const QString name = part.isEmpty() ? ActiveControlName() : part;
    if (sheet::sameName(name, sheetpart::List))
        return m_list->Text();
    if (sheet::sameName(name, sheetpart::Head) && m_header) {
        const int r = m_header->currentRow();
        const int c = m_header->currentCol();
        return r >= 0 && c >= 0 ? m_header->shownText(r, c) : QString();
    }
    return QString();
}

SDObjectPtr QELDocSheet::GetRowOB(bool first) const
{
    return m_rows.ops->rowOB(first);
}

void QELDocSheet::setIsItAddNewByOld(bool on)
{
    m_addNewByOld = on;
    m_head.ops->setIsItAddNewByOld(on);
    m_rows.ops->setIsItAddNewByOld(on);
}

QString QELDocSheet::HeaderDefaultDataScript()
{
    return m_head.ops->defaultDataScript();
}

QString QELDocSheet::BrowserDefaultDataScript()
{
    return m_rows.ops->defaultDataScript();
}

Variant QELDocSheet::ParametersCollection() const
{
    return m_rows.ops->parametersCollection();
}

bool QELDocSheet::ImportParameters(const QString& reportName, const QString& tableName)
{
    return m_rows.ops->importParameters(reportName, tableName);
}

void QELDocSheet::SetLanguage(const QString& language)
{
    m_head.ops->setLanguage(language);
    m_rows.ops->setLanguage(language);
}

void QELDocSheet::setDocName(const QString& name)
{
    m_docName = name;
    m_head.ops->setDocName(name);
    m_rows.ops->setDocName(name);
}

void QELDocSheet::setTableName(const QString& name)
{
    m_tableName = name;
    m_head.ops->setTableName(name);
}

void QELDocSheet::setDocNr(int nr)
{
    m_head.ops->setDocNr(nr);
    m_rows.ops->setDocNr(nr);
}

void QELDocSheet::EvaluateAllValidScripts()
{
    m_head.ops->evaluateAllValidScripts();
    m_rows.ops->evaluateAllValidScripts();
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
        return Variant(m_keepFocusOnSave);
    return Variant();
}

void QELDocSheet::setProperties(const QString& name, const Variant& value)
{
    if (!sheet::sameName(name, "KeepFocusOnSave"))
        return;
    try {
        m_keepFocusOnSave = value.toBool();
    } catch (const Error&) {
        // a value that is no Boolean changes nothing
    }
}

}  // namespace qel
