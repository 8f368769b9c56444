#include "client/grid/gridrowdocument.h"

#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridlookup.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/linkinfo.h"
#include "components/layout/sheetinfo.h"
#include "shared/uiglobal.h"

#include <QtWidgets/QApplication>

namespace qel {

namespace {

// The command with which a window the grid opened names its chosen record
// (followed by the window's command suffix).
constexpr const char* kSelectRecord = "cmdSelectRecordID";

QELGrid::DocumentFormFinder& documentFormFinder()
{
    static QELGrid::DocumentFormFinder finder;
    return finder;
}

bool s_linkFormOpening = false;

// LinkFormOpening for the time of one opening.
struct LinkFormOpeningScope {
    LinkFormOpeningScope() { s_linkFormOpening = true; }
    ~LinkFormOpeningScope() { s_linkFormOpening = false; }
};

}  // namespace

void QELGrid::setDocumentFormFinder(DocumentFormFinder finder)
{
    documentFormFinder() = std::move(finder);
}

bool QELGrid::linkFormOpening()
{
    return s_linkFormOpening;
}

void QELGrid::setLinkFormOpening(bool on)
{
    s_linkFormOpening = on;
}

}  // namespace qel

namespace qel::grid {

GridRowDocument::GridRowDocument(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridRowDocument::~GridRowDocument() = default;

bool GridRowDocument::isChoiceCommand(const QString& command) const
{
    return !m_linkCommandSuffix.isEmpty() &&
           command.compare(QLatin1String(kSelectRecord) + m_linkCommandSuffix, Qt::CaseInsensitive) == 0;
}

double GridRowDocument::viewHandle() const
{
    return UIGlobal::windowHandle(m_grid.GridCtrl());
}

bool GridRowDocument::pendingChanges() const
{
    if (m_grid.DataChangedFlag() || m_grid.AddNewMode() != addnew::None)
        return true;
    for (const DocObjectPtr& d : {m_grid.DocOB(), m_grid.DocOB()->ScriptOB()})
        if (d && (d->isChanged || d->isAddNew))
            return true;
    return false;
}

bool GridRowDocument::ShowAsDocument(const Variant& windowHandle)
{
    if (pendingChanges() || !m_grid.SheetOB() || !m_grid.SheetOB()->Data())
        return false;
    // The handle of the view or of a cell editor inside it; anything else
    // (another window had the focus) does nothing.
    const double handle = windowHandle.toDoubleOr(0);
    QWidget* focus = QApplication::focusWidget();
    const bool ours = handle != 0
                      && (handle == viewHandle()
                          || (focus && m_grid.GridCtrl()->isAncestorOf(focus)
                              && handle == UIGlobal::windowHandle(focus)));
    if (!ours)
        return false;
    const ds::CachePtr rows = m_grid.SheetOB()->Data();
    if (rows->isBOF() || rows->isEOF())
        return false;
    const int32_t id = rows->Field(QStringLiteral("ID")).toLongOr(0);
    if (id == 0)
        return false;

    // The list's link, as a copy: the run-time filter and form written
    // below are no part of the stored layout.
    auto layout = std::dynamic_pointer_cast<layout::DSInfo>(m_grid.DocOB()->LayoutOB());
    std::shared_ptr<layout::LinkInfo> link;
    if (layout && layout->linkInfo())
        link = std::dynamic_pointer_cast<layout::LinkInfo>(layout->linkInfo()->clone());
    if (!link)
        link = layout::LinkInfo::make();
    const int32_t idLinkForm = layout ? layout->number(layout::DSInfo::IDLinkForm) : 0;
    const QString linkIndex = layout ? layout->text(layout::DSInfo::LinkQELIndex) : QString();
    const bool listLink = idLinkForm != 0 || !linkIndex.isEmpty();
    std::optional<int32_t> documentForm;
    if (!listLink) {
        if (documentFormFinder())
            documentForm = documentFormFinder()(m_grid.SheetOB(), link.get());
        if (!documentForm)
            return false;
    }
    DocWindow* owner = m_grid.DocOB()->OBForm();
    const FormCachePtr cache = owner ? owner->linkFCache() : nullptr;
    if (!cache)
        return false;
    if (link->number(layout::LinkInfo::OpenMode) == 0)
        link->setSlot(layout::LinkInfo::OpenMode, Variant(2));
    link->setSlot(layout::LinkInfo::LinkFilter, Variant(rows->Filter()));
    link->setSlot(layout::LinkInfo::LinkOrder, Variant(rows->Order()));
    ObjectPtr params;
    if (listLink) {
        // The list names its form by id or by index: the link carries it.
        if (!link->namesForm()) {
            link->setFormId(idLinkForm);
            link->setFormIndex(linkIndex);
        }
        if (link->text(layout::LinkInfo::LinkText).isEmpty())
            link->setSlot(layout::LinkInfo::LinkText, Variant(linkIndex.isEmpty() ? QString::number(idLinkForm)
                                                                                  : linkIndex));
        QString suffix;
        {
            LinkFormOpeningScope opening;
            suffix = cache->ShowLinkByInfo(LinkRequest::fromObject(link), id, QString(), m_grid.SheetOB(), QString(),
                                           docScriptProxy(*m_grid.DocOB()), QString(), false, false, QString(), params,
                                           false);
        }
        m_linkCommandSuffix = suffix;
        if (!suffix.isEmpty()) {
            m_docLinkSuffix = suffix;
            if (!m_docSelectTargetAdded && !m_grid.Locked() && !m_grid.DocOB()->LockedByNoAutoEdit()) {
                QELCommands::instance().AddTarget(QLatin1String(kSelectRecord) + suffix, m_grid.commandTarget());
                m_docSelectTargetAdded = true;
            }
        }
        return true;
    }
    // The record's own document form, in a window of its own.
    link->setSlot(layout::LinkInfo::LinkFilter, Variant(QStringLiteral("ID=") + QString::number(id)));
    link->setFormId(*documentForm);
    link->setSlot(layout::LinkInfo::ShortcutID, Variant(0));
    link->setSlot(layout::LinkInfo::OpenMode, Variant(6));
    LinkFormOpeningScope opening;
    cache->ShowLinkByInfo(LinkRequest::fromObject(link), id, QString(), nullptr, QString(),
                          docScriptProxy(*m_grid.DocOB()), QString(), true, false, QString(), params, false);
    return true;
}

bool GridRowDocument::UnloadLinkForm()
{
    if (m_docLinkSuffix.isEmpty())
        return false;
    DocWindow* owner = m_grid.DocOB()->OBForm();
    if (const FormCachePtr cache = owner ? owner->linkFCache() : nullptr)
        cache->UnloadLinkForm(m_docLinkSuffix);
    m_docLinkSuffix.clear();
    return true;
}

void GridRowDocument::dropSelectTarget()
{
    if (!m_docSelectTargetAdded)
        return;
    m_docSelectTargetAdded = false;
    QELCommands::instance().RemoveTarget(QLatin1String(kSelectRecord) + m_linkCommandSuffix, m_grid.commandTarget());
}

// The window "ShowAsDocument" opened was left on a record (parameters: the
// command suffix or ID, ID list, cancelled): the grid moves to that record.
bool GridRowDocument::chosenRecord(const Args& params)
{
    if (!m_docSelectTargetAdded)
        return false;
    dropSelectTarget();
    const bool cancelled = params.size() > 2 && params[2].isTrue();
    if (cancelled || !m_grid.SheetOB() || !m_grid.SheetOB()->Data())
        return true;
    const ds::CachePtr rows = m_grid.SheetOB()->Data();
    const int32_t chosen = params.empty() ? 0 : params[0].toLongOr(0);
    const bool unchanged = !rows->isBOF() && !rows->isEOF() && rows->Field(QStringLiteral("ID")).toLongOr(0) == chosen;
    if (!unchanged) {
        const auto condition = chosen != 0 ? idCondition(Variant(chosen)) : std::nullopt;
        if (!condition || !rows->Find(*condition, 0) || rows->isEOF())
            return true;
    }
    // The view goes to the data's record: the window may have moved the rows
    // it shares with the grid, or added one.
    if (m_grid.model()->cacheRows() != rows->RecordCount())
        m_grid.model()->syncRows();
    m_grid.DocOB()->DataBKM = rows->Bookmark();
    if (m_grid.model()->rowOf(m_grid.DocOB()->DataBKM) != m_grid.Row())
        m_grid.setBookmark(m_grid.DocOB()->DataBKM);
    else if (!pendingChanges())
        m_grid.GridCtrl()->viewport()->update();
    return true;
}

bool GridRowDocument::answerChoice(const Variant& param)
{
    // The suffix of the window waiting for the choice, and the cancel flag.
    QString suffix;
    bool cancelled = false;
    if (param.kind() == Variant::Kind::Array) {
        const std::vector<Variant>& a = param.array().items();
        suffix = a.empty() ? QString() : a[0].toText();
        cancelled = a.size() > 1 && a[1].isTrue();
    } else {
        suffix = param.toText();
    }
    const QString command = QLatin1String(kSelectRecord) + suffix;
    // A cancelled choice is told even when the list has no row: the asking
    // window stops waiting either way.
    if (cancelled) {
        QELCommands::instance().Execute(command, Variant(0), Variant(QString()), Variant(true));
        return true;
    }
    const Variant at = m_grid.Bookmark();
    if (!m_grid.SheetOB() || !m_grid.SheetOB()->Data() || at.isNull() || at.isEmpty())
        return false;
    m_side->positionSheet(at);
    const ds::CachePtr rows = m_grid.SheetOB()->Data();
    const QString current = rows->Field(QStringLiteral("ID")).toText();
    QStringList chosen;
    bool currentAmong = false;
    for (const Variant& bookmark : m_grid.SelBookmarks()) {
        m_side->positionSheet(bookmark);
        const QString id = rows->Field(QStringLiteral("ID")).toText();
        currentAmong = currentAmong || id == current;
        chosen << id;
    }
    m_side->positionSheet(at);
    if (!currentAmong)
        chosen = QStringList{current};
    QELCommands::instance().Execute(command, Variant(current), Variant(chosen.join(QLatin1Char(','))), Variant(false));
    return true;
}

bool GridRowDocument::openRowAsDocument()
{
    if (!m_grid.SheetOB() || pendingChanges())
        return false;
    // The command reaches the active window, which asks its grid with the
    // focused window's handle: the view takes the focus first.
    if (!m_grid.GridCtrl()->hasFocus()
        && !(QApplication::focusWidget() && m_grid.GridCtrl()->isAncestorOf(QApplication::focusWidget())))
        m_grid.GridCtrl()->setFocus(Qt::OtherFocusReason);
    return commandRegistry().Execute(QStringLiteral("cmdViewAsDoc"));
}

}  // namespace qel::grid
