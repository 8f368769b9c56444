// The header's edit pipeline, look-up lists, navigation, keys and cell
// buttons.
#include "client/header/qelheader.h"

#include "client/document/cellcheck.h"
#include "client/document/docsupport.h"

#include "client/data/dataglobals.h"
#include "client/document/cellcheck.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "client/grid/gridbutton.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridfilter.h"
#include "client/grid/gridlookup.h"
#include "client/grid/memoeditor.h"
#include "client/header/datepicker.h"
#include "client/header/fieldpathpicker.h"
#include "client/header/headerbuttons.h"
#include "client/header/headerconst.h"
#include "client/header/headerkeys.h"
#include "client/header/headerlinks.h"
#include "client/header/headerlookup.h"
#include "client/header/headerrates.h"
#include "client/header/headerview.h"
#include "client/grid/quickfind.h"
#include "components/dataserver/server/params.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/keys.h"
#include "shared/datetyping.h"
#include "shared/filedialog.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QRandomGenerator>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

namespace qel {

using header::CellPtr;
using layout::CellInfo;
namespace key = keys::vk;
namespace shiftkey = keys::shift;

namespace {
// Rows a link combo's drop-down shows at most.
constexpr int MaxLookupRows = 500;

bool isLinkPath(const QString& expr)
{
    return expr.indexOf(QLatin1Char('.'), 1) > 0;
}

QString notInList()
{
    return UIStrings::GetUIString(grid::textid::NotInList);
}
}  // namespace

// ---------------------------------------------------------------- editing

bool QELHeader::beginCellEdit(int row, int col, int keyAscii)
{
    const CellPtr cell = aCells(row, col);
    if (!cell || !Editable() || m_doc->DesignMode())
        return false;
    if (!cell->editable() || !(cell->visible() || m_doc->ViewAllFieldsMode()))
        return false;
    const int kind = cell->editKind();
    if (kind == celltype::Label || kind == celltype::Expression)
        return false;
    // A multi-link cell opens by its button, never by typing.
    if (kind == celltype::MultiLink && keyAscii != 0)
        return false;
    if (const QString when = cell->text(CellInfo::When); !when.isEmpty() && !runScript(when, cell).isTrue())
        return false;
    runEntryScript(cell);
    m_changedByOpenEdit = false;
    if (keyAscii != 0) {
        cell->setSlot(CellInfo::CellChanged, Variant(true));
        if (!m_doc->isChanged) {
            announce();
            m_changedByOpenEdit = true;
        }
    }
    return true;
}

void QELHeader::editCancelled()
{
    if (!m_changedByOpenEdit)
        return;
    // Only the dropped typing changed the document: it is as it was.
    m_changedByOpenEdit = false;
    if (const CellPtr cell = CurrentCellInfo())
        cell->setSlot(CellInfo::CellChanged, Variant(false));
    m_doc->isChanged = false;
    m_doc->NotifyContainer(QStringLiteral("HeaderDataRestored"));
}

void QELHeader::runEntryScript(const CellPtr& cell)
{
    const QString script = cell->text(CellInfo::Script);
    const int type = cell->type();
    static const int scripted[] = {celltype::Data,     celltype::Link,     celltype::CsvList, header::kind::OwnList,
                                   celltype::LinkCombo, celltype::Memo,    celltype::FileName, celltype::FolderName,
                                   celltype::Currency, celltype::RefCurrency, celltype::Address};
    if (script.isEmpty() || std::find(std::begin(scripted), std::end(scripted), type) == std::end(scripted))
        return;
    if (!cell->flag(CellInfo::NeedsRequery) && !(type == celltype::Data && cell->flag(CellInfo::Refresh)))
        return;
    // A look-up cell keeps the mark: its list is read again at its next opening.
    if (type != header::kind::OwnList && type != celltype::LinkCombo)
        cell->setSlot(CellInfo::NeedsRequery, Variant(false));
    runScript(script, cell);
    // The script may have given the cell another edit kind for this record.
    const int kind = scriptOwner()->scriptCell().editKind;
    if (kind != cell->editKind())
        cell->setSlot(CellInfo::EditKind, Variant(kind));
}

QELHeader::Conversion QELHeader::convert(const CellPtr& cell, const QString& typed) const
{
    Conversion out;
    if (!cell) {
        out.error = notInList();
        return out;
    }
    const int kind = cell->editKind();
    QString text = typed;
    const int dataType = cell->dataType();
    if (dataType == datatype::Text)
        text = text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    else if (dataType == datatype::Memo && text.trimmed().isEmpty())
        text.clear();
    const QString expr = cell->expr();
    out.field = cell->text(CellInfo::FieldName).isEmpty() ? expr : cell->text(CellInfo::FieldName);

    if (kind == celltype::LinkCombo || kind == header::kind::OwnList) {
        // The ID of the look-up row whose shown text is the typed one.
        if (text.trimmed().isEmpty()) {
            out.value = Variant::null();
            out.ok = true;
        } else if (const auto id = m_lookup->idOf(cell, text.trimmed())) {
            out.value = *id;
            out.ok = true;
        } else if (kind == celltype::LinkCombo && header::LinkForms::hasLinkForm(cell)) {
            out.opensLinkForm = true;
        } else {
            out.error = notInList();
        }
        if (kind == celltype::LinkCombo && isLinkPath(expr))
            out.field = m_lookup->source(cell).keyField;
        return out;
    }
    if (isLinkPath(expr) || expr.startsWith(QLatin1Char('@'))) {
        // A path through a link is chosen through its look-up, not typed.
        out.error = notInList();
        return out;
    }
    if ((kind == celltype::YesNo || kind == celltype::Select) && cell->listItems() && cell->listItems()->count() > 0) {
        const Variant key = cell->listItems()->keyOf(text);
        if (key.isEmpty() && !text.isEmpty()) {
            out.error = notInList();
            return out;
        }
        out.value = text.isEmpty() ? Variant::null() : key;
        out.ok = true;
        return out;
    }
    if (kind == celltype::YesNo) {
        const cellvalue::Typed t = cellvalue::convertTyped(datatype::Boolean, text);
        out.ok = t.ok();
        out.value = t.value.isNull() ? Variant(false) : t.value;
        if (!out.ok)
            out.error = cellvalue::misfitText(t.misfit, cell.get());
        return out;
    }
    if (kind == celltype::CsvList && !cell->text(CellInfo::ListShowTable).isEmpty()) {
        const DataGlobalsPtr g = m_doc->GData();
        if (!g) {
            out.error = notInList();
            return out;
        }
        QString save = cell->text(CellInfo::ListSave);
        QString shown = cell->text(CellInfo::ListShowField);
        out.value = Variant(g->TranslateList(text, cell->text(CellInfo::ListShowTable),
                                             shown.isEmpty() ? QStringLiteral("ID") : shown,
                                             save.isEmpty() ? QStringLiteral("ID") : save,
                                             cell->text(CellInfo::ListFilter)));
        out.ok = true;
        return out;
    }
    // Direct values: converted by the field's data type; a number cell takes
    // plain arithmetic, nothing typed is ever run as a script.
    const cellvalue::Typed t = cellvalue::typedForCell(*cell, text);
    if (!t.ok()) {
        out.error = cellvalue::misfitText(t.misfit, cell.get());
        return out;
    }
    out.value = t.value;
    out.ok = true;
    return out;
}

bool QELHeader::acceptsText(int row, int col, const QString& text, QString* error) const
{
    const Conversion c = convert(aCells(row, col), text);
    if (!c.ok && !c.opensLinkForm && error)
        *error = c.error;
    return c.ok || c.opensLinkForm;
}

void QELHeader::noteTyping()
{
    if (!m_doc->isChanged)
        announce();
}

std::optional<std::pair<int, int>> QELHeader::positionOf(const CellPtr& cell) const
{
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < ColumnsNr(); ++c)
            if (aCells(r, c) == cell)
                return std::make_pair(r, c);
    return std::nullopt;
}

QRect QELHeader::cellOnScreen(int row, int col) const
{
    const QRect rect = m_view->visualRect(m_model->index(row, col));
    return QRect(m_view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

QString QELHeader::fieldCaption(int row, int col) const
{
    for (int c = col - 1; c >= 0; --c)
        if (const CellPtr cell = aCells(row, c); cell && cell->type() == celltype::Label) {
            QString label = shownText(row, c).trimmed();
            while (label.endsWith(QLatin1Char(':')))
                label.chop(1);
            if (!label.isEmpty())
                return label;
            break;
        }
    const CellPtr cell = aCells(row, col);
    return cell ? cell->expr() : QString();
}

bool QELHeader::commitCellText(int row, int col, const QString& text)
{
    Proc p(m_bug, QStringLiteral("QELHeader.HG_AfterColUpdate"));
    return p.run(false, [&] {
        const CellPtr cell = aCells(row, col);
        if (!cell || !cell->editable() || !Editable() || m_lookup->quickFindActive())
            return false;
        const Conversion c = convert(cell, text);
        if (c.opensLinkForm) {
            // The cell keeps its value; the link form opens after the edit ends.
            m_links->markPending(row, col);
            postInternal(header::msg::OpenLinkForm);
            return false;
        }
        if (!c.ok) {
            m_cellError = c.error;
            Q_EMIT CellError(row, col, c.error);
            docBeep();
            return false;
        }
        return storeCellValue(row, col, cell, c.field, c.value);
    });
}

bool QELHeader::storeCellValue(int row, int col, const CellPtr& cell, const QString& field, const Variant& value)
{
    const ds::CachePtr cache = headCache();
    if (!cache)
        return false;
    if (cell->editKind() == header::kind::OwnList) {
        // Choosing a record of the head table moves the document to it.
        const int32_t id = value.toLongOr(0);
        const ds::CachePtr base = m_source->Data();
        if (id != 0 && base->Find(QStringLiteral("ID=") + QString::number(id), 0)) {
            Refresh(m_source, base->Bookmark(), Variant());
            return true;
        }
        RefreshData(cell->expr());
        return true;
    }
    // A document's currency or deal date changed: its rates are checked again.
    bool recheck = false;
    if (m_doc->isDocFunc && field.compare(QLatin1String("IDGRCurrency"), Qt::CaseInsensitive) == 0
        && cache->Field(field).toLongOr(0) != value.toLongOr(0)) {
        m_rates->backup(true);
        recheck = true;
    } else if (m_doc->isDocFunc && field.compare(QLatin1String("DocDate"), Qt::CaseInsensitive) == 0
               && cache->fieldIndex(QStringLiteral("IDGRCurrency")) >= 0
               && cache->Field(QStringLiteral("IDGRCurrency")).toLongOr(0) != 0
               && cache->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0) != 0) {
        m_rates->backup(false);
        recheck = true;
    }
    try {
        cache->setField(field, value);
    } catch (const Error& e) {
        m_cellError = e.description();
        Q_EMIT CellError(row, col, m_cellError);
        docBeep();
        return false;
    }
    m_cellError.clear();
    m_changedByOpenEdit = false;
    cell->setSlot(CellInfo::CellChanged, Variant(false));
    announce();
    validateCell(cell);
    if (recheck)
        postInternal(header::msg::CurrencyCheck);
    RefreshData(isLinkPath(cell->expr()) ? cell->expr().left(cell->expr().indexOf(QLatin1Char('.')) + 1)
                                         : cell->expr());
    return true;
}

void QELHeader::validateCell(const CellPtr& cell)
{
    const QString valid = cell->text(CellInfo::Valid);
    if (valid.isEmpty())
        return;
    const bool ok = runScript(valid, cell).isTrue();
    if (const ds::CachePtr cache = headCache())
        cache->setField(QLatin1String(header::ValidPrefix) + QString::number(cell->number(CellInfo::Row))
                            + QLatin1Char('@') + QString::number(cell->number(CellInfo::Col)),
                        Variant(ok));
    // The script may have filled in other fields (a partner's terms, the
    // due date, the totals): every cell shows the record as it is now.
    RefreshData();
}

// ---------------------------------------------------------------- look-ups

QString QELHeader::linkIdField(const QString& expr) const
{
    const QString link = expr.left(expr.indexOf(QLatin1Char('.'), 1));
    const ds::CachePtr cache = headCache();
    const int i = cache ? cache->fieldIndex(link) : -1;
    if (i >= 0 && !cache->fieldDefs()[std::size_t(i)].linkColumn.isEmpty())
        return cache->fieldDefs()[std::size_t(i)].linkColumn;
    return QStringLiteral("ID") + link;
}

std::optional<QString> QELHeader::csvCompletion(const CellPtr& cell, const QString& prefix) const
{
    return m_lookup->csvCompletion(cell, prefix);
}

bool QELHeader::typeAhead(QLineEdit* editor, QChar key)
{
    const CellPtr cell = aCells(currentRow(), currentCol());
    if (!cell)
        return false;
    if (cell->editKind() == celltype::LinkCombo && key.isPrint() && editor && m_lookup->source(cell).valid) {
        // Text typed into a link cell narrows its list as the user types:
        // the list opens with the editor's text and the key as its search.
        editor->insert(QString(key));
        editor->setModified(true);
        return OpenDropDown(currentRow(), currentCol());
    }
    return grid::typeAheadInEditor(editor, *cell, cell->editKind(), key,
                                   [&](const QString& prefix) { return csvCompletion(cell, prefix); });
}

std::optional<QString> QELHeader::lookupCriteria(const CellPtr& cell, const QString& typed, int op) const
{
    return m_lookup->criteria(cell, typed, op);
}

std::vector<header::ValueRow> QELHeader::listOf(const CellPtr& cell)
{
    std::vector<header::ValueRow> rows;
    if (!cell)
        return rows;
    const int kind = cell->editKind();
    if (kind == celltype::YesNo) {
        rows = {{UIStrings::GetUIString(header::textid::Yes), Variant(true)},
                {UIStrings::GetUIString(header::textid::No), Variant(false)}};
        return rows;
    }
    if (const auto items = cell->listItems(); items && items->count() > 0) {
        VariantArray a({{0, items->count()}, {0, 2}});
        for (int i = 0; i < items->count(); ++i) {
            a.at({i, 0}) = Variant(items->items()[std::size_t(i)].text);
            a.at({i, 1}) = items->items()[std::size_t(i)].value;
        }
        return header::valueList(Variant(a));
    }
    if (kind == celltype::LinkCombo || kind == header::kind::OwnList) {
        try {
            const ds::CachePtr cache = m_lookup->cache(cell);
            if (!cache)
                return rows;
            const QString shown = m_lookup->source(cell).shownField;
            int n = 0;
            for (cache->MoveFirst(); !cache->isEOF() && n < MaxLookupRows; cache->MoveNext(), ++n)
                rows.push_back({cache->Field(shown).toText(), cache->Field(QStringLiteral("ID"))});
        } catch (const Error&) {
            reportIgnoredError();   // the list shows the rows read so far
        }
    }
    return rows;
}

// ---------------------------------------------------------------- navigation

int QELHeader::currentRow() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

int QELHeader::currentCol() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
}

bool QELHeader::enterable(const CellPtr& cell, bool forward)
{
    if (!cell)
        return false;
    const bool shown = cell->visible() || m_doc->ViewAllFieldsMode();
    if (!Editable())
        return cell->type() != celltype::Label && shown;
    if (!cell->editable() || !shown || cell->type() == celltype::Label)
        return false;
    if (forward && cell->flag(CellInfo::Skip))
        return false;
    return runScript(cell->text(CellInfo::When), cell).isTrue();
}

CellPtr QELHeader::NextCell(int row, int col)
{
    const int rows = displayRows(), cols = ColumnsNr();
    int r = row, c = col + 1;
    if (row < 0) {
        r = 0;
        c = 0;
    }
    for (; r < rows; ++r, c = 0)
        for (; c < cols; ++c)
            if (const CellPtr cell = aCells(r, c); enterable(cell, true))
                return cell;
    return nullptr;
}

CellPtr QELHeader::PrevCell(int row, int col)
{
    const int cols = ColumnsNr();
    int r = std::min(row, displayRows() - 1), c = col - 1;
    if (row >= displayRows())
        c = cols - 1;
    for (; r >= 0; --r, c = cols - 1)
        for (; c >= 0; --c)
            if (const CellPtr cell = aCells(r, c); enterable(cell, false))
                return cell;
    return nullptr;
}

void QELHeader::CellSelect(int row, int col)
{
    const QModelIndex i = m_model->index(row, col);
    if (i.isValid())
        m_view->setCurrentIndex(i);
}

CellPtr QELHeader::moveOn(int row, int col, bool back)
{
    m_moveDirection = back ? -1 : 1;
    const CellPtr next = back ? PrevCell(row, col) : NextCell(row, col);
    m_moveDirection = 0;
    if (next)
        CellSelect(next->number(CellInfo::Row), next->number(CellInfo::Col));
    return next;
}

bool QELHeader::hasButton(int row, int col) const
{
    return m_buttons->hasButton(row, col);
}

bool QELHeader::handleKeyDown(int keyCode, int shiftState)
{
    return m_keys->handle(keyCode, shiftState);
}

QString QELHeader::FilterBySel(const QString& alias, const CellPtr& given, const QString& value)
{
    Proc p(m_bug, QStringLiteral("QELHeader.FilterBySel"));
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&] {
        const CellPtr cell = given ? given : CurrentCellInfo();
        const ds::CachePtr cache = headCache();
        if (!cell || !cache || cell->type() == 0)
            return QString();
        grid::FilterInput in;
        in.qualifier = alias;
        in.field = cell->expr();
        in.dataType = cell->dataType();
        in.cellType = cell->type();
        in.onDisplay = cell->text(CellInfo::OnDisplay);
        in.objectType = cache->TypeName();
        in.items = cell->listItems();
        in.linkKeyField = cell->text(CellInfo::LinkKeyField);
        if (const auto connection = cache->Connection())
            in.dbKind = connection->DBKind();
        // Display-script and structure cells compare the stored value.
        if (!cache->isBOF() && !cache->isEOF() && cache->fieldIndex(cell->expr()) >= 0
            && (!in.onDisplay.isEmpty() || cell->type() == celltype::Structure))
            in.stored = cache->Field(cell->expr());
        if (given) {
            in.value = value;
            in.selected = value;
        } else {
            in.value = shownText(currentRow(), currentCol()).trimmed();
            if (auto* line = qobject_cast<QLineEdit*>(m_view->openEditor())) {
                in.value = line->text();
                if (line->hasSelectedText()) {
                    in.selected = line->selectedText();
                    in.selStart = line->selectionStart();
                }
            }
        }
        const grid::FilterResult r = grid::filterBySelection(in);
        if (r.refused) {
            setStatus(r.error);
            return QString();
        }
        return r.condition;
    });
}

bool QELHeader::proposeNextCode(QLineEdit* editor)
{
    Proc p(m_bug, QStringLiteral("QELHeader.NextFreeCode"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const CellPtr cell = CurrentCellInfo();
        const ds::CachePtr cache = headCache();
        if (!cell || !cache || cache->isBOF() || cache->isEOF() || !cell->editable() || !Editable()
            || cell->expr().compare(QLatin1String("CODE"), Qt::CaseInsensitive) != 0)
            return false;
        const QString table = m_source && m_source->Data() ? m_source->Data()->TypeName() : cache->TypeName();
        if (!docsupport::isRegisterType(table))
            return false;
        const QString typed = editor ? editor->text() : cache->Field(cell->expr()).toText();
        const QString next = UIGlobalCells::NextFreeCode(typed, table, QStringLiteral("CODE"));
        if (next.isEmpty())
            return false;
        if (!editor) {
            const QModelIndex at = m_view->currentIndex();
            if (!at.isValid() || !m_view->editCell(at))
                return false;
            editor = qobject_cast<QLineEdit*>(m_view->openEditor());
            if (!editor)
                return false;
        }
        editor->setText(next);
        editor->setModified(true);
        editor->selectAll();
        return true;
    });
}

// ---------------------------------------------------------------- cell buttons

bool QELHeader::openCellFile(int row, int col)
{
    return m_buttons->openCellFile(row, col);
}

void QELHeader::buttonClick(int row, int col, bool keyOpen)
{
    m_buttons->click(row, col, keyOpen);
}

// ---------------------------------------------------------------- quick find

bool QELHeader::InvokeQFind(bool fromRegister)
{
    return m_lookup->invokeQFind(fromRegister);
}

// ---------------------------------------------------------------- the field-path picker

// ---------------------------------------------------------------- the drop-down

bool QELHeader::CheckOpenCombos() const
{
    return m_lookup->dropDownOpen();
}

grid::DropDown* QELHeader::dropDown() const
{
    return m_lookup->dropDown();
}

header::FieldPathPicker* QELHeader::pathPicker() const
{
    return m_lookup->pathPicker();
}

bool QELHeader::OpenDropDown(int row, int col)
{
    return m_lookup->openDropDown(row, col);
}

bool QELHeader::chooseDropRow(int listRow)
{
    return m_lookup->chooseRow(listRow);
}

// ---------------------------------------------------------------- the cell menu

void QELHeader::cellMenu(int row, int col, const QPoint& globalPos)
{
    const CellPtr cell = aCells(row, col);
    if (!cell || cell->editKind() == celltype::Label)
        return;
    const QString text = shownText(row, col).trimmed();
    auto* line = qobject_cast<QLineEdit*>(m_view->openEditor());
    const bool edited = line && currentRow() == row && currentCol() == col && Editable() && cell->editable();
    header::MenuContext context;
    context.editedCell = edited;
    context.selection = edited && line->hasSelectedText();
    context.clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
    context.cellText = !text.isEmpty();
    context.feature = !cell->feature().isEmpty();
    struct Item {
        int item;
        int textId;
    };
    static const Item items[] = {
        {header::menuitem::Cut, header::textid::MenuCut},       {header::menuitem::Copy, header::textid::MenuCopy},
        {header::menuitem::Paste, header::textid::MenuPaste},   {header::menuitem::Delete, header::textid::MenuDelete},
        {0, 0},
        {header::menuitem::Find, header::textid::MenuFind},     {header::menuitem::Filter, header::textid::MenuFilter},
        {0, 0},
        {header::menuitem::HideShow, header::textid::MenuHideShow},
        {header::menuitem::Describe, header::textid::MenuDescribe},
        {0, 0},
    };
    QMenu menu(this);
    for (const Item& i : items) {
        if (i.item == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(UIStrings::GetUIString(i.textId));
        a->setData(i.item);
        a->setEnabled(header::menuItemEnabled(i.item, context));
    }
    menu.addAction(cell->expr())->setEnabled(false);
    const QAction* chosen = menu.exec(globalPos);
    if (chosen)
        runMenuItem(chosen->data().toInt(), cell, text, edited);
}

void QELHeader::runMenuItem(int item, const CellPtr& cell, const QString& cellText, bool editedCell)
{
    auto* line = editedCell ? qobject_cast<QLineEdit*>(m_view->openEditor()) : nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (item) {
    case header::menuitem::Cut:
        if (line) {
            clipboard->setText(line->selectedText());
            line->insert(QString());
        }
        return;
    case header::menuitem::Copy:
        clipboard->setText(line ? line->selectedText() : cellText);
        return;
    case header::menuitem::Paste:
        if (line)
            line->insert(clipboard->text());
        return;
    case header::menuitem::Delete:
        if (line)
            line->insert(QString());
        return;
    case header::menuitem::Find:
        commandRegistry().Execute(QStringLiteral("cmdEditFind"),
                                  editedCell ? Args{} : Args{Variant(ObjectPtr(cell)), Variant(cellText), Variant(QStringLiteral("DocHead"))});
        return;
    case header::menuitem::Filter:
        commandRegistry().Execute(QStringLiteral("cmdFilterBySel"),
                                  editedCell ? Args{} : Args{Variant(ObjectPtr(cell)), Variant(cellText)});
        return;
    case header::menuitem::HideShow:
        commandRegistry().Execute(QStringLiteral("cmdViewFormProps"), Args{Variant(ObjectPtr(cell))});
        return;
    case header::menuitem::Describe:
        EditFieldDescription(cell);
        return;
    default:
        return;
    }
}

bool QELHeader::EditFieldDescription(const CellPtr& cell)
{
    if (!cell)
        return false;
    try {
        const QString old = cell->text(CellInfo::Description).trimmed();
        const std::optional<std::pair<int, int>> at = positionOf(cell);
        const QString caption = UIStrings::GetUIString(header::textid::DescriptionFor)
                                + (at ? fieldCaption(at->first, at->second) : cell->expr());
        QString text = old;
        bool chosen = false;
        if (editMemo) {
            chosen = editMemo(text, caption, false, false);
        } else {
            grid::MemoEditor editor(this);
            editor.setWindowTitle(caption);
            editor.setText(old);
            if (at)
                editor.placeOver(cellOnScreen(at->first, at->second));
            editor.exec();
            chosen = !editor.Canceled();
            text = editor.Text();
        }
        text = text.trimmed();
        if (!chosen || text == old)
            return true;
        cell->setSlot(CellInfo::Description, Variant(text));
        if (const FormInfoPtr form = m_doc->FInfo())
            if (const DataGlobalsPtr g = m_doc->GData())
                form->SaveFDescription(*g, ObjectPtr(cell), QString());
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

}  // namespace qel
