#include "components/layout/cellinfo.h"

#include "components/layout/linkinfo.h"

namespace qel::layout {

namespace {

using C = CellInfo;

constexpr PropDef kCellInfoProps[] = {
    // ---- the designed cell
    // kind of cell: 0 label, 1 data, 2 yes/no, 3 formula, 4 link, 5 CSV list,
    // 6 link (combo), 8 select, 9 checkbox, 10 memo, 11 structure, 12 currency,
    // 14 multi-link, 15 file name, 16 own list, 18 ref. currency,
    // 19 internet address, 20 N-N link, 22 folder name
    {C::Type, "Type", PropKind::Long, Stored},
    // field name or path in system identifiers ("Article.Code", "@a#b#c"), a
    // formula, or the text of a label (per caption language)
    {C::Expr, "Expr", PropKind::LangText, Stored},
    // column caption, per caption language
    {C::Caption, "Caption", PropKind::LangText, Stored},
    // display format: "Left", "Right", "Date", an edit mask in braces or a number format
    {C::Format, "Format", PropKind::Text, Stored},
    // column width in twips (0: the grid's default)
    {C::Width, "Width", PropKind::Long, Stored},
    // the value may be edited (the designer's Locked is its negation)
    {C::Editable, "Editable", PropKind::Bool, Stored, 1},
    // the cell is shown (hidden cells still show in design and view-all-fields mode)
    {C::Visible, "Visible", PropKind::Bool, Stored, 1},
    // cell navigation passes over the cell
    {C::Skip, "Skip", PropKind::Bool, Stored},
    // the field has a translation per language: 1, else 0
    {C::Translated, "Translated", PropKind::Long, Stored},
    // run Script again at every edit
    {C::Refresh, "Refresh", PropKind::Bool, Stored},
    // field group (feature) the cell belongs to, in system identifiers
    {C::Feature, "Feature", PropKind::Text, Stored},
    // style name: "" or "Fixed" (fixed-pitch font)
    {C::CellStyle, "CellStyle", PropKind::Text, Stored},
    // the value must not be left empty when the document is saved
    {C::Required, "Required", PropKind::Bool, Stored},
    // description of the field shown in the cell tip
    {C::Description, "Description", PropKind::Text, Stored},
    // name under which scripts find the column
    {C::ScriptName, "ScriptName", PropKind::Text, Stored},
    // layout object id of the cell (new cells of the designer get 7)
    {C::LOID, "LOID", PropKind::Long, Stored},
    // generated for a user field and not changed by the designer since
    {C::Untouched, "Untouched", PropKind::Bool, Stored},
    // made for a user-defined field
    {C::Generated, "Generated", PropKind::Bool, Stored},
    // ---- scripts (names of script functions or script text)
    // validation of a changed value
    {C::Valid, "Valid", PropKind::Text, Stored},
    // whether the cell may be entered
    {C::When, "When", PropKind::Text, Stored},
    // value of a formula or list script
    {C::Script, "Script", PropKind::Text, Stored},
    // turns the stored value into the shown one
    {C::OnDisplay, "OnDisplay", PropKind::Text, Stored},
    // style of the cell per row
    {C::OnGetStyle, "OnGetStyle", PropKind::Text, Stored},
    // ---- links (the form of a link lives in LinkInfo; IDLinkForm and
    // LinkQELIndex are its form id and form index)
    // kind of the link window (2: opened without a data object)
    {C::LinkFType, "LinkFType", PropKind::Long, Stored},
    // which form the link opens, with its shortcut, filter and order
    {C::LinkInfoSlot, "LinkInfo", PropKind::Child, Stored, 0, "LinkInfo"},
    // filter of an N-N link column's values
    {C::ValueFilter, "ValueFilter", PropKind::Text, Stored},
    // field an N-N link column shows while ValueFilter is set
    {C::ValueFilterField, "ValueFilterField", PropKind::Text, Stored},
    // ---- look-up lists
    // table of the look-up list (ListShow is ListShowTable "." ListShowField)
    {C::ListShowTable, "ListShowTable", PropKind::Text, Stored},
    // field the look-up list shows
    {C::ListShowField, "ListShowField", PropKind::Text, Stored},
    // field of the list whose value is saved
    {C::ListSave, "ListSave", PropKind::Text, Stored},
    // filter of the look-up list
    {C::ListFilter, "ListFilter", PropKind::Text, Stored},
    // fixed value and text pairs of a Select cell (a ValueItems list)
    {C::ListItems, "ListItems", PropKind::Object, Stored},
    // only values of the list are accepted
    {C::ListOnly, "ListOnly", PropKind::Bool, Stored},
    // order of the look-up list
    {C::ListOrder, "ListOrder", PropKind::Text, Stored},
    // source (table or query) of the look-up list
    {C::ListSource, "ListSource", PropKind::Text, Stored},
    // typing is limited to the entries of the list
    {C::LimitToList, "LimitToList", PropKind::Bool, Stored},
    // the session's object factory gets no type filter for the list
    {C::NoTypeFilter, "NoTypeFilter", PropKind::Bool, Stored},
    // ---- field-path picker of Structure cells
    // object type whose fields the picker offers
    {C::TreeObjectName, "TreeObjectName", PropKind::Text, Stored},
    // field attributes the picker offers
    {C::TreeAttributes, "TreeAttributes", PropKind::Long, Stored},
    // field path the picker starts from
    {C::TreeSource, "TreeSource", PropKind::Text, Stored},
    // the picker offers the field "ID" too
    {C::OfferID, "OfferID", PropKind::Bool, Stored},
    // the picker chooses folders (link fields) instead of fields
    {C::FolderSelect, "FolderSelect", PropKind::Bool, Stored},
    // ---- grid columns
    // repeated values are not shown again within a row group
    {C::SkipN1, "SkipN1", PropKind::Bool, Stored},
    // row field holding the linked record's ID
    {C::LinkKeyField, "LinkKeyField", PropKind::Text, Stored},
    // object type of the linked records
    {C::LinkObjectType, "LinkObjectType", PropKind::Text, Stored},
    // field that orders the linked records
    {C::LinkOrderField, "LinkOrderField", PropKind::Text, Stored},
    // field of the linked record shown in the cell
    {C::LinkTextField, "LinkTextField", PropKind::Text, Stored},
    // the user-rights filter is not applied to the linked records
    {C::NoRightsFilter, "NoRightsFilter", PropKind::Bool, Stored},
    // N-N link column: the link table, its row-id field, its linked-id field
    // and the field of the linked table shown
    {C::LinkTable, "LinkTable", PropKind::Text, Stored},
    {C::LinkRowIDField, "LinkRowIDField", PropKind::Text, Stored},
    {C::LinkIDField, "LinkIDField", PropKind::Text, Stored},
    {C::LinkTableField, "LinkTableField", PropKind::Text, Stored},
    // ---- run-time state of the controls
    // the kind in effect (drop-downs and scripts change it); reads as Type until written
    {C::TempCType, "TempCType", PropKind::Any, RunTime},
    // kind of editing and cell button in effect, set from Type when the layout is bound
    {C::EditKind, "EditKind", PropKind::Long, RunTime},
    // type of the bound field as the record cache numbers it (0 not yet known)
    {C::DataType, "DataType", PropKind::Long, RunTime},
    // maximum text length, from the field size
    {C::MaxLength, "MaxLength", PropKind::Long, RunTime},
    // the head-record field behind the cell (the key field of a link path)
    {C::FieldName, "FieldName", PropKind::Text, RunTime},
    // display position, set whenever a control reads the cell at a position
    {C::Row, "Row", PropKind::Integer, RunTime},
    {C::Col, "Col", PropKind::Integer, RunTime},
    // caption language that Caption and a label's Expr read and write:
    // 0 base text, 3 English, 4 Estonian, 5 Russian, 6 Latvian, 8 Finnish
    {C::Language, "Language", PropKind::Long, RunTime},
    // currency an amount cell shows: "", "BASE" or "REF"
    {C::CurrencyView, "CurrencyView", PropKind::Text, RunTime},
    // display style name the header gives the cell
    {C::DisplayStyle, "DisplayStyle", PropKind::Text, RunTime},
    // the value is too long to show and a placeholder is shown
    {C::LongText, "LongText", PropKind::Bool, RunTime},
    // the value was changed by an edit
    {C::CellChanged, "CellChanged", PropKind::Bool, RunTime},
    // lock given by the form's run-time features: Empty as designed, True, False
    {C::RTLocked, "RTLocked", PropKind::Any, RunTime},
    // input filter of a linked field and the id of the saved filter it comes from
    {C::InputFilter, "InputFilter", PropKind::Text, RunTime},
    {C::InputFilterID, "InputFilterID", PropKind::Long, RunTime},
    // link filter the look-up list uses when the cell's link has no filter of its own
    {C::DefaultLinkFilter, "DefaultLinkFilter", PropKind::Text, RunTime},
    // suffix of the translated field: "*" not yet known, "" none, "_" and a language code
    {C::TranslationSuffix, "TranslationSuffix", PropKind::Text, RunTime, 0, "*"},
    // an edit of the cell is prepared
    {C::Editing, "Editing", PropKind::Bool, RunTime},
    // result of the cell's last list or formula script
    {C::ScriptResult, "ScriptResult", PropKind::Any, RunTime},
    // the list or script value must be built again
    {C::Stale, "Stale", PropKind::Bool, RunTime},
    // the value a display script works on, and the kind of value it gave
    {C::DisplayValue, "DisplayValue", PropKind::Any, RunTime},
    {C::DisplayType, "DisplayType", PropKind::Long, RunTime},
    // the rows of the look-up list as loaded (text, value)
    {C::ListValues, "ListValues", PropKind::Any, RunTime},
    // the cell has a look-up list
    {C::HasList, "HasList", PropKind::Bool, RunTime},
    // when the list was loaded (tick count) and from what
    {C::ListStamp, "ListStamp", PropKind::Any, RunTime},
    {C::ListLoadedAt, "ListLoadedAt", PropKind::Any, RunTime},
    // the look-up drop-down of the column is prepared
    {C::LookupPrepared, "LookupPrepared", PropKind::Bool, RunTime},
    // the look-up list must be read again
    {C::NeedsRequery, "NeedsRequery", PropKind::Bool, RunTime},
    // list state of a grid column: sort order ("", "ASC", "DESC"), filter by
    // selection, row filter
    {C::SortOrder, "SortOrder", PropKind::Text, RunTime},
    {C::SelFilter, "SelFilter", PropKind::Text, RunTime},
    {C::ColRowFilter, "ColRowFilter", PropKind::Text, RunTime},
    // the column belongs to the group link of the rows
    {C::InGroupRecord, "InGroupRecord", PropKind::Bool, RunTime},
};
static_assert(std::size(kCellInfoProps) == C::SlotCount && slotsInOrder(kCellInfoProps));

CellInfo& cellOf(Object& o)
{
    return static_cast<CellInfo&>(o);
}

Variant cellGet(Object& o, int s, Args& a)
{
    return cellOf(o).getMember(s, a);
}

void cellSet(Object& o, int s, Args& a, const Variant& v)
{
    cellOf(o).setMember(s, a, v);
}

QString cellListShow(const CellInfo& c)
{
    const QString table = c.text(C::ListShowTable);
    return table.isEmpty() ? QString() : table + u'.' + c.text(C::ListShowField);
}

void setCellListShow(CellInfo& c, const QString& v)
{
    const qsizetype dot = v.indexOf(u'.');
    c.setSlot(C::ListShowTable, Variant(dot < 0 ? QString() : v.left(dot)));
    c.setSlot(C::ListShowField, Variant(dot < 0 ? QString() : v.mid(dot + 1)));
}

const MemberTable& cellInfoExtras()
{
    static const MemberTable table(QString::fromLatin1(C::ClassName),
        {
            // the designer's Locked: the negation of Editable
            {QStringLiteral("Locked"), [](Object& o, Args&) { return Variant(!cellOf(o).editable()); },
             [](Object& o, Args&, const Variant& v) {
                 cellOf(o).setEditable(v.isNull() || v.isEmpty() || !v.toBool());
             },
             nullptr},
            // the designer's ListShow: ListShowTable "." ListShowField ("" without a table)
            {QStringLiteral("ListShow"), [](Object& o, Args&) { return Variant(cellListShow(cellOf(o))); },
             [](Object& o, Args&, const Variant& v) { setCellListShow(cellOf(o), v.toText()); }, nullptr},
            // the form id and form index of the cell's link
            {QStringLiteral("IDLinkForm"), [](Object& o, Args&) { return Variant(int(cellOf(o).idLinkForm())); },
             [](Object& o, Args&, const Variant& v) {
                 cellOf(o).linkInfo()->setSlot(LinkInfo::FormID, v);
             },
             nullptr},
            {QStringLiteral("LinkQELIndex"), [](Object& o, Args&) { return Variant(cellOf(o).linkQELIndex()); },
             [](Object& o, Args&, const Variant& v) {
                 cellOf(o).linkInfo()->setSlot(LinkInfo::FormIndex, v);
             },
             nullptr},
            {QStringLiteral("LinkFilter"),
             [](Object& o, Args&) {
                 const ObjectPtr l = cellOf(o).childIfAny(C::LinkInfoSlot);
                 return Variant(l ? static_cast<LinkInfo&>(*l).text(LinkInfo::LinkFilter) : QString());
             },
             [](Object& o, Args&, const Variant& v) { cellOf(o).linkInfo()->setSlot(LinkInfo::LinkFilter, v); },
             nullptr},
            // other names of ListShowTable and ListItems
            {QStringLiteral("ListTable"), [](Object& o, Args& a) { return cellGet(o, C::ListShowTable, a); },
             [](Object& o, Args& a, const Variant& v) { cellSet(o, C::ListShowTable, a, v); }, nullptr},
            {QStringLiteral("ValueList"), [](Object& o, Args& a) { return cellGet(o, C::ListItems, a); },
             [](Object& o, Args& a, const Variant& v) { cellSet(o, C::ListItems, a, v); }, nullptr},
        },
        commonMembers());
    return table;
}

const LayoutClass& cellInfoClass()
{
    static const MemberTable table =
        generatedTable(QString::fromLatin1(C::ClassName), kCellInfoProps, &cellInfoExtras());
    static const LayoutClass cls(QString::fromLatin1(C::ClassName), kCellInfoProps, C::SlotCount, &table);
    return cls;
}

// The field suffix of an amount shown in another currency.
QString currencySuffix(int32_t type, const QString& view)
{
    if (type == 12 && view.compare(QLatin1String("BASE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Base");
    if ((type == 12 || type == 18) && view.compare(QLatin1String("REF"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Ref");
    return QString();
}

}  // namespace

CellInfo::CellInfo() : LayoutObject(cellInfoClass()) {}

std::shared_ptr<CellInfo> CellInfo::make()
{
    return std::make_shared<CellInfo>();
}

std::shared_ptr<LayoutObject> CellInfo::create() const
{
    return make();
}

QString CellInfo::expr() const
{
    const int32_t t = type();
    QString e = t == 0 ? langTextFor(Expr, language()) : text(Expr);
    if (!e.isEmpty() && !e.startsWith(u'@')) {
        e += currencySuffix(t, currencyView());
        // A translated cell reads the field of the user's language once the
        // grid found one ("*" while not known, "" when there is none).
        if (const QString suffix = text(TranslationSuffix); suffix != QLatin1String("*"))
            e += suffix;
    }
    return e;
}

void CellInfo::setExpr(const QString& e)
{
    setLangText(Expr, type() == 0 ? language() : 0, e);
}

QString CellInfo::baseKey() const
{
    return type() == 0 ? langTextFor(Expr, language()) : text(Expr);
}

int32_t CellInfo::tempCType() const
{
    const Variant& v = slot(TempCType);
    return v.isEmpty() ? type() : v.toLongOr(0);
}

int32_t CellInfo::idLinkForm() const
{
    const ObjectPtr l = childIfAny(LinkInfoSlot);
    return l ? static_cast<const LinkInfo&>(*l).formId() : 0;
}

QString CellInfo::linkQELIndex() const
{
    const ObjectPtr l = childIfAny(LinkInfoSlot);
    return l ? static_cast<const LinkInfo&>(*l).formIndex() : QString();
}

std::shared_ptr<LinkInfo> CellInfo::linkInfo()
{
    ObjectPtr l = child(LinkInfoSlot);
    if (!l) {
        // Set to Nothing before: a link form given by id or index brings a new one.
        setSlot(LinkInfoSlot, Variant());
        l = child(LinkInfoSlot);
    }
    return std::static_pointer_cast<LinkInfo>(l);
}

std::shared_ptr<ValueItems> CellInfo::listItems() const
{
    const Variant& v = slot(ListItems);
    return v.isObject() ? std::dynamic_pointer_cast<ValueItems>(v.objectRef()) : nullptr;
}

Variant CellInfo::getMember(int s, Args& args)
{
    if (args.empty()) {
        if (s == Expr)
            return Variant(expr());
        if (s == TempCType)
            return Variant(int(tempCType()));
    }
    return LayoutObject::getMember(s, args);
}

void CellInfo::setMember(int s, Args& args, const Variant& value)
{
    if (s == Expr && args.empty()) {
        setExpr(value.toText());
        return;
    }
    LayoutObject::setMember(s, args, value);
}

}  // namespace qel::layout
