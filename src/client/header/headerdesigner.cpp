/*
 * Lets a form designer read and change the header's layout while it is shown, working on the
 * current cell or, for the sheet group, on the sheet. Calls arrive with a group and a property
 * name; cell properties and the grid's size are handled here, and the remaining sheet requests are
 * passed to the sheet's own object if it still exists. A change is written to the cell, then to
 * the display array, and the model and the property browser are told afterwards. Structural
 * changes also hand the cell array back to the layout and the packing. Successful changes
 * generally mark the layout as changed on the script owner, or on the document when there is none.
 */
#include "client/header/headerdesigner.h"

#include "client/header/qelheader.h"

#include "client/data/datamap.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/header/headerconst.h"
#include "client/header/headerview.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/namecaptions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace qel::header {

using header::CellPtr;
using layout::CellInfo;

namespace {

using header::IdentifierLanguage;
// The two groups are combined with a bitwise or when the property browser is bound, and are
// compared singly everywhere else.
constexpr int32_t CellGroup = propgroup::Field;
constexpr int32_t SheetGroup = propgroup::Page;

bool isProp(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Text properties stored as they are, and whether changing them makes the list be read again.
struct TextProp {
    const char* name;
    // The CellInfo slot the text is kept in.
    int slot;
    // When true, ChangeProp also raises NeedsRequery on the cell.
    bool requery;
};
// ReadProp and ChangeProp both search this table, so a row added here becomes readable and
// writable at once. Names tested earlier in those methods, such as Type and Expr, would hide a row
// of the same name.
constexpr TextProp TextProps[] = {
    {"Format", CellInfo::Format, false},     {"Valid", CellInfo::Valid, false},
    {"OnGetStyle", CellInfo::OnGetStyle, false}, {"When", CellInfo::When, false},
    {"Script", CellInfo::Script, true},      {"OnDisplay", CellInfo::OnDisplay, true},
    {"CellStyle", CellInfo::CellStyle, false},
};

// Returns null for a name outside the table, which lets the callers go on to their other names.
// The result points into the constant table and stays valid.
const TextProp* textProp(const QString& name)
{
    for (const TextProp& p : TextProps)
        if (isProp(name, p.name))
            return &p;
    return nullptr;
}

// The designer's groups of cell types.
enum class TypeGroup { None, Label, Plain, YesNo, Formula, Link, Structure, OwnList };

// The switches below work on these groups, so a new cell type has to be placed here first. A type
// left out falls to None, for which type, expression and lock changes are refused.
TypeGroup groupOf(int type)
{
    switch (type) {
    case celltype::Label: return TypeGroup::Label;
    case celltype::YesNo: return TypeGroup::YesNo;
    case celltype::Expression: return TypeGroup::Formula;
    case celltype::Link:
    case celltype::LinkCombo:
    case celltype::MultiLink: return TypeGroup::Link;
    case celltype::Structure: return TypeGroup::Structure;
    case header::kind::OwnList: return TypeGroup::OwnList;
    case celltype::Data:
    case celltype::CsvList:
    case celltype::Select:
    case celltype::Memo:
    case celltype::Currency:
    case celltype::FileName:
    case celltype::RefCurrency:
    case celltype::Address:
    case celltype::FolderName: return TypeGroup::Plain;
    default: return TypeGroup::None;
    }
}

// An expression such as "Customer.Name" or "@valid@3@2" is not looked up as a field of the head
// record.
bool isPath(const QString& expr)
{
    return expr.contains(QLatin1Char('.')) || expr.startsWith(QLatin1Char('@'));
}

}  // namespace

HeaderDesigner::HeaderDesigner(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side))
{
}

HeaderDesigner::~HeaderDesigner() = default;

void HeaderDesigner::setSheet(ILayoutProps* props)
{
    // Kept as a weak reference, so the header does not keep the sheet alive; passing null forgets
    // it.
    m_sheet = props ? props->ref() : std::weak_ptr<ILayoutProps>();
}

ILayoutProps* HeaderDesigner::sheetProps() const
{
    // Gives null once the sheet is gone. The lock ends with this statement, so callers test the
    // pointer and use it at once, and must not store it.
    return m_sheet.lock().get();
}

void HeaderDesigner::bindPropHandler()
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.InitPropH"));
    // A failure to reach the property browser is handled quietly, since binding it is a side task
    // of showing the header.
    p.setErrorAction(action::Quiet);
    p.run([&] {
        // There is one handler for the program, so the header bound last is the one it shows.
        // Refresh comes last because it should read from the owner, groups and object set just
        // before it.
        PropHandler& ph = PropHandler::instance();
        ph.setScriptOB(m_h.DocOB()->ScriptOB());
        ph.setPBType(int16_t(CellGroup | SheetGroup));
        ph.setOB(&m_h);
        ph.setEnabled(true);
        ph.Refresh();
    });
}

QString HeaderDesigner::translated(const QString& text, int from, int to) const
{
    const Variant v = QELDataMap::instance().Translate(text, from, to,
                                                       m_side->source() ? m_side->source()->serverID() : 1);
    // A missing translation gives the text back unchanged, so names unknown to the data map are
    // kept instead of being emptied. Without a data object the look-up uses server 1.
    return v.isNull() || v.isEmpty() ? text : v.toText();
}

void HeaderDesigner::markLayoutChanged()
{
    // The script owner takes the mark when there is one, and the header's own document is then
    // left unmarked.
    const DocObjectPtr owner = m_h.DocOB()->ScriptOB();
    (owner ? *owner : *m_h.DocOB()).isLayoutChanged = true;
}

// The value of a field of the record, or nullopt when the record has no such field.
std::optional<Variant> HeaderDesigner::designValue(const QString& expr) const
{
    // Tells three cases apart: nullopt for a field the record lacks, null for a field without a
    // current record, and otherwise the value. The lock rules depend on the first, the display on
    // the other two.
    const ds::CachePtr cache = m_side->headCache();
    if (!cache || expr.isEmpty() || isPath(expr) || cache->fieldIndex(expr) < 0)
        return std::nullopt;
    // Tested after the field look-up, so a known field in an empty record set still counts as
    // existing and its cell is not locked.
    if (cache->isBOF() || cache->isEOF())
        return Variant::null();
    return cache->Field(expr);
}

// A field cell may be edited only where the record has the field.
void HeaderDesigner::designCheckEditable(const CellPtr& cell)
{
    // This can take the right to edit away but never grants it, so callers set the wished state
    // first and call this afterwards. Link cells are left alone.
    const int type = cell->type();
    if (groupOf(type) == TypeGroup::Link || !cell->editable())
        return;
    const QString expr = cell->expr();
    // An empty expression or a dotted path locks the cell. Because the dot is tested first, "@a.b"
    // is locked here too, while "@a" passes both tests.
    if (expr.isEmpty() || expr.contains(QLatin1Char('.')))
        cell->setEditable(false);
    else if (!expr.startsWith(QLatin1Char('@')) && !designValue(expr))
        cell->setEditable(false);
}

// Shows the cell's value (or label) at its position after a designer change.
void HeaderDesigner::designShow(int row, int col, const CellPtr& cell)
{
    // Starts empty, and the cases that find nothing to show leave it so.
    Variant shown;
    switch (groupOf(cell->type())) {
    case TypeGroup::Label:
        shown = Variant(m_side->labelOf(cell));
        break;
    case TypeGroup::Formula:
        // A formula's place is cleared, not calculated, at this point.
        break;
    case TypeGroup::YesNo:
        // A value that is not Boolean, null included, keeps what the display array already holds,
        // so changing another property does not wipe the cell.
        if (const auto v = designValue(cell->expr()); v && v->kind() == Variant::Kind::Boolean)
            shown = Variant(UIStrings::GetUIString(v->isTrue() ? header::textid::Yes : header::textid::No));
        else
            shown = m_side->display().value(row, col);
        break;
    default:
        // A missing field and a null value both show as empty.
        if (const auto v = designValue(cell->expr()); v && !v->isNull())
            shown = Variant(v->toText());
        break;
    }
    m_side->display().setValue(row, col, shown);
    // The style is worked out again because a change of type or lock may alter it. The model is
    // told last, when value and style are both in place.
    cell->setSlot(CellInfo::DisplayStyle, Variant(header::displayStyleOf(*cell, m_side->designOrViewAll())));
    m_h.model()->changed(row, col);
}

// Reads from the current cell for the cell group. An unknown name, or a position without a cell,
// gives an empty Variant and not an error.
Variant HeaderDesigner::ReadProp(int32_t group, const QString& name)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ILayoutProps_ReadProp"));
    return p.run(Variant(), [&]() -> Variant {
        if (group == SheetGroup) {
            // The size and the column widths belong to the header and are answered here; other
            // sheet properties come from the sheet object.
            if (isProp(name, "Rows"))
                return Variant(int(m_side->cells().rows()));
            if (isProp(name, "Cols"))
                return Variant(int(m_side->cells().cols()));
            if (isProp(name, "ColWidth"))
                return Variant(m_h.ColumnsWidth());
            ILayoutProps* sheet = sheetProps();
            return sheet ? sheet->ReadProp(group, name) : Variant();
        }
        if (group != CellGroup)
            return Variant();
        // This name, Row and Col are answered before the cell is fetched, so they work on an empty
        // position as well. Without form information the answer is false.
        if (isProp(name, "_noedit_")) {
            const FormInfoPtr form = m_h.DocOB()->FInfo();
            return Variant(form && form->NoUpdate());
        }
        if (isProp(name, "Row"))
            return Variant(m_h.currentRow());
        if (isProp(name, "Col"))
            return Variant(m_h.currentCol());
        const CellPtr cell = m_h.aCells(m_h.currentRow(), m_h.currentCol());
        if (!cell)
            return Variant();
        const int type = cell->type();
        if (isProp(name, "Type"))
            return Variant(int(type));
        if (isProp(name, "Expr")) {
            // Label text and formulas are shown as stored. Field names are turned from the stored
            // language into the user's, the reverse of what designChangeExpr does on the way in.
            const TypeGroup g = groupOf(type);
            return Variant(g == TypeGroup::Label || g == TypeGroup::Formula
                               ? cell->expr()
                               : translated(cell->expr(), IdentifierLanguage, UIStrings::UILanguage()));
        }
        if (const TextProp* t = textProp(name))
            return Variant(cell->text(t->slot));
        if (isProp(name, "ListSave"))
            return Variant(cell->text(CellInfo::ListSave));
        if (isProp(name, "LinkFType"))
            return Variant(int(cell->number(CellInfo::LinkFType)));
        if (isProp(name, "Skip"))
            return Variant(cell->flag(CellInfo::Skip));
        if (isProp(name, "Refresh"))
            return Variant(cell->flag(CellInfo::Refresh));
        if (isProp(name, "Translated"))
            return Variant(cell->number(CellInfo::Translated) != 0);
        // The cell stores whether it is editable, so the property is the opposite of the stored
        // flag.
        if (isProp(name, "Locked"))
            return Variant(!cell->editable());
        if (isProp(name, "LinkQELIndex")) {
            const QString index = cell->linkQELIndex();
            // Without an index, or without a data object to supply the server, the name is empty
            // and no query is made.
            if (index.isEmpty() || !m_side->source())
                return Variant(QString());
            // The linked form's name (the index is quoted as a literal).
            const ds::CachePtr forms = SDObject::openRecords(
                m_side->source()->Server(), QStringLiteral("QELForms"), QString(),
                QStringLiteral("QELIndex=") + text::SQLQuote(index), QString(), QString());
            if (!forms || forms->RecordCount() == 0)
                return Variant(QString());
            forms->MoveFirst();
            return Variant(forms->Field(QStringLiteral("Name")).toText());
        }
        // Gives the stored, untranslated name, in contrast to Expr; types that hold no field name
        // answer with empty text.
        if (isProp(name, "ProgName"))
            return Variant(groupOf(type) == TypeGroup::Label || groupOf(type) == TypeGroup::Formula
                                   || groupOf(type) == TypeGroup::None
                               ? QString()
                               : cell->expr());
        if (isProp(name, "Feature"))
            return Variant(translated(cell->feature(), IdentifierLanguage, UIStrings::UILanguage()));
        if (isProp(name, "ListShow")) {
            // Joins the two slots that ChangeProp splits: "Customers" and "Name" read back as
            // "Customers.Name". The table decides whether there is anything to show.
            const QString table = cell->text(CellInfo::ListShowTable);
            return Variant(table.isEmpty() ? QString() : table + QLatin1Char('.') + cell->text(CellInfo::ListShowField));
        }
        if (isProp(name, "LinkInfo"))
            return Variant(ObjectPtr(cell->linkInfo()));
        return Variant();
    });
}

bool HeaderDesigner::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ILayoutProps_ChangeProp"));
    return p.run(false, [&] {
        if (group == SheetGroup) {
            if (isProp(name, "Rows") || isProp(name, "Cols")) {
                // The value goes through text and a double, so "12.6" becomes 12 and text that is
                // no number becomes 0, which changeRowsOrCols refuses.
                const bool changed = changeRowsOrCols(isProp(name, "Rows"), int(value.toText().toDouble()));
                // Widths and model are refreshed even after a refused change; just the layout mark
                // depends on the result.
                m_side->applyColumnWidths();
                m_h.model()->changedAll();
                if (changed)
                    markLayoutChanged();
                return changed;
            }
            ILayoutProps* sheet = sheetProps();
            return sheet && sheet->ChangeProp(group, name, value);
        }
        if (group != CellGroup)
            return false;
        const int row = m_h.currentRow(), col = m_h.currentCol();
        const CellPtr cell = m_h.aCells(row, col);
        if (!cell)
            return false;
        // Cleared before the name is looked at, so a change that is refused further down has
        // already cleared it.
        cell->setSlot(CellInfo::Untouched, Variant(false));
        bool result = false;
        if (isProp(name, "Type")) {
            // An own list keeps its expression: only the type changes.
            if (cell->type() == header::kind::OwnList) {
                cell->setType(value.toLongOr(0));
                return true;
            }
            result = designChangeType(row, col, cell, int(value.toLongOr(0)));
        } else if (isProp(name, "Expr")) {
            result = designChangeExpr(row, col, cell, value.toText());
            // A refused formula leaves at once with the old one restored; other refused
            // expressions go on to the repaint at the end.
            if (!result && cell->type() == celltype::Expression)
                return false;
        } else if (isProp(name, "Locked")) {
            result = designChangeLocked(cell, value.isTrue());
            if (!result)
                return false;
            // The lock is part of what the display style is worked out from, so the cell is shown
            // again.
            designShow(row, col, cell);
        } else if (const TextProp* t = textProp(name)) {
            cell->setSlot(t->slot, Variant(value.toText()));
            if (t->requery)
                cell->setSlot(CellInfo::NeedsRequery, Variant(true));
            // A new format is always stored, but the data is refreshed for it only while the
            // document has no pending change.
            if (t->slot == CellInfo::Format && !m_h.DocOB()->isChanged)
                m_h.RefreshData(cell->expr());
            result = true;
        } else if (isProp(name, "Skip")) {
            cell->setSlot(CellInfo::Skip, Variant(value.isTrue()));
            result = true;
        } else if (isProp(name, "Refresh")) {
            cell->setSlot(CellInfo::Refresh, Variant(value.isTrue()));
            // Switching Refresh on asks for a new query; switching it off does not withdraw one
            // already asked for.
            if (value.isTrue())
                cell->setSlot(CellInfo::NeedsRequery, Variant(true));
            result = true;
        } else if (isProp(name, "Translated")) {
            // Kept as the number 1 or 0, which ReadProp turns back into a Boolean.
            cell->setSlot(CellInfo::Translated, Variant(value.isTrue() ? 1 : 0));
            result = true;
        } else if (isProp(name, "LinkFType")) {
            cell->setSlot(CellInfo::LinkFType, Variant(int(value.toLongOr(0))));
            result = true;
        } else if (isProp(name, "IDLinkForm")) {
            cell->linkInfo()->setFormId(value.toLongOr(0));
            result = true;
        } else if (isProp(name, "LinkQELIndex")) {
            cell->linkInfo()->setFormIndex(value.toText());
            result = true;
        } else if (isProp(name, "Feature")) {
            // Stored in the identifier language, so the same feature is found whichever language
            // the designer works in.
            cell->setSlot(CellInfo::Feature, Variant(translated(value.toText(), UIStrings::UILanguage(), IdentifierLanguage)));
            result = true;
        } else if (isProp(name, "ListShow") || isProp(name, "ListSave")) {
            // These two describe a value list, so other cell types refuse them before anything is
            // written.
            if (cell->type() != celltype::CsvList)
                return false;
            const QString text = value.toText();
            if (isProp(name, "ListSave")) {
                cell->setSlot(CellInfo::ListSave, Variant(text));
            } else {
                // Split at the first dot: "Customers.Name" gives "Customers" and "Name", and
                // "A.B.C" gives "A" and "B.C". Text without a dot clears both slots.
                const int dot = int(text.indexOf(QLatin1Char('.')));
                cell->setSlot(CellInfo::ListShowTable, Variant(dot < 0 ? QString() : text.left(dot)));
                cell->setSlot(CellInfo::ListShowField, Variant(dot < 0 ? QString() : text.mid(dot + 1)));
            }
            result = true;
        } else if (isProp(name, "LinkInfo")) {
            // A value that is no object, or an object of another class, leaves the slot as it was
            // and the result false.
            if (const auto link = std::dynamic_pointer_cast<layout::LinkInfo>(value.isObject() ? value.toObject() : nullptr))
                cell->setSlot(CellInfo::LinkInfoSlot, Variant(ObjectPtr(link)));
            result = true;
        }
        // Reached by unknown names too; they repaint but do not mark the layout.
        m_h.model()->changedAll();
        if (result)
            markLayoutChanged();
        return result;
    });
}

bool HeaderDesigner::designChangeType(int row, int col, const CellPtr& cell, int type)
{
    // The old type and expression are kept before setType overwrites the type, since the branches
    // below decide by comparing old with new.
    const int old = cell->type();
    const QString oldExpr = cell->expr();
    cell->setType(type);
    if (old == celltype::Label)
        cell->setEditable(true);
    if (type == celltype::Label)
        cell->setEditable(false);
    // A label's text becomes a field name and back; a formula is not carried over.
    QString converted;
    // Leaving a label takes its text for a field caption and translates it to the stored name;
    // going the other way yields the caption. A label made from a formula therefore starts empty.
    if (old == celltype::Label)
        converted = translated(oldExpr, UIStrings::UILanguage(), IdentifierLanguage);
    else if (old != celltype::Expression)
        converted = translated(oldExpr, IdentifierLanguage, UIStrings::UILanguage());
    // ChangeInPB passes on properties changed as a side effect, so the browser does not keep
    // showing the former expression or lock.
    PropHandler& browser = PropHandler::instance();
    bool result = true;
    switch (groupOf(type)) {
    case TypeGroup::Label:
        if (old != celltype::Label) {
            cell->setExpr(converted);
            browser.ChangeInPB(CellGroup, QStringLiteral("Expr"), Variant(converted));
        }
        break;
    case TypeGroup::Plain:
    case TypeGroup::YesNo:
        // Between two field types, such as data to memo, the expression stays as it is.
        if (old == celltype::Label) {
            cell->setExpr(converted);
            browser.ChangeInPB(CellGroup, QStringLiteral("Expr"), Variant(converted));
        }
        cell->setEditable(true);
        // A selection list has to be filled before it can be shown, so a query is asked for.
        if (type == celltype::Select)
            cell->setSlot(CellInfo::NeedsRequery, Variant(true));
        break;
    case TypeGroup::Link:
        // Link and link combo may replace each other and keep their expression. Coming from
        // another group or from a multi-link, the old expression is dropped.
        if (groupOf(old) != TypeGroup::Link || old == celltype::MultiLink)
            cell->setExpr(QString());
        browser.ChangeInPB(CellGroup, QStringLiteral("Expr"), Variant(cell->expr()));
        cell->setEditable(true);
        break;
    case TypeGroup::Structure:
        if (old != celltype::Structure)
            cell->setExpr(QString());
        browser.ChangeInPB(CellGroup, QStringLiteral("Expr"), Variant(cell->expr()));
        cell->setEditable(true);
        break;
    case TypeGroup::Formula:
        if (old != celltype::Expression) {
            cell->setExpr(QString());
            browser.ChangeInPB(CellGroup, QStringLiteral("Expr"), Variant(QString()));
        }
        // A formula is calculated, so its cell is locked whatever it was before.
        cell->setEditable(false);
        break;
    default:
        result = false;
        break;
    }
    if (!result)
        return false;
    // Runs after the branches have set the editable state, and before that state is sent to the
    // browser, so that Locked shows the final answer.
    designCheckEditable(cell);
    browser.ChangeInPB(CellGroup, QStringLiteral("Locked"), Variant(!cell->editable()));
    // The edit kind follows the type, and the cell is drawn after both are set because its value
    // is chosen by type.
    cell->setSlot(CellInfo::EditKind, Variant(int(type)));
    designShow(row, col, cell);
    browser.Refresh();
    return true;
}

// Stores a new expression in the way the cell's group needs, then brings lock, display and browser
// into line. A field name the record lacks is accepted, but its cell ends up locked.
bool HeaderDesigner::designChangeExpr(int row, int col, const CellPtr& cell, const QString& text)
{
    switch (groupOf(cell->type())) {
    case TypeGroup::Label:
        cell->setExpr(text);
        cell->setEditable(false);
        break;
    case TypeGroup::Formula: {
        // A formula is taken only when it runs.
        const QString old = cell->expr();
        // Set before the trial run, so the cell handed to the script already carries the new
        // formula; the catch below puts the old one back.
        cell->setExpr(text);
        try {
            m_side->runScript(text, cell);
        } catch (const Error&) {
            cell->setExpr(old);   // a formula that does not run is refused
            return false;
        }
        cell->setEditable(false);
        break;
    }
    case TypeGroup::Plain:
    case TypeGroup::YesNo:
    case TypeGroup::Link:
    case TypeGroup::Structure: {
        // The designer types in the user's language. Without a translation the typed text is
        // stored as it stands.
        const QString expr = translated(text, UIStrings::UILanguage(), IdentifierLanguage);
        cell->setExpr(expr);
        // Pseudo-fields beginning with "@" are locked here, since designCheckEditable below would
        // let them pass.
        cell->setEditable(!expr.startsWith(QLatin1Char('@')));
        if (groupOf(cell->type()) == TypeGroup::Plain) {
            const ds::CachePtr cache = m_side->headCache();
            // The index found in the cache also serves as the position in its field definitions.
            // With no cache or no such field, the cell keeps its former data type.
            if (const int i = cache ? cache->fieldIndex(expr) : -1; i >= 0)
                cell->setSlot(CellInfo::DataType, Variant(cache->fieldDefs()[std::size_t(i)].daoType));
        }
        break;
    }
    default:
        // None and OwnList refuse a new expression, and nothing has been changed yet.
        return false;
    }
    // The check may lock the cell, so it comes before the display style is worked out and before
    // Locked is sent.
    designCheckEditable(cell);
    designShow(row, col, cell);
    PropHandler::instance().ChangeInPB(CellGroup, QStringLiteral("Locked"), Variant(!cell->editable()));
    PropHandler::instance().Refresh();
    return true;
}

bool HeaderDesigner::designChangeLocked(const CellPtr& cell, bool locked)
{
    const int type = cell->type();
    // A selection can be locked and unlocked without its expression being checked against the
    // record.
    if (type == celltype::Select) {
        cell->setEditable(!locked);
        return true;
    }
    const TypeGroup g = groupOf(type);
    // Label and formula cells stay locked by their nature, and the other two groups have no lock
    // to change here, so the request is refused.
    if (g == TypeGroup::None || g == TypeGroup::Label || g == TypeGroup::Formula || g == TypeGroup::OwnList)
        return false;
    // A field the record does not have cannot be unlocked.
    if (!locked && !isPath(cell->expr()) && !designValue(cell->expr()))
        return false;
    // Locking always gets this far for the remaining groups; the field test above concerns
    // unlocking alone.
    cell->setEditable(!locked);
    return true;
}

bool HeaderDesigner::changeRowsOrCols(bool rows, int count)
{
    const int oldRows = m_side->cells().rows(), oldCols = m_side->cells().cols();
    // The grid keeps at least one row and one column.
    if (count < 1)
        return false;
    // Just one dimension changes: with 4 rows and 6 columns, asking for 3 rows gives 3 by 6, and a
    // cell anywhere in row 3, counted from zero, refuses it.
    const int newRows = rows ? count : oldRows, newCols = rows ? oldCols : count;
    // A cell in the rows or columns that would go refuses the change.
    for (int r = 0; r < oldRows; ++r)
        for (int c = 0; c < oldCols; ++c)
            if ((r >= newRows || c >= newCols) && m_side->cells().at(r, c))
                return false;
    // A new grid is filled with the part common to both sizes, so the cell objects are kept and
    // added places start without a cell.
    header::CellGrid resized(newRows, newCols);
    for (int r = 0; r < std::min(oldRows, newRows); ++r)
        for (int c = 0; c < std::min(oldCols, newCols); ++c)
            resized.set(r, c, m_side->cells().at(r, c));
    // The shared grid is replaced first, because the cell array given to the layout is made from
    // it and the repack afterwards reads it. The layout's stored row and column counts must match
    // that array.
    m_side->cells() = resized;
    m_side->sheetInfo().setSlot(layout::DSInfo::Rows, Variant(newRows));
    m_side->sheetInfo().setSlot(layout::DSInfo::Cols, Variant(newCols));
    m_side->sheetInfo().setCellArray(m_side->cells().toVariant());
    m_side->repack();
    return true;
}

// Puts a new cell at the current position. It begins as an empty, locked label and gets its real
// type and expression through later ChangeProp calls.
bool HeaderDesigner::AddPropOB(int32_t group, int32_t& loid)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ILayoutProps_AddPropOB"));
    return p.run(false, [&] {
        if (group == SheetGroup) {
            ILayoutProps* sheet = sheetProps();
            return sheet && sheet->AddPropOB(group, loid);
        }
        if (group != CellGroup) {
            markLayoutChanged();
            return false;
        }
        const int row = m_h.currentRow(), col = m_h.currentCol();
        // Without a valid current position there is nowhere to put the cell.
        if (!m_side->cells().contains(row, col))
            return false;
        auto cell = CellInfo::make();
        cell->setType(celltype::Label);
        cell->setSlot(CellInfo::EditKind, Variant(int(celltype::Label)));
        cell->setEditable(false);
        // The id comes from the caller; GetLayoutID later reports it for this cell.
        cell->setSlot(CellInfo::LOID, Variant(int(loid)));
        cell->setSlot(CellInfo::Row, Variant(row));
        cell->setSlot(CellInfo::Col, Variant(col));
        // A cell already at this position is replaced.
        m_side->cells().set(row, col, cell);
        // The layout and the packing are both given the changed array; leaving one out would let
        // them disagree with the grid on screen.
        m_side->sheetInfo().setCellArray(m_side->cells().toVariant());
        m_side->packing().setCells(m_side->cells());
        designShow(row, col, cell);
        markLayoutChanged();
        return true;
    });
}

bool HeaderDesigner::RemovePropOB(int32_t group)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ILayoutProps_RemovePropOB"));
    return p.run(false, [&] {
        if (group == SheetGroup) {
            ILayoutProps* sheet = sheetProps();
            return sheet && sheet->RemovePropOB(group);
        }
        markLayoutChanged();
        const int row = m_h.currentRow(), col = m_h.currentCol();
        if (group != CellGroup || !m_h.aCells(row, col))
            return false;
        // A null entry is how the grid records an empty position.
        m_side->cells().set(row, col, nullptr);
        m_side->sheetInfo().setCellArray(m_side->cells().toVariant());
        m_side->packing().setCells(m_side->cells());
        // The display array is separate from the cells, so the removed cell's value has to be
        // cleared as well or it would stay visible.
        m_side->display().setValue(row, col, Variant());
        m_h.model()->changed(row, col);
        return true;
    });
}

int32_t HeaderDesigner::GetLayoutID(int32_t group)
{
    if (group == SheetGroup) {
        ILayoutProps* sheet = sheetProps();
        return sheet ? sheet->GetLayoutID(group) : 0;
    }
    if (group != CellGroup)
        return 0;
    const CellPtr cell = m_h.aCells(m_h.currentRow(), m_h.currentCol());
    // An empty position answers with the negated form id, so form 57 gives -57.
    return cell ? int32_t(cell->number(CellInfo::LOID)) : -m_side->formId();
}

int16_t HeaderDesigner::GetServerID()
{
    // Answers 0 without a data object, unlike the name look-ups here, which fall back to server 1.
    return m_side->source() ? m_side->source()->serverID() : 0;
}

QString HeaderDesigner::GetPropOBName(int32_t group, int16_t position)
{
    if (group == SheetGroup) {
        ILayoutProps* sheet = sheetProps();
        return sheet ? sheet->GetPropOBName(group, position) : QString();
    }
    const int cols = m_side->cells().cols();
    // Positions count from zero, so a grid of 4 rows and 6 columns has 0 to 23. The zero-column
    // test also protects the division below.
    if (group != CellGroup || cols == 0 || position < 0 || position >= m_side->cells().rows() * cols)
        return QString();
    // Cells are numbered row by row: with 6 columns, position 14 is row 2, column 2.
    // GetSelectedPropOB does the reverse, 2 * 6 + 2 = 14.
    const int row = position / cols, col = position % cols;
    // A field by its caption in the user's language with its name beside it,
    // the name a designer's scripts use.
    const int16_t server = m_side->source() ? m_side->source()->serverID() : 1;
    return header::designerName(m_side->cells().at(row, col).get(), row, col, [server](const QString& expr) {
        return captions::withInternalName(QELDataMap::instance().fieldPathCaption(expr, server), expr);
    });
}

bool HeaderDesigner::SelectProbOB(int32_t group, int16_t position)
{
    if (group == SheetGroup) {
        ILayoutProps* sheet = sheetProps();
        return sheet && sheet->SelectProbOB(group, position);
    }
    const int cols = m_side->cells().cols();
    // Zero columns would make the division and remainder below undefined.
    if (group != CellGroup || cols == 0)
        return false;
    m_h.CellSelect(position / cols, position % cols);
    return true;
}

int16_t HeaderDesigner::GetSelectedPropOB(int32_t group)
{
    if (group == SheetGroup) {
        ILayoutProps* sheet = sheetProps();
        return sheet ? sheet->GetSelectedPropOB(group) : 0;
    }
    // No current row gives 0, the same number as the first cell, so callers cannot read it as
    // "nothing selected".
    if (group != CellGroup || m_h.currentRow() < 0)
        return 0;
    return int16_t(m_h.currentRow() * m_side->cells().cols() + m_h.currentCol());
}

bool HeaderDesigner::ShiftPropOB(int32_t group, int32_t direction)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ILayoutProps_ShiftPropOB"));
    return p.run(false, [&] {
        if (group == SheetGroup) {
            ILayoutProps* sheet = sheetProps();
            return sheet && sheet->ShiftPropOB(group, direction);
        }
        markLayoutChanged();
        // Reset before the checks, so a shift that fails does not leave the id of a cell displaced
        // earlier.
        m_lastShiftedLoid = 0;
        if (group != CellGroup)
            return false;
        const int row = m_h.currentRow(), col = m_h.currentCol();
        // The widths are read from the view for each column at the time of the shift, since the
        // target is worked out from them.
        std::vector<int> widths;
        for (int c = 0; c < m_side->cells().cols(); ++c)
            widths.push_back(m_h.view()->columnWidth(c));
        const auto target = header::shiftTarget(row, col, m_side->cells().rows(), widths, direction);
        if (!target || !m_side->cells().contains(row, col))
            return false;
        // Both cells are fetched before either place is written, otherwise the swap would lose
        // one. If the target was empty, the old position becomes empty.
        const CellPtr moved = m_side->cells().at(row, col);
        const CellPtr other = m_side->cells().at(target->first, target->second);
        m_side->cells().set(target->first, target->second, moved);
        m_side->cells().set(row, col, other);
        if (moved)
            moved->setSlot(CellInfo::Untouched, Variant(false));
        // The shown values are swapped along with the cells, which saves reading them from the
        // record again.
        const Variant shown = m_side->display().value(row, col);
        m_side->display().setValue(row, col, m_side->display().value(target->first, target->second));
        m_side->display().setValue(target->first, target->second, shown);
        m_side->sheetInfo().setCellArray(m_side->cells().toVariant());
        m_side->packing().setCells(m_side->cells());
        // Holds the id of the cell that was pushed aside, or 0 when the target place was empty.
        m_lastShiftedLoid = other ? int32_t(other->number(CellInfo::LOID)) : 0;
        m_h.model()->changedAll();
        // The selection follows the moved cell, so repeating the shift carries the same cell
        // further.
        m_h.CellSelect(target->first, target->second);
        return true;
    });
}

SDObjectPtr HeaderDesigner::GetMasterSDO(int32_t group)
{
    if (group == SheetGroup) {
        ILayoutProps* sheet = sheetProps();
        return sheet ? sheet->GetMasterSDO(group) : nullptr;
    }
    // Cells draw on the header's own data object, which may be null; a group that is neither cell
    // nor sheet has none.
    return group == CellGroup ? m_side->source() : nullptr;
}

}  // namespace qel::header
