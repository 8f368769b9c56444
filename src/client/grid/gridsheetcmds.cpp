// The sub-commands a rows browser sends the grid of each of its row sheets:
// the sheet's description (SetBrowInfo), the language of the column
// captions, the master/detail lock (cmdGridDisable/cmdGridEnable) and the
// detail's rows swapped in without building the columns again
// (cmdSwapCache); and the grid's face to the scripts (GetIQELUIObject).
#include "client/grid/qelgrid.h"

#include "components/dataserver/server/params.h"

#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"

namespace qel {

bool QELGrid::sheetCommand(const QString& command, Variant& param, bool& result)
{
    const auto is = [&](const char* name) { return command.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("SetBrowInfo")) {
        // Answers False, as the browser expects, though the description is taken.
        result = false;
        auto brow = param.isObject() ? std::dynamic_pointer_cast<layout::BrowInfo>(param.toObject()) : nullptr;
        if (!brow)
            return true;
        m_browInfo = brow;
        m_doc->LOID = int32_t(brow->number(layout::BrowInfo::LOID));
        Valid = brow->text(layout::BrowInfo::Valid);
        When = brow->text(layout::BrowInfo::When);
        OnGetStyle = brow->text(layout::BrowInfo::OnGetStyle);
        OnAddNew = brow->text(layout::BrowInfo::OnAddNew);
        OnDelete = brow->text(layout::BrowInfo::OnDelete);
        SheetName = brow->text(layout::BrowInfo::SheetName);
        DocName = brow->text(layout::BrowInfo::DocName);
        DocNr = int(brow->number(layout::BrowInfo::DocNr));
        return true;
    }
    if (is("setLanguage")) {
        // Every cell takes the language; the captions follow it.
        const int language = int(param.toLongOr(0));
        for (const auto& cell : m_cells)
            cell->setLanguage(language);
        if (!m_cells.empty())
            Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, m_model->columnCount() - 1);
        // Translated cells learn their field once; a changed field is read again.
        if (resolveTranslations()) {
            applyColumns();
            RefreshDisplay();
        }
        // A caption of the language may be longer than the column.
        widenColumnsToCaptions();
        result = true;
        return true;
    }
    if (is("cmdGridDisable") || is("cmdGridEnable")) {
        result = bool(m_sheet);
        if (!m_sheet)
            return true;
        const bool disable = is("cmdGridDisable");
        if (disable == m_gridDisabled)
            return true;
        m_gridDisabled = disable;
        // While disabled the rows take no edits, no new row and no re-bind.
        m_model->setLocked(disable || m_locked);
        if (disable)
            m_model->setAddNewRow(false);
        else
            updateAddNewRow();
        if (!disable)
            reBind();
        return true;
    }
    if (is("cmdSwapCache")) {
        // Answers False, as the browser expects, though the data is swapped.
        result = false;
        auto data = param.isObject() ? std::dynamic_pointer_cast<SDObject>(param.toObject()) : nullptr;
        if (!data)
            return true;
        Variant first = Variant::null();
        const ds::CachePtr cache = data->Data();
        if (cache->isOpen() && cache->RecordCount() > 0) {
            cache->MoveFirst();
            first = cache->Bookmark();
        }
        Refresh(data, first, Variant::missing());
        return true;
    }
    if (is("GetIQELUIObject")) {
        if (!m_uiObject)
            m_uiObject = UIObject::make(
                {[this](const QString& name) { return GetProperty(name); },
                 [this](const QString& name, const Variant& v) { LetProperty(name, v); },
                 [this](const QString& name, const ObjectPtr& o) {
                     SetPropertyObject(name, std::dynamic_pointer_cast<ds::IQELParamsImpl>(o));
                 }});
        param = Variant(ObjectPtr(m_uiObject));
        result = true;
        return true;
    }
    return false;
}

}  // namespace qel
