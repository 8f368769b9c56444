// The row save members of the face (grid::GridRowSave does the work).
#include "client/grid/qelgrid.h"

#include "client/grid/gridview.h"
#include "platform/error.h"

namespace qel {

bool QELGrid::AddNew()
{
    return m_ctx->rowSave->AddNew();
}

bool QELGrid::Update(bool ask, bool fastSave)
{
    return m_ctx->rowSave->Update(ask, fastSave);
}

bool QELGrid::CancelUpdate(bool ask)
{
    return m_ctx->rowSave->CancelUpdate(ask);
}

bool QELGrid::Delete(bool ask)
{
    return m_ctx->rowSave->Delete(ask);
}

}  // namespace qel
