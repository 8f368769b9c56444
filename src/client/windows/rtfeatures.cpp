#include "client/windows/rtfeatures.h"

#include "client/windows/datawindow.h"
#include "shared/uistrings.h"

#include <optional>

namespace qel::window {

namespace {

using layout::CellInfo;
using CellPtr = std::shared_ptr<CellInfo>;

// The cell types the walks treat apart: a header label, a memo.
constexpr int32_t TextCellType = 0;
constexpr int32_t MemoCellType = 10;
// UI text 37: "Text", the word a header label's key ends with.
constexpr int LabelTextId = 37;

CellPtr cellOf(const Variant& v)
{
    return v.isObject() ? std::dynamic_pointer_cast<CellInfo>(v.toObject()) : nullptr;
}

// The cells of a one-dimensional array up to the first element that is no object.
template <class F>
void forEachCell(const Variant& cells, F&& f)
{
    if (!cells.isArray())
        return;
    for (const Variant& v : cells.array().items()) {
        const CellPtr c = cellOf(v);
        if (!c)
            break;
        f(*c);
    }
}

// A step that fails leaves the cell as it is and the walk goes on.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

// Input filter of a linked field the user types into: a new id, and the
// filter text read again for it when it is used.
void applyInputFilter(CellInfo& cell, FormInfo& form, const QString& key)
{
    if (cell.feature().isEmpty() || !cell.editable() || !cell.expr().contains(QLatin1Char('.')))
        return;
    cell.setSlot(CellInfo::InputFilterID, Variant(int(form.CheckRTFeatInpFiltID(cell.feature(), key))));
    cell.setSlot(CellInfo::InputFilter, Variant(QString()));
}

void applyMemoStyle(CellInfo& cell, FormInfo& form, const QString& key)
{
    if (cell.feature().isEmpty() || cell.type() != MemoCellType)
        return;
    const QString style = form.CheckRTFeatMemoStyle(cell.feature(), key);
    if (same(style, "F"))
        cell.setSlot(CellInfo::CellStyle, Variant(QStringLiteral("Fixed")));
    else if (same(style, "P"))
        cell.setSlot(CellInfo::CellStyle, Variant(QString()));
}

// The start step and the letter code of one cell.
bool applyLetters(CellInfo& cell, FormInfo& form, const QString& key, FeatureWalk walk)
{
    cell.setSlot(CellInfo::RTLocked, Variant());
    if (walk == FeatureWalk::TabsList)
        cell.setVisible(true);
    return applyFeatureCode(cell, form.CheckRTFeature(cell.feature(), key), walk);
}

}  // namespace

bool applyFeatureCode(CellInfo& cell, const QString& code, FeatureWalk walk)
{
    // visible, run-time lock (none: left Empty), required (none: left as it was)
    struct Effect {
        bool visible;
        std::optional<bool> locked;
        std::optional<bool> required;
    };
    std::optional<Effect> e;
    const bool full = walk == FeatureWalk::Full || walk == FeatureWalk::KeepRequiredOnV;
    // "V", "H", "S" and "E" clear the required mark, except in the
    // multi-sheet window's list and, for "V", its header and rows.
    const std::optional<bool> notRequired =
        walk == FeatureWalk::TabsList ? std::nullopt : std::optional<bool>(false);
    if (same(code, "V"))
        e = Effect{true, std::nullopt, walk == FeatureWalk::KeepRequiredOnV ? std::nullopt : notRequired};
    else if (same(code, "H"))
        e = Effect{false, std::nullopt, notRequired};
    else if (same(code, "S"))
        e = Effect{true, true, notRequired};
    else if (same(code, "E"))
        e = Effect{true, false, notRequired};
    else if (same(code, "R") && walk != FeatureWalk::TabsList)
        e = Effect{true, false, full ? std::optional<bool>(true) : std::nullopt};
    else if (same(code, "RS") && full)
        e = Effect{true, true, true};
    if (!e)
        return false;
    // The multi-sheet window's list shows every column at the start step:
    // its codes only hide and lock.
    if (walk != FeatureWalk::TabsList || !e->visible)
        cell.setVisible(e->visible);
    if (e->locked)
        cell.setSlot(CellInfo::RTLocked, Variant(*e->locked));
    if (e->required)
        cell.setSlot(CellInfo::Required, Variant(*e->required));
    return e->required.value_or(false);
}

bool applyListFeatures(const Variant& columns, FormInfo& form)
{
    bool required = false;
    forEachCell(columns, [&](CellInfo& c) {
        guarded([&] {
            const QString key = c.expr();
            if (applyLetters(c, form, key, FeatureWalk::Full))
                required = true;
            applyInputFilter(c, form, key);
            applyMemoStyle(c, form, key);
            c.setSlot(CellInfo::Description, Variant(form.CheckFDescription(key, QString())));
        });
    });
    return required;
}

void applySheetFeatures(layout::DSInfo& layout, FormInfo& letters, FormInfo& styles, bool oneSheet,
                        const RequiredNotice& notice)
{
    const FeatureWalk cells = oneSheet ? FeatureWalk::Full : FeatureWalk::KeepRequiredOnV;
    // The document list: letters only.
    forEachCell(layout.listCells(), [&](CellInfo& c) {
        guarded([&] { applyLetters(c, letters, c.expr(), oneSheet ? FeatureWalk::SheetList : FeatureWalk::TabsList); });
    });
    // The header: both dimensions, places without a cell skipped; a label
    // is asked as Expr " (text)" and gets no input filter.
    const Variant& head = layout.cellArray();
    if (head.isArray()) {
        const QString labelSuffix = QStringLiteral(" (")
                                    + UIStrings::textOr(LabelTextId, QStringLiteral("Text")).toLower()
                                    + QLatin1Char(')');
        bool required = false;
        for (const Variant& v : head.array().items()) {
            const CellPtr c = cellOf(v);
            if (!c)
                continue;
            guarded([&] {
                const bool label = c->type() == TextCellType;
                const QString key = label ? c->expr() + labelSuffix : c->expr();
                if (applyLetters(*c, letters, key, cells))
                    required = true;
                if (!label)
                    applyInputFilter(*c, styles, c->expr());
                applyMemoStyle(*c, styles, key);
            });
        }
        notice(required ? QStringLiteral("setHeadRequiredFieldsExist") : QStringLiteral("clearHeadRequiredFieldsExist"),
               Variant());
    }
    // The row sheets in their order; keys "sheet.cell".
    const Variant& sheets = layout.browArray();
    if (!sheets.isArray())
        return;
    const VariantArray& list = sheets.array();
    for (int32_t i = list.lbound(); i <= list.ubound(); ++i) {
        const Variant& v = list.at(i);
        const auto sheet = v.isObject() ? std::dynamic_pointer_cast<layout::BrowInfo>(v.toObject()) : nullptr;
        if (!sheet || !sheet->cellArray().isArray())
            continue;
        bool required = false;
        forEachCell(sheet->cellArray(), [&](CellInfo& c) {
            guarded([&] {
                const QString key = sheet->expr() + QLatin1Char('.') + c.expr();
                if (applyLetters(c, letters, key, cells))
                    required = true;
                applyInputFilter(c, styles, key);
                applyMemoStyle(c, styles, key);
            });
        });
        notice(required ? QStringLiteral("setBrowRequiredFieldsExist") : QStringLiteral("clearBrowRequiredFieldsExist"),
               Variant(int(i)));
    }
}

void setSheetFeatures(QELDocObject& layoutDoc, const FormInfoPtr& letters, const FormInfoPtr& styles, bool oneSheet,
                      IQELDoc& sheet, QELDocObject& windowDoc)
{
    if (!letters || !letters->RTFeatures || !styles)
        return;
    const auto layout = std::dynamic_pointer_cast<layout::DSInfo>(layoutDoc.LayoutOB());
    if (!layout)
        return;
    applySheetFeatures(*layout, *letters, *styles, oneSheet, [&](const QString& subCommand, const Variant& param) {
        Variant p = param;
        guarded([&] { sheet.Execute(subCommand, p); });
    });
    const DocObjectPtr owner = windowDoc.ScriptOB();
    (owner ? *owner : windowDoc).isRequired = false;
}

}  // namespace qel::window
