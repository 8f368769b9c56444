/*
 * Keeps the detail grid of a split display in step with the master grid. follow() reacts to a row
 * change: on the master's new row it locks the detail, otherwise it unlocks it and hands it the
 * rows linked to the bookmarked row, through show() or by attaching them to the other sheet's data
 * object. afterReopen() does the same for the row the master already stands on. Both act only when
 * one sheet has no master, the other names it, and the other's grid is loaded.
 */
#include "client/browser/masterdetail.h"

#include "client/browser/browserrules.h"
#include "client/browser/qelbrowser.h"
#include "client/document/docobject.h"
#include "client/grid/qelgrid.h"

namespace qel::browser {

using layout::BrowInfo;

bool MasterDetail::split() const
{
    return dispmode::isSplit(m_b.DispMode());
}

void MasterDetail::follow(int number, const Variant& bookmark, int addNewRow)
{
    if (!split() || m_b.activeSheet() == 0 || (number != 1 && number != 2))
        return;
    // Sheets count from 0 and grids from 1: for number 1 the master is sheet 0, the other sheet is
    // 1 and its grid is 2.
    const auto self = m_b.sheet(number - 1);
    const int otherPos = number == 1 ? 1 : 0;
    const auto other = m_b.sheet(otherPos);
    // A move in the detail grid ends here, because its own sheet names a master.
    if (!self || !other || !self->text(BrowInfo::Master).isEmpty() || self->expr().isEmpty()
        || !sameName(other->text(BrowInfo::Master), self->expr()) || !other->flag(BrowInfo::GridLoaded))
        return;
    QELGrid* detail = m_b.grid(otherPos + 1);
    if (!detail)
        return;
    Variant none = Variant::missing();
    if (addNewRow == 1) {
        detail->Execute(QStringLiteral("cmdGridDisable"), none);
        detail->setEnabled(false);
        return;
    }
    detail->Execute(QStringLiteral("cmdGridEnable"), none);
    detail->setEnabled(true);
    detail->Update(true, false);
    const SDObjectPtr data = m_b.sheetData(self->expr() + QLatin1Char('_'));
    if (!data)
        return;
    const QString otherKey = other->expr() + QLatin1Char('_');
    if (isWrapper(data)) {
        // The bookmark has to be set before GetCache, which gives the linked rows of the current
        // row.
        data->setBookmark(bookmark);
        const SDObjectPtr rows = data->GetCache(other->expr());
        if (!rows)
            return;
        show(*detail, other->expr(), rows);
        return;
    }
    data->Data()->Refresh(false, false);
    const SDObjectPtr otherData = m_b.sheetData(otherKey);
    if (isWrapper(otherData))
        if (const ds::CachePtr rows = data->Data()->linkCache(other->expr()))
            otherData->Data()->Attach(rows);
    detail->Refresh(otherData, Variant::null(), Variant::missing());
}

// The detail sheet shows the secondary cache of the master's current row.
void MasterDetail::show(QELGrid& detail, const QString& expr, const SDObjectPtr& rows)
{
    m_data.replace(expr + QLatin1Char('_'), rows);
    publishRows(*m_b.DocOB(), expr, rows->Data());
    // The grid keeps its columns and shows the rows from the first.
    Variant swapped = Variant(ObjectPtr(rows));
    detail.Execute(QStringLiteral("cmdSwapCache"), swapped);
}

void MasterDetail::afterReopen()
{
    const auto first = m_b.sheet(0);
    const auto second = m_b.sheet(1);
    if (!split() || m_b.activeSheet() == 0 || !first || !second || !first->text(BrowInfo::Master).isEmpty()
        || first->expr().isEmpty() || !sameName(second->text(BrowInfo::Master), first->expr())
        || !second->flag(BrowInfo::GridLoaded))
        return;
    const SDObjectPtr data = m_b.sheetData(first->expr() + QLatin1Char('_'));
    if (!data || !sameName(data->Data()->typeName(), QStringLiteral("QELObjCache")))
        return;
    QELGrid* detail = m_b.grid(2);
    if (!detail)
        return;
    const SDObjectPtr rows = data->GetCache(second->expr());
    const auto disable = [&] {
        Variant arg = Variant::missing();
        detail->Execute(QStringLiteral("cmdGridDisable"), arg);
        detail->setEnabled(false);
    };
    if (!rows) {
        disable();
        return;
    }
    show(*detail, second->expr(), rows);
    // The detail takes the empty cache first and is locked afterwards, so it shows no rows of an
    // earlier master row.
    if (rows->Data()->isEOF() || rows->Data()->isBOF())
        disable();
}

}  // namespace qel::browser
