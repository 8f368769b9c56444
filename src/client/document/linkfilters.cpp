/*
 * Builds the filter texts for a cell's look-up list. combinedLinkFilter first has loadInputFilter
 * fetch or reuse the terms of the saved filter, then passes them with the cell's other filter
 * texts to combine. The cell's own members serve as the cache of those terms. archiveFilter stands
 * apart: it takes no cell and derives its condition from the structure of the linked table.
 */
#include "client/document/linkfilters.h"

#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/server.h"

namespace qel {

namespace {

Variant cellMember(const ObjectPtr& cell, const char* name)
{
    const QString member = QLatin1String(name);
    if (!cell || !cell->hasMember(member))
        return Variant();
    return cell->get(member);
}

// A cell that lacks the member is skipped silently; for InputFilter this means nothing is cached
// and the next load queries again.
void setCellMember(const ObjectPtr& cell, const char* name, const Variant& value)
{
    const QString member = QLatin1String(name);
    if (cell && cell->hasMember(member))
        cell->set(member, value);
}

}  // namespace

LinkFilters::LinkFilters(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

QString LinkFilters::loadInputFilter(const ObjectPtr& cell)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.LoadInputFilter"));
    return p.run(QString(), [&]() -> QString {
        if (!cell)
            return QString();
        const int32_t id = cellMember(cell, "InputFilterID").toLongOr(0);
        // With id 0, text left on the cell is cleared so that it does not outlast its filter.
        if (id == 0) {
            setCellMember(cell, "InputFilter", Variant(QString()));
            return QString();
        }
        const QString known = cellMember(cell, "InputFilter").toText();
        if (!known.isEmpty())
            return known;
        QString terms;
        const DataGlobalsPtr session = m_doc.GData() ? m_doc.GData() : Sessions::first();
        if (session && session->Server()) {
            const ds::CachePtr row = ds::cacheOf(Variant(session->Server()->OpenRecords(
                QStringLiteral("GRFilter"), QString(), QStringLiteral("ID=") + QString::number(id),
                QStringLiteral("Terms"), 1)));
            if (row && row->RecordCount() > 0) {
                row->MoveFirst();
                terms = row->Field(QStringLiteral("Terms")).toText().trimmed();
            }
        }
        setCellMember(cell, "InputFilter", Variant(terms));
        // Empty text cannot mark the filter as read, because the check above takes it as not
        // loaded; zeroing the id does. A missing session or record ends here too.
        if (terms.isEmpty())
            setCellMember(cell, "InputFilterID", Variant(0));   // not read again
        return terms;
    });
}

QString LinkFilters::combine(const QString& input, const QString& own, const QString& defaultLink,
                             const QString& valueFilter)
{
    if (input.isEmpty()) {
        if (!own.isEmpty())
            return own;
        return defaultLink.isEmpty() ? valueFilter : defaultLink;
    }
    // Input "A=1" with own "B=2 or C=3" gives "(A=1) and (B=2 or C=3)"; the brackets keep an "or"
    // in either part from regrouping around the "and".
    if (!own.isEmpty())
        return QLatin1Char('(') + input + QStringLiteral(") and (") + own + QLatin1Char(')');
    return input;
}

QString LinkFilters::combinedLinkFilter(const ObjectPtr& cell)
{
    const QString input = loadInputFilter(cell);
    return combine(input, cellMember(cell, "ListFilter").toText(), cellMember(cell, "DefaultLinkFilter").toText(),
                   cellMember(cell, "ValueFilter").toText());
}

QString LinkFilters::archiveFilter(const QString& linkObject, const QString& parentType)
{
    try {
        // An empty parentType falls back to the type of the script object's data, and stays empty
        // when there is none.
        QString type = parentType;
        if (type.isEmpty())
            if (DocObjectPtr owner = m_doc.ScriptOB())
                if (SDObjectPtr od = owner->DataOB())
                    type = od->OType();
        if (FormInfoPtr f = m_doc.FInfo())
            if (f->CheckShowArchiveRegisters(type, linkObject))
                return QString();
        // Whether the linked table has the column is asked of the structure,
        // so the layout's text never becomes part of a statement.
        const DataGlobalsPtr session = Sessions::first();
        const ds::ServerPtr server = session ? session->Server() : nullptr;
        const std::shared_ptr<ds::Session> s = server ? server->session() : nullptr;
        if (!s)
            return QString();
        // An unknown type or a missing live table leaves a null pointer, which ends in an empty
        // filter.
        const ds::ObjectType* t = s->findObjectType(linkObject.trimmed());
        const ds::LiveTable* table = t ? s->liveTable(t->table) : nullptr;
        // A row never archived has no state: "<>" alone would hide it too.
        return table && table->find(QStringLiteral("record_state"))
                   ? QStringLiteral("(record_state<>'A' OR record_state IS NULL)")
                   : QString();
    } catch (...) {
        // A failure means no filter, so the caller gets an empty text and not an exception.
        qel::reportIgnoredError();
        return QString();
    }
}

}  // namespace qel
