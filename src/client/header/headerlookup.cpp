/*
 * Serves the look-ups of header cells: the drop-down, completion of typed text, the search for a
 * record by its shown text, quick find and the field-path picker. A cell is first turned into a
 * link source, which names the table, the shown field and the key field, and the rows for it then
 * come from a store kept by cell position. The drop-down and the picker are created on first use
 * and reused; their choice arrives later by signal, so the cell they were opened for is remembered
 * in members. A chosen row or record is stored as an ID in the key field, while text without a row
 * and picked paths are committed as cell text. Quick find over the document's own records moves to
 * the chosen document instead.
 */
#include "client/header/headerlookup.h"

#include "client/data/dataglobals.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridfilter.h"
#include "client/grid/quickfind.h"
#include "client/header/fieldpathpicker.h"
#include "client/header/headerconst.h"
#include "client/header/headerrules.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QLineEdit>

namespace qel::header {

using layout::CellInfo;

// ---------------------------------------------------------------- look-up rows

HeaderLookup::HeaderLookup(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side)) {}

HeaderLookup::~HeaderLookup() = default;

// Callers test valid on the result and go no further without it, so a cell without a look-up needs
// no separate check.
grid::LinkSource HeaderLookup::source(const CellPtr& cell) const
{
    const SDObjectPtr& documents = m_side->source();
    if (!cell || !documents || !documents->Data())
        return {};
    if (cell->editKind() == kind::OwnList) {
        // The head table's own records, found by the cell's field.
        grid::LinkSource own;
        own.objectType = documents->Data()->TypeName();
        own.shownField = cell->expr();
        own.keyField = QStringLiteral("ID");
        own.filter = cell->text(CellInfo::ListFilter);
        // Without a table name or a field to show there is nothing to search, so the source is
        // marked as unusable here and not at the first query.
        own.valid = !own.objectType.isEmpty() && !own.shownField.isEmpty();
        return own;
    }
    // List cells with several values have no single row to look up; csvCompletion deals with their
    // text.
    if (cell->editKind() != celltype::LinkCombo)
        return {};
    const ds::CachePtr head = m_side->headCache();
    return grid::linkSourceOf(*cell, [&](const QString& link) {
        grid::LinkedField f;
        // An index of -1 covers both a missing head record and a field it does not have. The link
        // then comes back without a type or key column.
        const int i = head ? head->fieldIndex(link) : -1;
        if (i < 0)
            return f;
        f.objectType = head->fieldDefs()[std::size_t(i)].linkedType;
        // linkIdField expects a path, so the dot is added: the link "Customer" is asked for as
        // "Customer.".
        f.keyColumn = m_side->linkIdField(link + QLatin1Char('.'));
        return f;
    });
}

ds::CachePtr HeaderLookup::cache(const CellPtr& cell) const
{
    const auto rows = list(cell);
    return rows ? rows->cache() : nullptr;
}

std::unique_ptr<grid::LinkList> HeaderLookup::list(const CellPtr& cell) const
{
    const grid::LinkSource link = source(cell);
    if (!m_side->source() || !link.valid)
        return nullptr;
    // One number per cell position, distinct as long as the column stays below LookupKeyRow. If
    // the factor were 1000, row 2 and column 3 would give 2003.
    const int key = cell->number(CellInfo::Row) * LookupKeyRow + cell->number(CellInfo::Col);
    // Read into a local before the slot is cleared in the next step, so one requery request causes
    // one new read. A cell without a valid source returns earlier and keeps its request.
    const bool reread = cell->flag(CellInfo::NeedsRequery) || FormInfo::archiveSettingsStale();
    cell->setSlot(CellInfo::NeedsRequery, Variant(false));
    // The list filter is part of the layout; typed text never reaches it.
    return m_store.rows(key, link, m_side->source()->Data(), reread,
                        [this](const QString& type) { return archiveCondition(type); });
}

QString HeaderLookup::archiveCondition(const QString& objectType) const
{
    return m_h.DocOB()->GetArchiveFilter(objectType, QString());
}

std::optional<QString> HeaderLookup::csvCompletion(const CellPtr& cell, const QString& prefix) const
{
    if (!cell || !m_side->source() || !m_side->source()->Data())
        return std::nullopt;
    return grid::csvCompletion(m_side->source()->Data(), *cell, prefix,
                               [this](const QString& type) { return archiveCondition(type); });
}

std::optional<QString> HeaderLookup::criteria(const CellPtr& cell, const QString& typed, int op) const
{
    const grid::LinkSource link = source(cell);
    if (!link.valid)
        return std::nullopt;
    // The condition is on the shown field, not the key, because the user types what the list
    // displays.
    return findCriteria(link.shownField, op, typed);
}

std::optional<Variant> HeaderLookup::idOf(const CellPtr& cell, const QString& text) const
{
    // Looks for a row whose shown text equals the text. No look-up, no rows, no match and a failed
    // search all give nullopt, so callers cannot tell them apart.
    const auto condition = criteria(cell, text, findop::Equal);
    if (!condition)
        return std::nullopt;
    try {
        const ds::CachePtr rows = cache(cell);
        if (!rows || !rows->Find(*condition, 0))
            return std::nullopt;
        // Find has placed the rows on the match. The column is "ID" and not the source's keyField,
        // which names a field of the head record.
        return rows->Field(QStringLiteral("ID"));
    } catch (const Error&) {
        return std::nullopt;   // a text the look-up cannot search for matches nothing
    }
}

// ---------------------------------------------------------------- the drop-down

QRect HeaderLookup::globalRect(int row, int col) const
{
    return m_h.cellOnScreen(row, col);
}

bool HeaderLookup::dropDownOpen() const
{
    return m_drop && m_drop->isVisible();
}

void HeaderLookup::hideDropDown()
{
    if (m_drop)
        m_drop->hide();
}

bool HeaderLookup::openDropDown(int row, int col)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.DD_DropDownOpen"), Proc::LocalTop);
    return p.run(false, [&] {
        const CellPtr cell = m_h.aCells(row, col);
        const grid::LinkSource link = source(cell);
        if (!link.valid || m_h.DocOB()->DesignMode())
            return false;
        // An own list only moves the document: it needs no edit of the record.
        const bool ownList = cell->editKind() == kind::OwnList;
        // Asked before the rows are read and the editor is closed, so a refused edit leaves the
        // cell as it was.
        if (!ownList && !m_h.beginCellEdit(row, col, 0))
            return false;
        std::unique_ptr<grid::LinkList> rows = list(cell);
        if (!rows)
            return false;
        HeaderView* view = m_h.view();
        // Text typed into the cell's editor is where the search starts.
        QString typed;
        // The editor's text counts only if the editor belongs to this cell and the user changed
        // it; a stored text would otherwise start a search for itself. QLineEdit resets its
        // modified flag on setText, so the property is asked as well.
        if (auto* line = qobject_cast<QLineEdit*>(view->openEditor());
            line && m_h.currentRow() == row && m_h.currentCol() == col
            && (line->isModified() || line->property("qelTyped").toBool()))
            typed = line->text();
        // The typed text has to be taken before this, as the editor is gone afterwards.
        view->closeCellEditor(false);
        // The connections are made together with the drop-down. Made again at each opening, they
        // would handle one choice several times.
        if (!m_drop) {
            m_drop = new grid::DropDown(&m_h);
            m_drop->list()->installEventFilter(this);
            connect(m_drop, &grid::DropDown::chosen, this, [this](int chosenRow) {
                m_drop->hide();
                chooseRow(chosenRow);
                m_h.view()->setFocus();
            });
            connect(m_drop, &grid::DropDown::searchRefused, this, [this](const QString& reason) {
                m_side->setStatus(reason);
                docBeep();
            });
        }
        Variant stored;
        // Without a current record the stored ID stays empty, and the search for its row below
        // runs with that.
        if (const ds::CachePtr head = m_side->headCache(); head && !head->isBOF() && !head->isEOF())
            stored = head->Field(link.keyField);
        // Has to come before the rows are moved into the model, which leaves the local pointer
        // null.
        const int current = rows->rowOfId(stored);
        m_drop->model().setLinkList(std::move(rows));
        // chooseRow and enterInDropDown run after this call has returned and find their cell
        // through these two members.
        m_dropRow = row;
        m_dropCol = col;
        // Trimmed like the row text it is compared with in chooseRow, so spaces at the ends do not
        // count as a change.
        m_dropTextAtOpen = m_h.shownText(row, col).trimmed();
        m_h.CellSelect(row, col);
        m_drop->popup(globalRect(row, col), current);
        // Typed after the popup has been placed on the stored row, so the search moves on from
        // there.
        if (!typed.isEmpty())
            m_drop->typeText(typed);
        return true;
    });
}

bool HeaderLookup::eventFilter(QObject* object, QEvent* event)
{
    if (m_drop && object == m_drop->list() && event->type() == QEvent::KeyPress) {
        // Enter is held back only when enterInDropDown has dealt with it. Other keys, and an Enter
        // on text that a row matches, go on to the list.
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Proc p(m_side->bug(), QStringLiteral("QELHeader.DD_KeyDown"), Proc::LocalTop);
            if (p.run(false, [&] { return enterInDropDown(); }))
                return true;
        }
    }
    return QObject::eventFilter(object, event);
}

bool HeaderLookup::enterInDropDown()
{
    // Once the link form for the typed text is pending, the header moves on
    // (the message comes back before the form opens).
    m_side->postLinkFormKey();
    const QString typed = m_drop->searchText();
    // Text with a matching row is an ordinary choice and is left to the list. The steps below are
    // for text that no row matches.
    if (typed.isEmpty() || m_drop->model().find(typed, 0) >= 0)
        return false;
    const int row = m_dropRow, col = m_dropCol;
    QString error;
    if (!m_h.acceptsText(row, col, typed, &error)) {
        // Refused: the list stays open on the typed text, with the reason.
        m_side->refuse(error);
        m_side->setStatus(error);
        Q_EMIT m_h.CellError(row, col, error);
        docBeep();
        return true;
    }
    m_drop->hide();
    // There is no row to take an ID from, so the text itself is committed, unlike in chooseRow.
    m_h.commitCellText(row, col, typed);
    m_h.view()->setFocus();
    return true;
}

bool HeaderLookup::chooseRow(int listRow)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.DD_DropDownClose"), Proc::LocalTop);
    return p.run(false, [&] {
        const CellPtr cell = m_h.aCells(m_dropRow, m_dropCol);
        grid::LinkList* rows = m_drop ? m_drop->model().linkList() : nullptr;
        // The cell is looked up again by position and may be gone by now. Valid rows run from 0 to
        // count - 1: in a list of 5, row 5 is refused.
        if (!cell || !rows || listRow < 0 || listRow >= rows->count())
            return false;
        // The text the cell had: nothing changes and nothing is announced.
        if (rows->textAt(listRow).trimmed() == m_dropTextAtOpen)
            return true;
        const grid::LinkSource link = source(cell);
        const Variant id = rows->idAt(listRow);
        // A row without an ID cannot be stored as a link, so the choice is turned down.
        if (!link.valid || id.isEmpty() || id.isNull())
            return false;
        // The right to edit is checked again, since it may have changed while the list was open.
        // An own list is exempt because it edits no record.
        if (cell->editKind() != kind::OwnList && (!cell->editable() || !m_h.Editable()))
            return false;
        return m_side->store(m_dropRow, m_dropCol, cell, link.keyField, id);
    });
}

// ---------------------------------------------------------------- quick find

bool HeaderLookup::invokeQFind(bool fromRegister)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.InvokeQFind"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const grid::QuickFindDialog& dialog = grid::quickFindDialog();
        const int row = m_h.currentRow(), col = m_h.currentCol();
        const CellPtr cell = m_h.aCells(row, col);
        const ds::CachePtr head = m_side->headCache();
        const SDObjectPtr& source_ = m_side->source();
        // All of these are needed in both modes below; without one of them quick find does not
        // start and the result is false.
        if (!dialog || !cell || !head || !source_ || !source_->Data())
            return false;
        const QString expr = cell->expr();
        grid::QuickFindRequest request;
        // The last part of the path: "Customer.Name" gives "Name". Without a dot lastIndexOf
        // returns -1, so mid starts at 0 and the whole expression is kept.
        request.field = expr.mid(expr.lastIndexOf(QLatin1Char('.')) + 1);
        const DataGlobalsPtr g = m_h.DocOB()->GData();
        request.caption = UIStrings::GetUIString(textid::Find) + QStringLiteral(": ") + pathCaption(g, expr);
        request.fieldCaption = pathCaption(g, request.field);
        request.fromRegister = fromRegister;
        const ds::CachePtr documents = source_->Data();
        // A chosen document other than the shown one becomes the shown one.
        const auto moveTo = [&](const Variant& id) {
            const int32_t chosen = id.toLongOr(0);
            // An ID of 0 is no choice, and the document already shown is not loaded a second time.
            if (chosen == 0 || chosen == head->Field(QStringLiteral("ID")).toLongOr(0))
                return;
            // Find puts the rows on the chosen record, for example with "ID=42", and the bookmark
            // taken right after it tells Refresh which one to show.
            if (documents->Find(QStringLiteral("ID=") + QString::number(chosen), 0))
                m_h.Refresh(source_, documents->Bookmark(), Variant());
        };
        // Lowers the flag on each way out, also when the dialog throws.
        struct Active {
            bool& flag;
            ~Active() { flag = false; }
        } active{m_quickFindActive};
        m_quickFindActive = true;
        if (fromRegister) {
            // The register's rows that have a value in the cell's field.
            const QString field = cell->text(CellInfo::FieldName).isEmpty() ? expr : cell->text(CellInfo::FieldName);
            // Narrows the filter of the document's own rows, not of a copy, and returns the old
            // filter so that it can be put back after the dialog.
            const QString oldFilter = grid::narrowToFilled(documents, field);
            request.rows = documents;
            request.filter = documents->Filter();
            request.startId = head->Field(QStringLiteral("ID"));
            const grid::QuickFindAnswer answer = dialog(request);
            // Put back before moveTo, so the chosen ID is searched for and shown under the
            // register's usual filter. An unchanged filter is not set again.
            if (documents->Filter() != oldFilter)
                documents->setFilter(oldFilter);
            if (answer.isChosen())
                moveTo(answer.id);
            return true;
        }
        const grid::LinkSource link = source(cell);
        request.filter = cell->text(CellInfo::ListFilter);
        request.rows = cache(cell);
        if (!link.valid || !request.rows)
            return false;
        // These rows are documents, so the search starts at the shown one and a choice moves
        // there; no field is written.
        if (cell->editKind() == kind::OwnList) {
            request.startId = head->Field(QStringLiteral("ID"));
            if (const grid::QuickFindAnswer answer = dialog(request); answer.isChosen())
                moveTo(answer.id);
            return true;
        }
        request.startId = head->Field(link.keyField);
        const grid::QuickFindAnswer answer = dialog(request);
        // Lowered before the store, so code that runs during the write no longer sees quick find
        // as active. The guard lowers it once more at the end, which changes nothing.
        m_quickFindActive = false;
        if (!answer.isChosen() || answer.id.toText() == request.startId.toText())
            return true;
        // Checked only after the dialog, so a read-only cell can still be searched; the choice is
        // then dropped and the result is still true.
        if (!cell->editable() || !m_h.Editable())
            return true;
        m_side->store(row, col, cell, link.keyField, answer.id);
        return true;
    });
}

// ---------------------------------------------------------------- the field-path picker

void HeaderLookup::openPathPicker(int row, int col, const CellPtr& cell, const QString& current)
{
    // The click that closed the picker does not open it again.
    constexpr qint64 ReopenGuardMs = 864;
    // The guard applies to the same cell only. A click 200 ms after the picker lost its focus is
    // ignored, one after 1000 ms opens it again, and another cell opens at once.
    if (m_pathPicker && m_pathCol == col && m_pathRow == row && m_pathPicker->LastDeactivate().isValid()
        && m_pathPicker->LastDeactivate().msecsTo(QDateTime::currentDateTimeUtc()) < ReopenGuardMs)
        return;
    // The cell's script decides whether it offers a tree now.
    if (!m_side->runScript(cell->text(CellInfo::Script), cell).isTrue() || !m_side->source())
        return;
    // One picker serves all cells. Its handler reads the row and column at the moment of the
    // choice, so a single connection is enough.
    if (!m_pathPicker) {
        m_pathPicker = new FieldPathPicker(&m_h);
        connect(m_pathPicker, &FieldPathPicker::chosen, this, [this](const QString& path) {
            Proc p(m_side->bug(), QStringLiteral("QELHeader.Tree_Chosen"), Proc::LocalTop);
            p.run([&] {
                m_h.commitCellText(m_pathRow, m_pathCol, path);
                m_h.view()->setFocus();
            });
        });
    }
    const DataGlobalsPtr g = m_h.DocOB()->GData();
    // The lambda holds its own copy of the pointer, because the picker may call it after this
    // method has returned. Without data globals the names are shown untranslated.
    m_pathPicker->setTranslate([g](const QString& name) {
        return g ? g->Translate(name, 2, UIStrings::UILanguage()) : name;
    });
    m_pathPicker->setChoices(cell->flag(CellInfo::FolderSelect), cell->flag(CellInfo::OfferID));
    if (!m_pathPicker->CreateTree(m_side->source()->Server(), cell->text(CellInfo::TreeObjectName),
                                  cell->number(CellInfo::TreeAttributes)))
        return;
    // Set only once the tree has been made, so a failed attempt keeps the previous cell, and
    // before the popup, because the choice is committed to this position.
    m_pathRow = row;
    m_pathCol = col;
    // Under the cell, or above it where the screen ends.
    const QRect rect = globalRect(row, col);
    // For a cell with top 960 and bottom 979 the picker starts at 980. At a height of 300 it would
    // reach 1280, past a screen bottom of 1079, so it moves up to 960 - 300 - 1 = 659.
    QPoint at = rect.bottomLeft() + QPoint(-2, 1);
    if (const QScreen* screen = m_h.view()->screen();
        screen && at.y() + m_pathPicker->height() > screen->geometry().bottom())
        at.setY(rect.top() - m_pathPicker->height() - 1);
    m_pathPicker->popup(at, rect.width(), current);
}

}  // namespace qel::header
