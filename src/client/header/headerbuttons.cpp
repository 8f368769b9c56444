/*
 * Decides which header cells have a button and does what the button stands for. click works out
 * once whether the cell may be changed, lets the cell's When script stop it, and hands on by the
 * kind of cell, passing that answer as usable. Dates and files are written back through
 * commitCellText, while a memo goes straight into the record cache. For date, memo and file a
 * function set on the header takes the place of the built-in dialog. openCellFile is a route of
 * its own that opens what a file or folder cell names, asking first for folders and documents.
 */
#include "client/header/headerbuttons.h"

#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/grid/gridbutton.h"
#include "shared/memoeditor.h"
#include "client/header/datepicker.h"
#include "client/header/headerconst.h"
#include "client/header/headerrules.h"
#include "client/header/qelheader.h"
#include "platform/error.h"
#include "shared/datetyping.h"
#include "shared/filedialogcontrol.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

namespace qel::header {

using layout::CellInfo;

// The header is held by reference and must outlive this object; the side object is owned.
CellButtons::CellButtons(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side)) {}

CellButtons::~CellButtons() = default;

bool CellButtons::hasButton(int row, int col) const
{
    const CellPtr cell = m_h.aCells(row, col);
    if (!cell || cell->type() == celltype::Label)
        return false;
    if (!m_h.Editable() || !cell->editable()) {
        // Read only: a link stays reachable and a memo readable; nothing else has a button.
        const int k = cell->editKind();
        if (k == kind::OwnList)
            return m_side->hasLookup(cell);  // moving to another record changes nothing
        // A memo keeps its button even when the cell itself is not editable, but a link needs an
        // editable cell: in a locked header an editable link cell still has one, a non-editable
        // one does not.
        return k == celltype::Memo || ((k == celltype::Link || k == celltype::MultiLink) && cell->editable());
    }
    switch (cell->editKind()) {
    case celltype::Memo:
    case celltype::FileName:
    case celltype::FolderName:
    case celltype::Address:
    case celltype::Link:
    case celltype::MultiLink:
    case celltype::CsvList:
    case celltype::Structure:
        return true;
    case celltype::LinkCombo:
    case kind::OwnList:
        // These kinds have a button only when there is a list to open.
        return m_side->hasLookup(cell);
    case celltype::Data:
        return offersDatePicker(*cell);
    default:
        return false;
    }
}

// Gives true only when the desktop accepted the request; an empty cell, a refusal or a "no" from
// the user gives false.
bool CellButtons::openCellFile(int row, int col)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.OpenCellFile"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const CellPtr cell = m_h.aCells(row, col);
        const QString text = m_h.shownText(row, col).trimmed();
        if (!cell || text.isEmpty())
            return false;
        grid::CellDialogs& dialogs = m_dialogs ? *m_dialogs : grid::standardCellDialogs();
        // Shows the reason in the status and in a dialog, and returns false so that a caller can
        // return its result directly.
        const auto refuse = [&](const QString& reason) {
            m_side->setStatus(reason);
            dialogs.refuse(&m_h, reason);
            return false;
        };
        if (cell->editKind() == celltype::FolderName) {
            // A folder opens in the desktop's file manager; nothing else does.
            const QFileInfo folder(grid::fullFileName(text, m_h.DocumentsFolder));
            // Checked before the user is asked, so a missing folder or the name of a file is
            // refused with a message.
            if (!folder.isDir())
                return refuse(UIStrings::GetUIString(textid::CannotOpenFolder).arg(folder.absoluteFilePath()));
            // The order matters: the desktop is called only after the user has agreed.
            return dialogs.confirmOpen(&m_h, folder.absoluteFilePath())
                   && dialogs.openWithDesktop(QUrl::fromLocalFile(folder.absoluteFilePath()));
        }
        // A file cell follows the grid's rule: web and mail addresses, and
        // existing documents that are no programs after the user agreed.
        const grid::OpenTarget target = grid::openTargetOf(text, m_h.DocumentsFolder);
        if (target.refused)
            return refuse(target.refusal);
        // Text that names nothing to open ends here without a message, unlike a refused target.
        if (target.kind == grid::OpenTarget::None)
            return false;
        if (target.kind == grid::OpenTarget::Document && !dialogs.confirmOpen(&m_h, target.path))
            return false;
        return dialogs.openWithDesktop(target.url);
    });
}

void CellButtons::click(int row, int col, bool keyOpen)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.HG_ButtonClick"), Proc::LocalTop);
    // Keys wait while the button's dialog or form opens.
    struct Busy {
        // The earlier value is put back rather than false, so a click inside another click does
        // not release the keys too soon. The destructor also does this when an exception leaves
        // the block.
        bool& flag;
        const bool was = flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = was; }
    } busy(m_busy);
    p.run([&] {
        const CellPtr cell = m_h.aCells(row, col);
        if (!cell)
            return;
        QELDocObject& doc = *m_h.DocOB();
        // A hidden cell counts as usable only while the document shows all fields; a locked header
        // or design mode rules out every cell.
        const bool usable = cell->editable() && (cell->visible() || doc.ViewAllFieldsMode()) && m_h.Editable()
                            && !doc.DesignMode();
        // The script is asked only for a usable cell, and any answer but true ends the click. A
        // cell that is not usable goes on, so that its memo can be read or its link opened.
        if (usable && !m_side->runScript(cell->text(CellInfo::When), cell).isTrue())
            return;
        const QString current = m_h.shownText(row, col);
        switch (cell->editKind()) {
        case celltype::Data:
            pickDate(row, col, cell, current, usable);
            return;
        case celltype::Memo:
            editMemo(row, col, cell, current, usable);
            return;
        case celltype::FileName:
        case celltype::FolderName:
            chooseFile(row, col, cell, current, usable);
            return;
        case celltype::Address:
            // Only web and mail addresses open, through the program's browser hook.
            if (!current.trimmed().isEmpty() && documentHooks().openUrl)
                documentHooks().openUrl(current.trimmed());
            return;
        case celltype::LinkCombo:
        case kind::OwnList:
            openLookup(row, col, cell, keyOpen, usable);
            return;
        case celltype::Link:
        case celltype::CsvList:
        case celltype::MultiLink:
            // The second argument is true when the cell may not be changed or the document is in
            // info mode.
            m_side->openLink(cell, !usable || doc.InfoMode());
            return;
        case celltype::Structure:
            if (usable)
                m_side->openPathPicker(row, col, cell, current.trimmed());
            return;
        default:
            return;
        }
    });
}

void CellButtons::pickDate(int row, int col, const CellPtr& cell, const QString& current, bool usable)
{
    if (!usable || !offersDatePicker(*cell))
        return;
    // Stays a null date when the shown text is empty or does not parse, and the picker then starts
    // from that.
    QDate date;
    if (const auto parsed = DatePattern::current().parse(current))
        date = parsed->date();
    bool chosen = false;
    if (m_h.pickDate) {
        chosen = m_h.pickDate(date);
    } else {
        DatePicker picker(&m_h);
        picker.setValue(date);
        picker.exec();
        chosen = !picker.Canceled();
        date = picker.Value();
    }
    // Written with the same pattern that parsed the old text, so the cell can be read back on the
    // next click.
    if (chosen)
        m_h.commitCellText(row, col, DatePattern::current().format(date));
}

void CellButtons::editMemo(int row, int col, const CellPtr& cell, const QString& current, bool usable)
{
    // A long memo is read from the record, not from the placeholder.
    const ds::CachePtr cache = docsupport::cacheOf(m_h.headData());
    QString text = current;
    // The shown text of such a cell is a placeholder; editing that would store it over the real
    // memo.
    if (cell->flag(CellInfo::LongText) && cache)
        text = cache->Field(cell->expr()).toText();
    // A locked memo still opens for reading, but whatever the editor returns is dropped below.
    const bool locked = !usable;
    const bool fixed = cell->text(CellInfo::CellStyle).compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0;
    bool chosen = false;
    // Titled with the field's caption as the user reads it, over the cell.
    const QString caption = m_side->fieldCaption(row, col);
    if (m_h.editMemo) {
        chosen = m_h.editMemo(text, caption, locked, fixed);
    } else {
        MemoEditor editor(&m_h);
        editor.setWindowTitle(caption);
        editor.setText(text);
        editor.setFixedFont(fixed);
        editor.setLocked(locked);
        editor.placeOver(m_h.cellOnScreen(row, col));
        editor.exec();
        chosen = !editor.Canceled();
        text = editor.Text();
    }
    // Without a record cache there is nowhere to store the text, so a change is dropped as well.
    if (!chosen || locked || !cache)
        return;
    // A cleared memo is stored as null, not as an empty string.
    cache->setField(cell->expr(), text.isEmpty() ? Variant::null() : Variant(text));
    // This handler does not go through commitCellText, so announcing, validating and refreshing
    // are called here, after the value is in the cache.
    m_side->announce();
    m_side->validate(cell);
    m_h.RefreshData(cell->expr());
}

void CellButtons::chooseFile(int row, int col, const CellPtr& cell, const QString& current, bool usable)
{
    if (!usable)
        return;
    const bool folder = cell->editKind() == celltype::FolderName;
    QString chosen;
    if (m_h.chooseFile)
        chosen = m_h.chooseFile(current, folder);
    else
        chosen = chooseForCell(&m_h, current, folder).value_or(QString());
    // An empty result means nothing was chosen and leaves the cell as it is, so this dialog cannot
    // clear it. On Windows "C:/Docs/a.txt" is stored with backslashes; elsewhere the path stays
    // the same.
    if (!chosen.isEmpty())
        m_h.commitCellText(row, col, QDir::toNativeSeparators(chosen));
}

void CellButtons::openLookup(int row, int col, const CellPtr& cell, bool keyOpen, bool usable)
{
    QELDocObject& doc = *m_h.DocOB();
    // The button opens the list; Shift+F4 (or typed text no row matched)
    // opens a link combo's link form.
    if (!keyOpen && !m_side->linkChosen()) {
        // An own list moves the document, so it opens in a locked one too.
        if (usable || (cell->editKind() == kind::OwnList && !doc.DesignMode()))
            m_h.OpenDropDown(row, col);
        return;
    }
    // An own list has no link form, so the key does nothing for it.
    if (cell->editKind() == kind::OwnList)
        return;
    m_side->openLink(cell, !usable || doc.InfoMode());
}

}  // namespace qel::header
