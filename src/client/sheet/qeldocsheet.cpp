// The document sheet: life, composition, binding a document, refresh,
// notices of the parts, deferred messages, editability, and the members
// that forward to its collaborators.
#include "client/sheet/qeldocsheet.h"

#include "client/sheet/sheetbinding.h"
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
// The KeyDown signals carry this number for Escape, not Qt::Key_Escape, so keyPressEvent()
// translates before it emits.
constexpr int EscapeKey = 27;

}  // namespace

// --- life ---------------------------------------------------------------------------------------------------

QELDocSheet::QELDocSheet(QWidget* parent, const SheetParts& parts) : DocSheetApi(parent)
{
    m_bug.Register(QStringLiteral("QELDocSheet"));
    m_targetId = QELCommands::instance().tID();
    m_state.doc = QELDocObject::create();
    m_state.doc->setControlEx(this);
    setFocusPolicy(Qt::StrongFocus);
    // The order matters. The splitters made here go into m_split, and the later helpers take
    // references to earlier ones: commands need the focus helper, properties the split and focus,
    // binding the split and layout pass. The filters installed by makeParts() use m_split and
    // m_focus, so no events may be processed until both exist. Signals are connected last because
    // their handlers use the helpers.
    makeParts(parts);
    m_split = std::make_unique<SheetSplit>(m_splitLD, m_splitHB);
    m_focus = std::make_unique<SheetFocus>(*this, m_state, m_bug);
    m_commands = std::make_unique<SheetCommands>(*this, m_state, *m_focus, m_bug);
    m_save = std::make_unique<SheetSave>(*this, m_state, m_bug);
    m_layoutPass = std::make_unique<SheetLayoutPass>(m_state, m_bug);
    m_props = std::make_unique<SheetDesignProps>(*this, m_state, *m_split, *m_focus);
    m_binding = std::make_unique<SheetBinding>(*this, m_state, *m_split, *m_layoutPass, m_bug);
    connectParts();
}

QELDocSheet::~QELDocSheet()
{
    try {
        // The command targets go first, so that no command is sent to a sheet being taken apart.
        // An exception must not leave a destructor, hence the catch that reports and drops it.
        QELCommands::instance().RemoveTargets(*this);
        Cleanup();
        // The object's functions capture this, and another holder of the shared pointer can
        // outlive the sheet, so the link is cut here.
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
    // This pane is the lower half of the outer splitter, below the list. It holds the inner
    // splitter, which puts the header above the rows.
    auto* picDoc = new QWidget(m_splitLD);
    picDoc->setObjectName(QStringLiteral("PicDoc"));
    auto* picBox = new QVBoxLayout(picDoc);
    picBox->setContentsMargins(0, 0, 0, 0);
    m_splitHB = new QSplitter(Qt::Vertical, picDoc);
    m_splitHB->setObjectName(QStringLiteral("SplitHB"));
    m_splitHB->setHandleWidth(4);
    picBox->addWidget(m_splitHB);

    // With a supplied maker parts.header stays null. Code that needs QELHeader itself tests that
    // pointer, while the shared calls go through head.doc and head.ops.
    if (parts.head) {
        m_state.parts.head = parts.head(m_splitHB);
    } else {
        m_state.parts.header = new QELHeader(m_splitHB);
        m_state.parts.head = headerPart(m_state.parts.header);
    }
    // The caller's maker comes first, then the installed factory, then a plain QELBrowser. Testing
    // rows.doc instead of the makers also covers a maker that returned a part without a document.
    // parts.browser is set here just in the last case.
    if (parts.rows)
        m_state.parts.rows = parts.rows(m_splitHB);
    else if (rowsPartFactory())
        m_state.parts.rows = rowsPartFactory()(m_splitHB);
    if (!m_state.parts.rows.doc) {
        m_state.parts.browser = new QELBrowser(m_splitHB);
        m_state.parts.rows = browserPart(m_state.parts.browser);
    }
    // Missing ops get a default object, so the forwarding members further down can call through
    // ops without a null test.
    if (!m_state.parts.head.ops)
        m_state.parts.head.ops = std::make_shared<SheetPartOps>();
    if (!m_state.parts.rows.ops)
        m_state.parts.rows.ops = std::make_shared<SheetPartOps>();
    // From here on both widgets are used without a test, so a maker has to return one. The names
    // are the ones ActiveControlName() and the part arguments use.
    m_state.parts.head.widget->setObjectName(QString::fromLatin1(sheetpart::Head));
    m_state.parts.rows.widget->setObjectName(QString::fromLatin1(sheetpart::Rows));
    // A widget made with the splitter as parent is already in it. Adding both again, header first,
    // fixes their order whichever was made first.
    m_splitHB->addWidget(m_state.parts.head.widget);
    m_splitHB->addWidget(m_state.parts.rows.widget);
    // The stretch goes to the lower pane of each splitter, so added height favours the document
    // over the list and the rows over the header.
    m_splitLD->setStretchFactor(1, 1);
    m_splitHB->setStretchFactor(1, 1);
    // eventFilter() needs the part widgets for their FocusIn and the splitters for their resize
    // and layout requests.
    for (QWidget* w : {static_cast<QWidget*>(m_state.parts.list), m_state.parts.head.widget, m_state.parts.rows.widget})
        w->installEventFilter(this);
    m_splitLD->installEventFilter(this);
    m_splitHB->installEventFilter(this);
    // The focus usually lands on a widget inside a part (a grid's view, a
    // cell editor), which the part's own focus events do not show: a part
    // the focus enters becomes the active one, and the window hears of it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !isAncestorOf(now))
            return;
        for (const char* name : {sheetpart::List, sheetpart::Head, sheetpart::Rows}) {
            const QString part = QString::fromLatin1(name);
            const QWidget* w = m_state.parts.widget(part);
            // Focus on the part widget itself is left to eventFilter(), hence w != now. The
            // comparison with the last part keeps a move inside one part, say from cell to cell,
            // from being announced again.
            if (w && w != now && w->isAncestorOf(now)) {
                if (part != m_focus->lastFocusedPart())
                    m_focus->partGotFocus(part);
                return;
            }
        }
    });
}

void QELDocSheet::connectParts()
{
    connect(m_splitLD, &QSplitter::splitterMoved, this, [this](int, int) { splitterMoved(m_splitLD); });
    connect(m_splitHB, &QSplitter::splitterMoved, this, [this](int, int) { splitterMoved(m_splitHB); });
    connect(m_state.parts.list, &QELGrid::RowChange, this, [this](Variant& bookmark, int addNewRow) {
        listRowChange(bookmark, addNewRow);
    });
    connect(m_state.parts.list, &QELGrid::PostEvent, this, [this](int m) { listPostEvent(m); });
    // These signals belong to the built-in header. With a supplied one nothing is connected here,
    // and postToSelf() falls back on a timer for its messages.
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
                // The window hears of Escape first. Then keyCode, a reference, is set to 0, so the
                // header gets 0 back and not Escape.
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
                // The rows are asked to go to their first cell. If they refuse, the part's widget
                // takes the focus, so Tab from the header still ends up in the rows.
                if (!m_state.parts.rows.ops->shiftFocus(QStringLiteral("First")))
                    m_state.parts.rows.widget->setFocus();
            });
        });
    }
    // The rows browser's events, when it has them (connected by name, so
    // any rows part with these signals takes part).
    QWidget* rows = m_state.parts.rows.widget;
    // indexOfSignal() gives -1 for a signal the widget lacks, and the connection is then skipped
    // without a message. The text has to be the normalized signature, for example
    // "KeyDown(int&,int&)" with no spaces or parameter names, so a change to a signal's parameters
    // must be repeated here.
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
        // Hidden rows cannot keep the focus, so it moves to the header. BHeight() answers 0 from
        // now on, until the part is shown again.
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
            m_state.parts.head.doc->focusLast();
            keyCode = 0;
            return;
        }
        // Escape in the rows goes back to the header and is used up there, without the sheet's
        // KeyDown. With the built-in header a second Escape, now pressed in the header, does reach
        // the window.
        if (keyCode != EscapeKey)
            return;
        m_focus->focusPart(QString::fromLatin1(sheetpart::Head));
        keyCode = 0;
    });
}

void installDocSheet()
{
    // Sheets made this way get the default SheetParts, so their rows come from rowsPartFactory()
    // when one is installed.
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
    // The container is linked weakly, so Frm() has to lock it first. Passing null clears the link.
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
    // A container that is gone or was not set gives a null window, which callers have to expect.
    if (IQELDoc* c = m_state.doc->Container.lock().get())
        return c->Frm();
    return nullptr;
}

// --- binding ---------------------------------------------------------------------------------------------------

// --- refresh ---------------------------------------------------------------------------------------------------

// --- clean-up ----------------------------------------------------------------------------------------------------

void QELDocSheet::Cleanup()
{
    // The destructor calls this too, so it must stand a second run after an explicit clean-up;
    // that is why pointers are tested and the flag is cleared. The calls are split into steps
    // under GoOn so that an error in one part does not keep the others from being released. The
    // parts let go before the document they work on.
    Proc p(m_bug, QStringLiteral("QELDocSheet.Cleanup"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Cleared just when the handler points at this sheet, so that closing it does not take the
        // properties of another object off display.
        if (PropHandler::instance().OB() == static_cast<ILayoutProps*>(this))
            p.step([&] { PropHandler::instance().setOB(nullptr); });
        p.step([&] { m_commands->dropSalesDialog(); });
        m_state.sheetOB.reset();
        if (m_state.parts.head.doc)
            p.step([&] { m_state.parts.head.doc->Cleanup(); });
        // The built-in browser is cleaned through its ops, another rows part through its document
        // interface; one or the other runs, not both.
        if (m_state.parts.browser)
            p.step([&] { m_state.parts.rows.ops->cleanup(); });   // sheets, data and grids
        else if (m_state.parts.rows.doc)
            p.step([&] { m_state.parts.rows.doc->Cleanup(); });
        p.step([&] { m_state.doc->Cleanup(); });
        m_props->forgetWindowProps();
        m_state.layout.reset();
        m_state.userFieldsSource.reset();
        // A sheet closed while it has the focus may get no focusOutEvent() first, so the command
        // is withdrawn here. The flag keeps it from being removed twice.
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
        // Marks the document and one part as changed before telling the container, so a container
        // that looks back at the sheet finds the new state.
        auto changeNotice = [&](bool head) {
            if (info)
                return false;
            m_state.doc->isChanged = true;
            (head ? m_state.headChanged : m_state.browChanged) = true;
            return m_state.doc->NotifyContainer(QStringLiteral("DataChanged"));
        };
        // In InfoMode a change or restore notice returns false at once. The flags stay as they
        // are, and the list is not disabled.
        if (sheet::sameName(notice, "HeaderDataChanged")) {
            if (info)
                return false;
            result = changeNotice(true);
        } else if (sheet::sameName(notice, "HeaderDataRestored") || sheet::sameName(notice, "BrowserDataRestored")) {
            if (info)
                return false;
            (sheet::sameName(notice, "HeaderDataRestored") ? m_state.headChanged : m_state.browChanged) = false;
            // The document stays changed while either part is. With both changed,
            // HeaderDataRestored clears the header's flag and answers true without a notice; the
            // BrowserDataRestored that follows leaves neither flag set, and the container then
            // gets DataRestored.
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
            // Execute() takes its parameter by reference, so an empty Variant is passed. The
            // notice thus takes the same path as the named command.
            Variant none;
            result = Execute(QStringLiteral("SetFocusToHeader"), none);
        } else if (notice.contains(QLatin1String("ReloadSheet"), Qt::CaseInsensitive)) {
            // The match is on a part of the text because the notice may carry more than the name,
            // so the whole of it goes to reload().
            result = m_binding->reload(notice);
        } else {
            return false;
        }
        // While there are unsaved changes the list is disabled, so the user cannot leave the
        // document by choosing another row. Unknown notices have already returned and do not touch
        // it.
        m_state.parts.list->setEnabled(!m_state.doc->isChanged);
        return result;
    });
}

void QELDocSheet::partDataChanged(bool head)
{
    Proc p(m_bug, head ? QStringLiteral("QELDocSheet.DocHead_DataChanged") : QStringLiteral("QELDocSheet.DocBrow_DataChanged"),
           Proc::LocalTop);
    p.run([&] {
        // Unlike ICallBack(), this sets the part's flag but not the document's isChanged, and it
        // emits DataChanged just for a document being added. In InfoMode it does nothing.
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
        // When the list reports the row the document is already on, stopping here avoids moving
        // the data and telling the window of a change that did not take place.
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
        // Queued again instead of handled on the spot, so the header is not rebound in the middle
        // of the list's own event. Other messages of the list are dropped.
        if (msgId == msg::RebindHeader)
            postToSelf(msg::RebindHeader);
    });
}

// --- deferred messages -------------------------------------------------------------------------------------------

void QELDocSheet::PostMsg(int msgId)
{
    // The shift keeps the window's numbers apart from the sheet's own: 3 travels as 259 and comes
    // back to the window as 3, whereas a plain 3 would start an edit check. The number passed in
    // must not be negative, or it would land among the sheet's own.
    postToSelf(msgId + HostBase);
}

void QELDocSheet::postEditCheck()
{
    postToSelf(msg::EditCheck);
}

void QELDocSheet::postToSelf(int msgId)
{
    // The built-in header returns the message through its PostEvent signal. Without that header a
    // zero timer does the job, and both ways end in onHeadPostEvent().
    if (m_state.parts.header) {
        m_state.parts.header->PostMsg(msgId);
        return;
    }
    // Destroying the sheet already cancels the call, since this is the timer's context object; the
    // QPointer checks the same thing once more.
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
    case msg::EditCheck:
        // A repeat is posted instead of looped, so other events get their turn between two tries.
        // editCheckDone() runs after the check that succeeded and not after one that is to be
        // repeated.
        if (!m_binding->editCheck()) {
            postToSelf(msg::EditCheck);   // the When script moved the record: once more
            return;
        }
        m_commands->editCheckDone();
        break;
    case msg::RebindHeader:
        // With nothing bound, as after Cleanup(), the container still gets ChangeButtons.
        // Otherwise the header is bound through its document interface first, and a built-in one
        // then also with the form number.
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

// --- splitters and sizing ----------------------------------------------------------------------------------------

int QELDocSheet::LHeight() const
{
    return m_split->listShown();
}

int QELDocSheet::BHeight() const
{
    // isVisibleTo(this) asks whether the rows would show if the sheet did. isVisible() would be
    // false for a sheet in a hidden window, and the height would then read as 0.
    return m_state.parts.rows.widget->isVisibleTo(this) ? m_split->headShown() : 0;
}

void QELDocSheet::splitterMoved(QSplitter* splitter)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Split_BarMoved"), Proc::LocalTop);
    p.run([&] {
        const bool list = splitter == m_splitLD;
        // One position goes to three places: the property page, the bound layout if there is one,
        // and the window by signal. The first two get it cut to a whole number, so 120.7 would be
        // stored as 120, while the signal is given the uncut value.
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
    // The focused widget is noted before the base class resizes, as the new layout may take the
    // focus away. It gets the focus back if it is still visible and inside the sheet.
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
    // The filter just watches: after its own work the event goes on to the base class, so the
    // parts and splitters still receive it.
    return DocSheetApi::eventFilter(watched, event);
}

void QELDocSheet::focusInEvent(QFocusEvent* event)
{
    DocSheetApi::focusInEvent(event);
    m_focus->setSheetHasFocus(true);
    // The command is offered while the sheet has the focus, and the flag keeps a repeated focus
    // event from registering it twice. focusOutEvent() and Cleanup() undo it through the same
    // flag.
    if (!m_commandRegistered) {
        m_commandRegistered = true;
        QELCommands::instance().AddTarget(QStringLiteral("cmdReCalculateHeader"), *this);
    }
}

void QELDocSheet::focusOutEvent(QFocusEvent* event)
{
    DocSheetApi::focusOutEvent(event);
    // With this flag cleared, the command overload of Execute() also refuses cmdReCalculateHeader.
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
        // The window expects the same number the header sends, here without a shift state.
        // Accepting the event afterwards keeps Qt from passing Escape on to the parent widget.
        int keyCode = EscapeKey;
        int shift = 0;
        Q_EMIT KeyDown(keyCode, shift);
        p.RaiseShutdownError();
        event->accept();
    });
}

bool QELDocSheet::Execute(const QString& command, Args&)
{
    // This overload answers for the application's command targets; the one with a Variant runs the
    // sheet's own named commands.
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
    // An empty name means the active part. The header's cells come from the live header, those of
    // the list and rows from the layout, so the latter are empty before a layout is set and after
    // Cleanup().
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
        // The column is checked before it becomes an index: with 5 cells, 0 to 4 pass, while -1 or
        // 5 give nothing().
        if (col >= 0 && col < m_state.parts.list->cellCount())
            return Variant(ObjectPtr(m_state.parts.list->cells()[std::size_t(col)]));
        return Variant::nothing();
    }
    if (sheet::sameName(name, sheetpart::Rows) && m_state.parts.browser) {
        // The current cell of the row sheet the user is in.
        const QELGrid* rows = m_state.parts.browser->activeGrid();
        // No active grid is turned into column -1, which fails the range test below, so rows is
        // not used when it is null.
        const int col = rows ? rows->Col() : -1;
        if (col >= 0 && col < rows->cellCount())
            return Variant(ObjectPtr(rows->cells()[std::size_t(col)]));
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
        // A row or column below zero means there is no current cell, and the text is then empty.
        const int r = m_state.parts.header->currentRow();
        const int c = m_state.parts.header->currentCol();
        return r >= 0 && c >= 0 ? m_state.parts.header->shownText(r, c) : QString();
    }
    if (sheet::sameName(name, sheetpart::Rows) && m_state.parts.browser)
        if (QELGrid* rows = m_state.parts.browser->activeGrid())
            return rows->Text();
    return QString();
}

SDObjectPtr QELDocSheet::GetRowOB(bool first) const
{
    return m_state.parts.rows.ops->rowOB(first);
}

void QELDocSheet::setIsItAddNewByOld(bool on)
{
    // The sheet's own state and both parts get the same value, so header and rows agree on whether
    // the next new document is a copy. Passing false has to reach all three as well.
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

std::shared_ptr<UIObject> QELDocSheet::uiObject()
{
    // Made on first request and then shared by later callers. The functions capture this, which is
    // why the destructor detaches the object.
    if (!m_uiObject)
        m_uiObject = UIObject::make({[this](const QString& name) { return Properties(name); },
                                     [this](const QString& name, const Variant& v) { setProperties(name, v); },
                                     nullptr});
    return m_uiObject;
}

Variant QELDocSheet::Properties(const QString& name) const
{
    // The one property offered to scripts; another name gives an empty Variant here and is ignored
    // by setProperties(), in neither case with an error.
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
        return;   // a value that is no Boolean changes nothing
    }
}

// --- the collaborators' members -----------------------------------------------------------------------------------

bool QELDocSheet::request(const std::function<bool()>& body)
{
    // The named commands and the typed calls below run through this one wrapper, so they share a
    // Proc name and the fallback answer false.
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Execute"));
    return p.run(false, body);
}

bool QELDocSheet::Execute(const QString& command, Variant& param)
{
    return request([&] { return m_commands->run(command, param); });
}

bool QELDocSheet::showBookmark(const Variant& bookmark)
{
    return request([&] { return m_commands->setBookmark(bookmark); });
}

void QELDocSheet::setRowBookmark(const Variant& bookmark)
{
    // The wrapper wants a bool, so the body returns one that nobody reads.
    request([&] {
        m_commands->setRowBookmark(bookmark);
        return false;
    });
}

QString QELDocSheet::rowFilterStatus()
{
    QString status;
    // The text is filled through a reference, so a request that fails before writing it gives an
    // empty status.
    request([&] { return m_commands->rowFilterStatus(status); });
    return status;
}

int QELDocSheet::selectedRowCount()
{
    int count = 0;
    request([&] {
        // If the count cannot be read it stays 0, which a caller cannot tell from no selected
        // rows.
        count = m_state.parts.rows.doc->selectedRowCount();
        return true;
    });
    return count;
}

bool QELDocSheet::refreshAll()
{
    // This reaches the list's grid alone; the header and rows are not refreshed by it.
    return request([&] { return m_state.parts.list->refreshAll(); });
}

bool QELDocSheet::hasOpenDropDown()
{
    return request([&] { return m_commands->hasOpenDropDown(); });
}

void QELDocSheet::applyLanguage(const Variant& language)
{
    request([&] { return m_commands->setLanguage(language); });
}

bool QELDocSheet::Update(bool ask, bool fastSave)
{
    // Saving, adding, deleting and undoing do not pass through request(); the save helper was
    // given the sheet's m_bug itself.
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
    // OnGetStyle goes along with the call instead of being given to the helper when it is made, so
    // it can be set after the sheet is built.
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

bool QELDocSheet::AddPropOB(int32_t group, int32_t& loid)
{
    // Property objects are the window's business. This call and those down to GetServerID() are
    // passed on to the properties set with setDocILP(), fetched anew each time because Cleanup()
    // forgets them. Without them the answer is false, 0, empty or null.
    ILayoutProps* up = m_props->windowProps();
    return up && up->AddPropOB(group, loid);
}

bool QELDocSheet::RemovePropOB(int32_t group)
{
    ILayoutProps* up = m_props->windowProps();
    return up && up->RemovePropOB(group);
}

QString QELDocSheet::GetPropOBName(int32_t group, int16_t position)
{
    ILayoutProps* up = m_props->windowProps();
    return up ? up->GetPropOBName(group, position) : QString();
}

bool QELDocSheet::SelectProbOB(int32_t group, int16_t position)
{
    ILayoutProps* up = m_props->windowProps();
    return up && up->SelectProbOB(group, position);
}

int16_t QELDocSheet::GetSelectedPropOB(int32_t group)
{
    ILayoutProps* up = m_props->windowProps();
    // A 0 can also mean that no window properties are set, so it does not prove that position 0 is
    // selected.
    return up ? up->GetSelectedPropOB(group) : 0;
}

bool QELDocSheet::ShiftPropOB(int32_t group, int32_t direction)
{
    ILayoutProps* up = m_props->windowProps();
    return up && up->ShiftPropOB(group, direction);
}

SDObjectPtr QELDocSheet::GetMasterSDO(int32_t group)
{
    ILayoutProps* up = m_props->windowProps();
    return up ? up->GetMasterSDO(group) : nullptr;
}

int16_t QELDocSheet::GetServerID()
{
    ILayoutProps* up = m_props->windowProps();
    return up ? up->GetServerID() : 0;
}

void QELDocSheet::setDocILP(ILayoutProps* props)
{
    m_props->setWindowProps(props);
}

bool QELDocSheet::hasFocus() const
{
    // Answers from the flag kept by the focus events. QWidget::hasFocus() is not virtual, so a
    // call through a QWidget pointer gets Qt's own answer instead.
    return m_focus->sheetHasFocus();
}

QString QELDocSheet::lastFocusedPart() const
{
    return m_focus->lastFocusedPart();
}

bool QELDocSheet::Init(const SDObjectPtr& data, const Variant& bookmark)
{
    // uiObject() makes the object on first use, so the binding gets one even if nobody has asked
    // for it before.
    return m_binding->initDocument(data, bookmark, uiObject());
}

void QELDocSheet::Init(SDObjectPtr& sheetOB, const Variant& bookmark, int32_t formId, bool recreate, bool addNew,
                       bool noRequery)
{
    // sheetOB is a non-const reference, so the binding may exchange the caller's pointer; read it
    // again after the call.
    m_binding->bind(sheetOB, bookmark, formId, recreate, addNew, noRequery);
}

bool QELDocSheet::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param)
{
    return m_binding->refresh(data, bookmark, param);
}

void QELDocSheet::setLister(bool on)
{
    m_binding->setLister(on);
}

void QELDocSheet::setEditable(bool on)
{
    m_binding->setEditable(on);
}

void QELDocSheet::setCellDialogs(grid::CellDialogs* dialogs)
{
    m_binding->setCellDialogs(dialogs);
}

}  // namespace qel
