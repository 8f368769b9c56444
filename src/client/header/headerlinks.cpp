/*
 * Opens the form behind a linked header cell and writes the form's answer back into the head
 * record. A form is opened either by a request to the host or through the window's form cache, and
 * the header then registers a command whose name ends in the suffix of that opening. When the
 * command arrives, it is matched by name, the wait is ended, and the select or multi-link handler
 * acts on the cell remembered with it. There is one wait at a time, so opening another form ends
 * the earlier one. Typed text without a match is kept as a pending position and later goes through
 * the same button click as a mouse user's.
 */
#include "client/header/headerlinks.h"

#include "client/data/dataglobals.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/grid/gridlookup.h"
#include "client/header/headerconst.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "components/dataserver/server/params.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QRandomGenerator>
#include <QtWidgets/QApplication>

namespace qel::header {

using layout::CellInfo;

LinkForms::LinkForms(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side)) {}

LinkForms::~LinkForms() = default;

bool LinkForms::hasLinkForm(const CellPtr& cell)
{
    // A null cell has no form; otherwise a form ID on the cell or a form named by its link is
    // enough.
    return cell && (cell->idLinkForm() != 0 || cell->linkInfo()->namesForm());
}

void LinkForms::open(const CellPtr& cell, bool locked)
{
    const bool multi = cell->editKind() == celltype::MultiLink;
    const QString expr = cell->expr();
    // A multi-link cell shows the rows of a link of the record.
    if (multi && !isLinkPath(expr))
        return;
    // The old wait has to end while its suffix is still in m_suffix, because the registered
    // command name is rebuilt from it.
    dropWait();
    // The answer comes back under a suffix only the opened window is told;
    // no other window can answer for it, and it is taken once. A read-only
    // form gets no suffix and nothing waits for it.
    const QString suffix = locked ? QString()
                                  : QStringLiteral("#H%1#%2")
                                        .arg(m_h.QueryID())
                                        .arg(QString::number(QRandomGenerator::global()->generate64(), 16));
    if (m_h.hostOpensLinkForms()) {
        // The host opens the form.
        if (!suffix.isEmpty())
            waitFor(cell, suffix, multi);
        // The target is registered before the signal goes out, so a host that answers from within
        // its slot is already heard.
        Q_EMIT m_h.LinkFormRequested(cell, suffix, locked);
        return;
    }
    // The wait uses the suffix that comes back, not the one passed in. Nothing is waited for in
    // info mode, nor for a multi-link cell with a list source, whose rows are not those of the
    // record's link.
    const QString shown = showForm(cell, suffix, locked);
    if (!shown.isEmpty() && !suffix.isEmpty() && !m_h.DocOB()->InfoMode()
        && (!multi || cell->text(CellInfo::ListSource).isEmpty()))
        waitFor(cell, shown, multi);
}

void LinkForms::openByKey(int row, int col, bool asDocument, const QString& seekText)
{
    // buttonClick takes neither value, so they travel to showForm in members. Both are reset after
    // the click, or the next ordinary click would also seek this text or open the document form.
    m_seekText = seekText;
    m_asDocument = asDocument;
    m_h.buttonClick(row, col, true);
    m_asDocument = false;
    m_seekText.clear();
}

void LinkForms::waitFor(const CellPtr& cell, const QString& suffix, bool multi)
{
    // Set before AddTarget, since command() appends it: with the suffix "#H7#1f" a single link
    // registers "cmdSelectRecordID#H7#1f".
    m_suffix = suffix;
    m_cell = cell;
    QELCommands::instance().AddTarget(command(multi), m_h);
    m_waitSelect = !multi;
    m_waitMLink = multi;
    // The header waits for the multi-link window before it takes input again.
    if (multi)
        m_h.view()->setEnabled(false);
}

// Collects the start ID, the rows and the parameters for the form cache. An early return gives an
// empty string, which tells open that there is nothing to wait for.
QString LinkForms::showForm(const CellPtr& cell, const QString& suffix, bool locked)
{
    QELDocObject& doc = *m_h.DocOB();
    DocWindow* window = doc.OBForm();
    const FormCachePtr forms = window ? window->linkFCache() : nullptr;
    const SDObjectPtr source = m_side->source();
    if (!forms || !source)
        return QString();
    const LinkRequest link = LinkRequest::fromObject(cell->linkInfo());
    if (link.formId == 0 && !cell->linkInfo()->namesForm()) {
        docMsgBox(UIStrings::GetUIString(textid::LinkFormNotDetermined), 0);
        return QString();
    }
    const bool multi = cell->editKind() == celltype::MultiLink;
    const QString expr = cell->expr();
    // The part before the first dot, searched from index 1: "Customer.Name" gives "Customer". An
    // expression that is no link path gives an empty name, and the steps below test for that.
    const QString linkName = isLinkPath(expr) ? expr.left(expr.indexOf(QLatin1Char('.'), 1)) : QString();
    SDObjectPtr data;
    // A list source on the cell wins over the record's own link rows, for multi-link cells too. A
    // single link without one passes no rows and relies on the ID.
    if (const QString listSource = cell->text(CellInfo::ListSource); !listSource.isEmpty()) {
        const DataGlobalsPtr g = doc.GData();
        data = g ? g->GetObject(listSource, cell->text(CellInfo::ListFilter), cell->text(CellInfo::ListOrder)) : nullptr;
        if (!data)
            return QString();
    } else if (multi) {
        data = source->GetCache(linkName);
        if (!data)
            return QString();
    }
    int32_t id = 0;
    if (!multi) {
        const ds::CachePtr cache = m_side->headCache();
        const std::optional<QString> lookupKey = m_side->lookupKeyField(cell);
        // The look-up's key field comes first, then the ID field of the link path. With neither,
        // the name stays empty and the form opens without a stored record.
        const QString keyField = lookupKey ? *lookupKey : (linkName.isEmpty() ? QString() : m_side->linkIdField(expr));
        if (!m_seekText.isEmpty())
            id = m_side->idOf(cell, m_seekText).value_or(Variant()).toLongOr(0);
        // The stored link counts only when the typed text gave no ID, and it can be read only
        // while the cache stands on a record.
        if (id == 0 && cache && !keyField.isEmpty() && !cache->isBOF() && !cache->isEOF())
            id = cache->Field(keyField).toLongOr(0);
    }
    // A link path tells the form which field the header shows.
    ObjectPtr params;
    if (!multi && !linkName.isEmpty()) {
        auto bag = ds::IQELParamsImpl::create();
        // The field after the link name and its dot: "Customer.Name" is cut at 8 + 1 and leaves
        // "Name".
        bag->setItem(QStringLiteral("SelectField"), Variant(expr.mid(linkName.size() + 1)));
        params = bag;
    }
    // Typed text no row matched: the form starts with the cell's input filter.
    const QString inputFilter = m_chosen ? doc.LoadInputFilter(ObjectPtr(cell)) : QString();
    const bool asDocument = m_asDocument
                            || (cell->linkInfo()->flag(layout::LinkInfo::ShowAsDocument)
                                && cell->number(CellInfo::LinkFType) != 2);
    // The form's scripts get this window's "Doc" as their Parent.
    return forms->ShowLinkByInfo(link, id, QString(), data, suffix, docScriptProxy(doc), QString(), false, locked,
                                 inputFilter, params, asDocument);
}

QString LinkForms::command(bool multi) const
{
    // Adding, removing and matching a target all build the name here, so m_suffix must not change
    // while a target is registered.
    return (multi ? QStringLiteral("cmdMLinkChanged") : QStringLiteral("cmdSelectRecordID")) + m_suffix;
}

void LinkForms::dropWait()
{
    // Runs before the flags and the suffix are cleared, because both go into the name to remove.
    // Without a wait there is no target and this step is skipped.
    if (m_waitSelect || m_waitMLink)
        QELCommands::instance().RemoveTarget(command(m_waitMLink), m_h);
    if (m_waitMLink)
        m_h.view()->setEnabled(true);
    m_waitSelect = m_waitMLink = false;
    m_suffix.clear();
}

void LinkForms::markPending(int row, int col)
{
    // One position is kept, so a second mark before the form opens replaces the first.
    m_pending = true;
    m_pendingRow = row;
    m_pendingCol = col;
}

void LinkForms::openPending()
{
    if (!m_pending)
        return;
    // Cleared before the check for an open box, so a request that meets one is dropped and not
    // tried again later.
    m_pending = false;
    // Not over a message or input box that is still open.
    if (QApplication::activeModalWidget())
        return;
    m_chosen = true;
    m_h.buttonClick(m_pendingRow, m_pendingCol);
    // A chosen record sets it again while it is written.
    m_chosen = false;
}

bool LinkForms::answer(const QString& command_, Args& params, bool& handled)
{
    // handled says whether the command belonged to the current wait; the return value is the
    // handler's own result.
    handled = true;
    if (!m_suffix.isEmpty() && m_waitSelect && command_.compare(command(false), Qt::CaseInsensitive) == 0)
        return selectAnswer(params);
    if (!m_suffix.isEmpty() && m_waitMLink && command_.compare(command(true), Qt::CaseInsensitive) == 0)
        return multiLinkAnswer(params);
    handled = false;
    return false;
}

bool LinkForms::selectAnswer(Args& params)
{
    // The cell is copied and the wait ended before anything is written, so whatever the write sets
    // off finds no wait left over from this form.
    const CellPtr cell = m_cell;
    dropWait();
    const auto param = [&params](std::size_t i) { return i < params.size() ? params[i] : Variant(); };
    // A true third parameter ends the answer without a write, and the ID and text of the previous
    // answer stay as they were. Parameters left out read as an empty Variant.
    if (param(2).isTrue() || !cell) {
        m_chosen = false;
        return true;
    }
    // Kept before the write, so the scripts that run during it see this answer.
    m_linkId = param(0).toLongOr(0);
    m_linkText = param(1).isMissing() ? QString() : param(1).toText();
    m_chosen = true;
    // Clears the flag on each way out below, including an exception from the write.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_chosen};
    const ds::CachePtr cache = m_side->headCache();
    if (!cache || !m_h.Editable())
        return true;
    const QString expr = cell->expr();
    const int dot = expr.indexOf(QLatin1Char('.'), 1);
    QString field = expr;
    Variant value = Variant(m_linkText);
    // A link path stores the ID in the link's ID field, not the text in the shown one. A list cell
    // with a show table stores the text, and other cells store it only if it passes validation.
    if (dot > 0) {
        field = m_side->linkIdField(expr);
        value = Variant(int(m_linkId));
    } else if (cell->editKind() == celltype::CsvList && !cell->text(CellInfo::ListShowTable).isEmpty()) {
        const QString save = cell->text(CellInfo::ListSave);
        // The answer's text is translated from IDs to the save column. With that column empty or
        // "ID", the text is stored as it came.
        if (!save.isEmpty() && save.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0) {
            const DataGlobalsPtr g = m_h.DocOB()->GData();
            if (!g)
                return true;
            value = Variant(g->TranslateList(m_linkText, cell->text(CellInfo::ListShowTable), QStringLiteral("ID"), save));
        }
    } else if (!cellvalue::ValidateCellValue(*cell, value)) {
        return true;
    }
    cache->setField(field, value);
    m_side->announce();
    if (cell->editKind() == celltype::CsvList)
        m_side->validate(cell);
    // A new ID changes the other fields read over the link too, so "Customer.Name" refreshes
    // "Customer." and not the one field.
    m_h.RefreshData(dot > 0 ? expr.left(dot + 1) : expr);
    return true;
}

bool LinkForms::multiLinkAnswer(Args& params)
{
    const CellPtr cell = m_cell;
    dropWait();
    m_h.view()->setEnabled(true);
    const Variant changed = params.empty() ? Variant() : params[0];
    // An answer without a value changes nothing and only returns the focus. True refreshes the
    // cell, and false drops the cached rows of the link.
    if (cell && !changed.isEmpty() && !changed.isMissing() && !changed.isNull()) {
        const QString expr = cell->expr();
        if (changed.isTrue()) {
            m_side->announce();
            m_h.RefreshData(expr);
        } else if (const SDObjectPtr source = m_side->source(); source && isLinkPath(expr)) {
            // Cancelled in the window: its rows are read again when next shown.
            source->ClearCache(expr.left(expr.indexOf(QLatin1Char('.'), 1)));
        }
    }
    m_h.view()->setFocus();
    return true;
}

bool LinkForms::forceEditAnswer(Args& params)
{
    struct Link {
        const char* source;
        const char* table;
        const char* field;
    };
    // Source type, table of the head record, and the field that takes the ID. For "BQList" with 42
    // on a "BPBooking" record, 42 goes into IDBQList.
    static const Link links[] = {
        {"BQStatement", "BPStatement", "IDBQStatement"}, {"BQList", "BPBooking", "IDBQList"},
        {"BQBudget", "BPBudget", "IDBQBudget"},          {"WQStatement", "WPStatement", "IDWQStatement"},
        {"WQList", "WQReport", "IDWQList"},
    };
    const QString sourceType = params.empty() ? QString() : params[0].toText();
    // Only the header its opener granted the answer to takes it, once.
    if (m_forceEditGrant.isEmpty() || m_forceEditGrant.compare(sourceType, Qt::CaseInsensitive) != 0)
        return false;
    // Used up before the cache and table are checked, so a matching command spends the grant even
    // when it writes nothing. A command of another type leaves it in place.
    m_forceEditGrant.clear();
    const ds::CachePtr cache = m_side->headCache();
    if (!cache || params.size() < 2)
        return false;
    const QString table = m_h.TableName.isEmpty() ? cache->TypeName() : m_h.TableName;
    for (const Link& l : links) {
        if (sourceType.compare(QLatin1String(l.source), Qt::CaseInsensitive) != 0
            || table.compare(QLatin1String(l.table), Qt::CaseInsensitive) != 0)
            continue;
        try {
            cache->setField(QString::fromLatin1(l.field), Variant(params[1].toLongOr(0)));
        } catch (const Error&) {
            return false;   // a record that does not take the link refuses the command
        }
        m_h.RefreshData();
        m_h.DocOB()->NotifyContainer(QStringLiteral("HeaderDataChanged"));
        m_h.DocOB()->isChanged = true;
        return false;
    }
    return false;
}

}  // namespace qel::header
