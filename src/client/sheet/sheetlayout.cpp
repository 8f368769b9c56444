/*
 * Prepares the document's layout object and gives it to the sheet's parts. One pass takes the
 * layout from the document, adds the user fields, applies the run-time features and the stored
 * sizes, and then initialises list, header and rows from it. The steps change the shared layout in
 * place, so each works on what the earlier ones left and their order matters. Writing the
 * preferences goes the other way: sizes are read from that layout and stored, through the same
 * walk that applies them, so both directions use the same keys.
 */
#include "client/sheet/sheetlayout.h"

#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/sheet/sheetconst.h"
#include "client/sheet/sheetstate.h"
#include "client/sheet/userfields.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "components/layout/cellinfo.h"
#include "shared/sectiontree.h"
#include "shared/uistrings.h"

namespace qel {

namespace {

using layout::CellInfo;
using layout::DSInfo;
using CellPtr = std::shared_ptr<CellInfo>;

CellPtr cellOf(const Variant& v)
{
    return v.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<CellInfo>(v.toObject()) : nullptr;
}

std::shared_ptr<layout::BrowInfo> sheetOf(const Variant& v)
{
    return v.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<layout::BrowInfo>(v.toObject()) : nullptr;
}

// Every cell of a one-dimensional array.
template <class F>
void forEachCell(const Variant& array, F&& f)
{
    // Anything but an array counts as no cells, and items that are no CellInfo are passed over, so
    // callers need no checks of their own.
    if (array.kind() != Variant::Kind::Array)
        return;
    for (const Variant& v : array.array().items())
        if (CellPtr c = cellOf(v))
            f(*c);
}

// Applies a run-time feature code to a cell; "R" and "RS" answer true
// (required) where required cells count.
bool applyCode(CellInfo& cell, const QString& code, bool withRequired)
{
    // A lock of nullopt leaves RTLocked as the caller set it, which is why the callers clear it
    // first. Without withRequired the Required slot is not touched.
    auto set = [&](bool visible, std::optional<bool> locked, bool required) {
        cell.setVisible(visible);
        if (locked)
            cell.setSlot(CellInfo::RTLocked, Variant(*locked));
        if (withRequired)
            cell.setSlot(CellInfo::Required, Variant(required));
        return required;
    };
    if (code == QLatin1String("V"))
        return set(true, std::nullopt, false);
    if (code == QLatin1String("H"))
        return set(false, std::nullopt, false);
    if (code == QLatin1String("S"))
        return set(true, true, false);
    if (code == QLatin1String("E"))
        return set(true, false, false);
    // RS on a header cell, for example, makes it visible, locked and required. On a list column R
    // and RS match nothing, so the column keeps its visibility.
    if (withRequired && code == QLatin1String("R"))
        return set(true, false, true);
    if (withRequired && code == QLatin1String("RS"))
        return set(true, true, true);
    // An unknown or empty code changes nothing, so the layout's own visibility and Required mark
    // stay in force.
    return false;
}

void applyMemoStyle(CellInfo& cell, const QString& style)
{
    if (style == QLatin1String("F"))
        cell.setSlot(CellInfo::CellStyle, Variant(QStringLiteral("Fixed")));
    else if (style == QLatin1String("P"))
        cell.setSlot(CellInfo::CellStyle, Variant(QString()));
}

constexpr int MemoCellType = 10;
// A header cell of this type is treated as a label: it is asked with a feature key of its own and
// never counts as required.
constexpr int TextCellType = 0;

// The key of a row sheet in the layout preferences: its Expr, "(" Filter ")" when it has one.
QString sheetPrefsKey(const layout::BrowInfo& b)
{
    // An Expr of Rows with the filter Type=1 gives Rows(Type=1), so two sheets over the same Expr
    // keep separate widths. A changed Expr or filter gives another key, and widths stored under
    // the old one are no longer found.
    const QString filter = b.text(layout::BrowInfo::Filter);
    return b.expr() + (filter.isEmpty() ? QString() : QLatin1Char('(') + filter + QLatin1Char(')'));
}

// Each size the layout preferences keep, as its group and name in them, its
// size in the layout and a way to set that: the list's and the head's
// heights, then the width of each column of the list and of every row sheet.
template <class F> void forEachPrefSize(DSInfo& layout, F&& f)
{
    f(QStringLiteral("Sheet"), QStringLiteral("ListHeight"), layout.number(DSInfo::LHeight),
      [&](int32_t h) { layout.setSlot(DSInfo::LHeight, Variant(int(h))); });
    f(QStringLiteral("Sheet"), QStringLiteral("HeadHeight"), layout.number(DSInfo::BHeight),
      [&](int32_t h) { layout.setSlot(DSInfo::BHeight, Variant(int(h))); });
    // Columns are named by their Expr, so two columns with the same Expr in one group share an
    // entry: the last width written stands and is later applied to both. The setter holds the cell
    // by reference and must be called within f, not kept.
    auto columns = [&](const Variant& cells, const QString& group) {
        forEachCell(cells, [&](CellInfo& c) { f(group, c.expr(), c.width(), [&](int32_t w) { c.setWidth(w); }); });
    };
    columns(layout.listCells(), QStringLiteral("ListColWidths"));
    const Variant sheets = layout.browArray();
    if (sheets.kind() != Variant::Kind::Array)
        return;
    for (const Variant& v : sheets.array().items())
        if (const std::shared_ptr<layout::BrowInfo> b = sheetOf(v))
            columns(b->cellArray(), sheetPrefsKey(*b) + QStringLiteral(".ColWidths"));
}

}  // namespace

// --- the layout pass ---------------------------------------------------------------------------------------------

SheetLayoutPass::SheetLayoutPass(SheetState& state, QELBug& bug) : m_state(state), m_bug(bug) {}

void SheetLayoutPass::initListLayout()
{
    // The list gets its cells as a bare array, which no layout object owns:
    // the writer puts the designer's changes into the layout it came from.
    const std::weak_ptr<DSInfo> owner = m_state.layout;
    // The writer holds the layout weakly, so the list does not keep a replaced layout alive; a
    // change arriving after the layout is gone is dropped.
    m_state.parts.list->cellArrayWriter = [owner](const Variant& cells) {
        if (const auto layout = owner.lock())
            layout->setSlot(DSInfo::ListCells, cells);
    };
    m_state.parts.list->InitLayout(m_state.layout ? Variant(m_state.layout->listCells()) : Variant());
}

bool SheetLayoutPass::initLayout(const Variant& param, const QString& onGetStyle)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_InitLayout"));
    return p.run(false, [&] {
        // The cast gives null both for a missing layout and for an object of another type. A new
        // DSInfo then takes its place, so the code below can use the layout without a check.
        m_state.layout = std::dynamic_pointer_cast<DSInfo>(m_state.doc->LayoutOB());
        if (!m_state.layout)
            m_state.layout = DSInfo::make();
        m_state.doc->LOID = m_state.layout->loid();
        // User fields come first so that the run-time features and the stored column widths also
        // reach the cells added here. The parts are initialised after all three, because they are
        // to see the finished layout.
        addUserFields();
        applyRTFeatures();
        // A text parameter asks for the layout as designed, without the user's preferences.
        if (param.isEmpty() || param.isMissing() || param.isNumeric())
            applyPrefs();
        const Variant layoutObject{ObjectPtr(m_state.layout)};
        if (m_state.layout->flag(DSInfo::List)) {
            m_state.parts.list->OnGetStyle = onGetStyle;
            initListLayout();
        }
        m_state.editLocked = m_state.layout->locked();
        m_state.parts.head.doc->InitLayout(layoutObject);
        m_state.parts.rows.doc->InitLayout(layoutObject);
        // The rows learn which of their sheets have required cells.
        const Variant sheets = m_state.layout->browArray();
        if (sheets.kind() == Variant::Kind::Array) {
            const std::vector<Variant>& items = sheets.array().items();
            // Sheets are marked by their array index, which starts at the lower bound: with a
            // bound of 1 the first item is marked as 1. The loop ends at the first item that is no
            // sheet, so later ones are not marked.
            for (std::size_t i = 0; i < items.size() && sheetOf(items[i]); ++i) {
                m_state.parts.rows.doc->markRequiredSheet(Variant(int(i) + sheets.array().lbound()));
            }
        }
        m_state.needLayout = true;
        return true;
    });
}

// Adds the head's user fields to both the list and the header, then each row sheet's own fields to
// its columns. The layout is written step by step, so an error part way leaves the earlier
// additions in place.
void SheetLayoutPass::addUserFields()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.CreateUserFields"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!m_state.userFieldsSource || !m_state.layout)
            return;
        const ds::CachePtr source = m_state.userFieldsSource->Data();
        if (!source)
            return;
        const sheet::SettingReader settings = sheet::settingsOf(source->Connection());
        const QString table = source->TypeName();
        const bool document = sheet::isDocumentSource(source);
        const std::vector<sheet::TableField> fields = sheet::tableFieldsOf(source);
        using sheet::typeIn;
        const sheet::UserFieldList head = sheet::readUserFields(true, table, table, QString(), fields, settings);
        if (!head.empty()) {
            m_state.layout->setSlot(DSInfo::ListCells, sheet::addColumnCells(m_state.layout->listCells(), head, table, QString(),
                                                                       document, typeIn(fields), settings));
            int rowSplit = 0;
            const header::CellGrid cells = sheet::addHeaderCells(header::CellGrid::fromVariant(m_state.layout->cellArray()),
                                                                 head, table, document, typeIn(fields), settings,
                                                                 rowSplit);
            // The split, the cells and the row count describe the same extended grid, so they are
            // stored together.
            m_state.layout->setSlot(DSInfo::RowSplit, Variant(rowSplit));
            m_state.layout->setCellArray(cells.toVariant());
            m_state.layout->setSlot(DSInfo::Rows, Variant(cells.rows()));
        }
        const Variant sheets = m_state.layout->browArray();
        if (sheets.kind() != Variant::Kind::Array)
            return;
        for (const Variant& v : sheets.array().items()) {
            const std::shared_ptr<layout::BrowInfo> b = sheetOf(v);
            if (!b)
                continue;
            const QString path = b->expr();
            QString linked;
            // A sheet without a path works on the head's own table: linked stays empty, and the
            // head's fields and table name are used.
            std::vector<sheet::TableField> linkedFields = fields;
            if (!path.isEmpty()) {
                const int at = source->fieldIndex(path);
                if (at < 0)
                    qel::raise(5);   // a sheet over no link of the head: nothing more is added
                linked = source->fieldDefs()[std::size_t(at)].linkedType;
                const std::shared_ptr<ds::QELServ> server = source->Server();
                // The condition 1=0 matches no record, so the linked type is opened just to learn
                // its fields. Without a resulting cache the head's fields stay in use.
                if (server && !linked.isEmpty())
                    if (auto rows = std::dynamic_pointer_cast<ds::QELObjCache>(
                            server->OpenRecords(linked, QString(), QStringLiteral("1=0"), QString(), 2)))
                        linkedFields = sheet::tableFieldsOf(rows);
            }
            const sheet::UserFieldList list =
                sheet::readUserFields(true, table, linked.isEmpty() ? table : linked, path, linkedFields, settings);
            if (list.empty())
                continue;
            b->setCellArray(sheet::addColumnCells(b->cellArray(), list, table, linked, document, typeIn(linkedFields),
                                                  settings));
        }
    });
}

void SheetLayoutPass::applyRTFeatures()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.SetRTFeatures"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const FormInfoPtr form = m_state.form();
        if (!form || !form->RTFeatures || !m_state.layout)
            return;
        p.setErrorAction(action::GoOn);
        // List columns: visibility and locks only.
        forEachCell(m_state.layout->listCells(), [&](CellInfo& c) {
            p.step([&] {
                // applyCode sets the lock only for some codes. Clearing it first keeps a lock from
                // an earlier run from outlasting a change to a code such as V.
                c.setSlot(CellInfo::RTLocked, Variant());
                applyCode(c, form->CheckRTFeature(c.feature(), c.expr()), false);
                c.setSlot(CellInfo::Description, Variant(form->CheckFDescription(c.expr(), QString())));
            });
        });
        // Header cells; a label is asked with its Expr and " (text)".
        bool required = false;
        const header::CellGrid cells = header::CellGrid::fromVariant(m_state.layout->cellArray());
        // A label and an input cell can share an Expr; the suffix gives the label its own key.
        // With the fallback text, the label of Customer is asked as "Customer (text)".
        const QString labelSuffix =
            QStringLiteral(" (") + UIStrings::textOr(sheet::LabelTextId, QStringLiteral("Text")).toLower() + QLatin1Char(')');
        for (int r = 0; r < cells.rows(); ++r)
            for (int col = 0; col < cells.cols(); ++col) {
                const CellPtr c = cells.at(r, col);
                if (!c)
                    continue;
                p.step([&] {
                    const bool isLabel = c->type() == TextCellType;
                    const QString key = isLabel ? c->expr() + labelSuffix : c->expr();
                    c->setSlot(CellInfo::RTLocked, Variant());
                    // Required: the run-time feature's mark, else the layout's own.
                    applyCode(*c, form->CheckRTFeature(c->feature(), key), true);
                    // Read after applyCode, so it sees the final mark: V on a cell the layout
                    // marks as required clears the mark, and the cell no longer counts.
                    if (!isLabel && c->flag(CellInfo::Required))
                        required = true;
                    // For these cells the filter ID comes from the feature, and the layout's own
                    // filter text is emptied.
                    if (!c->feature().isEmpty() && c->editable() && !isLabel && c->expr().contains(QLatin1Char('.'))) {
                        c->setSlot(CellInfo::InputFilterID, Variant(form->CheckRTFeatInpFiltID(c->feature(), c->expr())));
                        c->setSlot(CellInfo::InputFilter, Variant(QString()));
                    }
                    if (!c->feature().isEmpty() && c->type() == MemoCellType)
                        applyMemoStyle(*c, form->CheckRTFeatMemoStyle(c->feature(), c->expr()));
                    c->setSlot(CellInfo::Description, Variant(form->CheckFDescription(c->expr(), QString())));
                });
            }
        // Reported also when false, so that a true from an earlier layout does not stay. It stands
        // before the row sheets because a layout without them returns right after.
        m_state.parts.head.ops->setRequiredFieldsExist(required);
        // Row sheets: keys "sheet.cell".
        const Variant sheets = m_state.layout->browArray();
        if (sheets.kind() != Variant::Kind::Array)
            return;
        for (const Variant& v : sheets.array().items()) {
            const std::shared_ptr<layout::BrowInfo> b = sheetOf(v);
            if (!b)
                continue;
            forEachCell(b->cellArray(), [&](CellInfo& c) {
                p.step([&] {
                    // The cell Item of the sheet Rows has the key Rows.Item, so the same field can
                    // have different features in the header and in a sheet. Sheets that differ
                    // only in their filter share their keys.
                    const QString key = b->expr() + QLatin1Char('.') + c.expr();
                    c.setSlot(CellInfo::RTLocked, Variant());
                    applyCode(c, form->CheckRTFeature(c.feature(), key), true);
                    // The dot is looked for in the cell's own Expr, since the key contains one in
                    // every case.
                    if (!c.feature().isEmpty() && c.editable() && c.expr().contains(QLatin1Char('.'))) {
                        c.setSlot(CellInfo::InputFilterID, Variant(form->CheckRTFeatInpFiltID(c.feature(), key)));
                        c.setSlot(CellInfo::InputFilter, Variant(QString()));
                    }
                    if (!c.feature().isEmpty() && c.type() == MemoCellType)
                        applyMemoStyle(c, form->CheckRTFeatMemoStyle(c.feature(), key));
                    c.setSlot(CellInfo::Description, Variant(form->CheckFDescription(c.expr(), b->expr())));
                });
            });
        }
    });
}

// --- layout preferences ------------------------------------------------------------------------------------------

void SheetLayoutPass::applyPrefs()
{
    withLayoutPrefs(QStringLiteral("QELDocSheet.SetLayoutPrefs"), action::Quiet, [&](SectionTree& prefs) {
        // A preference that is missing, no number or not positive (0) changes nothing.
        forEachPrefSize(*m_state.layout, [&](const QString& group, const QString& name, int32_t, auto set) {
            // A stored 120 is set as it is; a stored -5 is raised to 0 and skipped, so the
            // designed size stays.
            if (const auto size = std::max(prefs.sectionValue(group, name).toLongOr(0), int32_t(0)))
                set(size);
        });
    });
}

void SheetLayoutPass::writePrefs()
{
    // Takes the sizes from the layout object, not from the widgets, so a size changed on screen
    // has to be in the layout before this runs. A size of 0 is written too, but applyPrefs ignores
    // it later.
    withLayoutPrefs(QStringLiteral("QELDocSheet.UpdateLayoutPrefs"), action::GoOn, [&](SectionTree& prefs) {
        forEachPrefSize(*m_state.layout, [&](const QString& group, const QString& name, int32_t size, auto) {
            prefs.setSectionValue(group, name, Variant(int(size)));
        });
    });
}

// Calls work only when there is both a form and a layout; the callers rely on this when they
// dereference the layout inside work.
void SheetLayoutPass::withLayoutPrefs(const QString& procedure, int32_t errorAction,
                                      const std::function<void(SectionTree&)>& work)
{
    Proc p(m_bug, procedure);
    p.setErrorAction(errorAction);
    p.run([&] {
        const FormInfoPtr form = m_state.form();
        if (!form || !m_state.layout)
            return;
        const SectionTreePtr prefs = form->LayoutPrefs();
        work(*prefs);
    });
}

}  // namespace qel
