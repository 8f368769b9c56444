// Where the grid's edits go: the row data of the current row, the list data
// put on a row, and the view row of the row being edited.
#include "client/grid/qelgrid.h"

#include "client/grid/gridview.h"
#include "platform/error.h"

namespace qel {

ds::CachePtr QELGrid::rowData() const
{
    if (rowCache && m_rowEdit)
        return m_rowEdit->Data();
    return m_sheet ? m_sheet->Data() : nullptr;
}

void QELGrid::positionSheet(const Variant& bookmark) const
{
    if (!m_sheet || bookmark.isEmpty() || bookmark.isNull())
        return;
    try {
        m_sheet->Data()->setBookmark(bookmark);
    } catch (const Error&) {
        // A row the cache no longer holds leaves the sheet where it is.
    }
}

int QELGrid::viewRowOfEdit() const
{
    if (!m_rowEditActive)
        return -1;
    return m_editRowBookmark.isNull() ? m_model->cacheRows() : m_model->rowOf(m_editRowBookmark);
}

bool QELGrid::AddNew()
{
    return m_rowSave->AddNew();
}

bool QELGrid::Update(bool ask, bool fastSave)
{
    return m_rowSave->Update(ask, fastSave);
}

bool QELGrid::CancelUpdate(bool ask)
{
    return m_rowSave->CancelUpdate(ask);
}

bool QELGrid::Delete(bool ask)
{
    return m_rowSave->Delete(ask);
}

}  // namespace qel
