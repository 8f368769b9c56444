#include "client/header/headerkeys.h"

#include "client/document/docobject.h"
#include "client/grid/quickfind.h"
#include "client/header/headerconst.h"
#include "client/header/headerrules.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "shared/keys.h"

#include <QtWidgets/QLineEdit>

namespace qel::header {

namespace key = keys::vk;
namespace shiftkey = keys::shift;

namespace {
int editKindOf(const CellPtr& cell)
{
    return cell ? cell->editKind() : celltype::Label;
}
}  // namespace

HeaderKeys::HeaderKeys(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side)) {}

HeaderKeys::~HeaderKeys() = default;

bool HeaderKeys::handle(int keyCode, int shiftState)
{
    if (m_h.ButtonBusy())
        return true;
    const int row = m_h.currentRow(), col = m_h.currentCol();
    if (hotKey(keyCode, shiftState) || deleteKey(row, col, keyCode, shiftState)
        || tabKey(row, col, keyCode, shiftState) || quickFindKey(row, col, keyCode, shiftState)
        || buttonKey(row, col, keyCode, shiftState) || openFileKey(row, col, keyCode, shiftState)
        || linkFormKey(row, col, keyCode, shiftState))
        return true;
    if (keyCode == Qt::Key_D && shiftState == shiftkey::Ctrl && m_h.proposeNextCode(nullptr))
        return true;
    if (keyCode == Qt::Key_Escape && m_h.view()->editorOpen()) {
        m_h.view()->closeCellEditor(false);
        return true;
    }
    int code = keyCode == Qt::Key_Escape ? key::Escape : keyCode;
    int shift = shiftState;
    Q_EMIT m_h.KeyDown(code, shift);
    return code == 0;
}

// Ctrl+Tab and Ctrl+PageUp/PageDown/Home/End are the program's hot keys (next window, pages).
bool HeaderKeys::hotKey(int keyCode, int shiftState)
{
    const bool ctrl = (shiftState & shiftkey::Ctrl) != 0;
    const bool hot = (ctrl && keyCode == Qt::Key_Tab)
                     || (shiftState == shiftkey::Ctrl
                         && (keyCode == Qt::Key_PageUp || keyCode == Qt::Key_PageDown || keyCode == Qt::Key_Home
                             || keyCode == Qt::Key_End));
    if (!hot)
        return false;
    int16_t code = keys::fromQtKey(keyCode);
    QELCommands::instance().HotkeyExecute(code, int16_t(shiftState));
    return true;
}

bool HeaderKeys::deleteKey(int row, int col, int keyCode, int shiftState)
{
    if (keyCode != Qt::Key_Delete || shiftState != shiftkey::None)
        return false;
    const CellPtr cell = m_h.aCells(row, col);
    return cell && hasValueList(*cell) && deleteListValue(row, col);
}

bool HeaderKeys::deleteListValue(int row, int col)
{
    // Only the whole value goes: an editor with part of its text selected refuses the key.
    if (auto* line = qobject_cast<QLineEdit*>(m_h.view()->openEditor());
        line && !(line->hasSelectedText() && line->selectedText() == line->text())) {
        docBeep();
        return true;
    }
    m_h.view()->closeCellEditor(false);
    if (m_h.shownText(row, col).trimmed().isEmpty() || !m_h.beginCellEdit(row, col, key::Delete))
        return true;
    m_h.commitCellText(row, col, QString());
    return true;
}

bool HeaderKeys::tabKey(int row, int col, int keyCode, int shiftState)
{
    if (keyCode != Qt::Key_Tab && keyCode != Qt::Key_Backtab && keyCode != Qt::Key_Return
        && keyCode != Qt::Key_Enter)
        return false;
    if (!m_h.view()->closeCellEditor(true))
        return true;   // a refused text stays in its editor
    // Shift+Tab and Shift+Enter go back; past the last cell the host (the
    // document's sheet) takes the focus on to the rows.
    const bool back = keyCode == Qt::Key_Backtab || (shiftState & shiftkey::Shift);
    if (!m_side->moveOn(row, col, back) && !back)
        Q_EMIT m_h.TabNext();
    return true;
}

// F4 is quick find while a quick look-up dialog is installed: a look-up cell
// chooses its value, a plain cell of a register searches the register.
bool HeaderKeys::quickFindKey(int row, int col, int keyCode, int shiftState)
{
    if (keyCode != Qt::Key_F4 || shiftState != shiftkey::None || !grid::quickFindDialog())
        return false;
    const int kind_ = editKindOf(m_h.aCells(row, col));
    const bool lookUp = kind_ == celltype::LinkCombo || kind_ == kind::OwnList;
    const bool locked = !m_h.Editable() || m_h.DocOB()->Locked();
    const bool register_ = kind_ == celltype::Data && m_side->registerRecords();
    if (lookUp && (!locked || kind_ == kind::OwnList)) {
        m_h.view()->closeCellEditor(false);
        m_side->quickFind(false);
        return true;
    }
    if (register_ && !locked) {
        m_h.view()->closeCellEditor(false);
        m_side->quickFind(true);
        return true;
    }
    return false;
}

// F4 and Alt+Down: the cell's button. A dialog's button takes the typed text
// first (a refused one stays in its editor); a look-up list starts its search from it.
bool HeaderKeys::buttonKey(int row, int col, int keyCode, int shiftState)
{
    const bool f4 = keyCode == Qt::Key_F4 && shiftState == shiftkey::None;
    const bool altDown = keyCode == Qt::Key_Down && shiftState == shiftkey::Alt;
    if ((!f4 && !altDown) || !m_h.hasButton(row, col))
        return false;
    const int kind_ = editKindOf(m_h.aCells(row, col));
    const bool list = kind_ == celltype::LinkCombo || kind_ == kind::OwnList;
    if (!list && !m_h.view()->closeCellEditor(true))
        return true;
    m_h.buttonClick(row, col);
    return true;
}

// Shift+F4 opens what a file, folder or address cell names.
bool HeaderKeys::openFileKey(int row, int col, int keyCode, int shiftState)
{
    if (keyCode != Qt::Key_F4 || shiftState != shiftkey::Shift)
        return false;
    const int kind_ = editKindOf(m_h.aCells(row, col));
    if (kind_ == celltype::FileName || kind_ == celltype::FolderName) {
        m_h.view()->closeCellEditor(false);
        m_h.openCellFile(row, col);
        return true;
    }
    if (kind_ == celltype::Address) {
        m_h.view()->closeCellEditor(false);
        m_h.buttonClick(row, col);
        return true;
    }
    return false;
}

// Shift+F4 on a link cell opens its link form (a link combo's too);
// Ctrl+Shift+F2 opens the linked record's document form.
bool HeaderKeys::linkFormKey(int row, int col, int keyCode, int shiftState)
{
    const bool asDocument = keyCode == Qt::Key_F2 && shiftState == (shiftkey::Shift | shiftkey::Ctrl);
    if (!(keyCode == Qt::Key_F4 && shiftState == shiftkey::Shift) && !asDocument)
        return false;
    const int kind_ = editKindOf(m_h.aCells(row, col));
    if (kind_ != celltype::Link && kind_ != celltype::LinkCombo && kind_ != celltype::MultiLink
        && kind_ != celltype::CsvList)
        return false;
    m_side->hideDropDown();
    // The text typed so far finds the record the link form starts on.
    QString seek;
    if (auto* line = qobject_cast<QLineEdit*>(m_h.view()->openEditor());
        line && kind_ == celltype::LinkCombo && (line->isModified() || line->property("qelTyped").toBool()))
        seek = line->text().trimmed();
    m_h.view()->closeCellEditor(false);
    m_side->openLinkByKey(row, col, asDocument, seek);
    return true;
}

}  // namespace qel::header
