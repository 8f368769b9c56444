// CellInfo: one header cell, grid column or row-sheet column. Created empty
// (New CellInfo, the document object's newCellinfo, the controls); filled by
// the layout script, the designer and the controls.
//
// Views beside the table's members: Locked (Not Editable), ListShow
// (ListShowTable "." ListShowField), IDLinkForm, LinkQELIndex and LinkFilter
// (the form id, form index and filter of the cell's LinkInfo), and the
// aliases ListTable (ListShowTable) and ValueList (ListItems).
//
// Expr: a label cell (Type 0) keeps its text per caption language like
// Caption; a Currency cell (Type 12) reads its field with "Base" or "Ref"
// appended while CurrencyView is "BASE" or "REF", a Ref. currency cell (Type
// 18) with "Ref" while it is "REF" (TotalAmount, TotalAmountBase,
// TotalAmountRef). TempCType reads as Type until it is written.
#pragma once

#include "components/layout/layoutobject.h"

namespace qel::layout {

class LinkInfo;
class ValueItems;

class CellInfo : public LayoutObject {
public:
    enum Slot : int {
        Type, Expr, Caption, Format, Width, Editable, Visible, Skip, Translated, Refresh, Feature, CellStyle,
        Required, Description, ScriptName, LOID, Untouched, Generated,
        Valid, When, Script, OnDisplay, OnGetStyle,
        LinkFType, LinkInfoSlot, ValueFilter, ValueFilterField,
        ListShowTable, ListShowField, ListSave, ListFilter, ListItems, ListOnly, ListOrder, ListSource, LimitToList,
        NoTypeFilter, TreeObjectName, TreeAttributes, TreeSource, OfferID, FolderSelect, SkipN1,
        LinkKeyField, LinkObjectType, LinkOrderField, LinkTextField, NoRightsFilter,
        LinkTable, LinkRowIDField, LinkIDField, LinkTableField,
        // run-time state
        TempCType, EditKind, DataType, MaxLength, FieldName, Row, Col, Language, CurrencyView, DisplayStyle,
        LongText, CellChanged, RTLocked, InputFilter, InputFilterID, DefaultLinkFilter, TranslationSuffix, Editing,
        ScriptResult, Stale, DisplayValue, DisplayType, ListValues, HasList, ListStamp, ListLoadedAt, LookupPrepared,
        NeedsRequery, SortOrder, SelFilter, ColRowFilter, InGroupRecord,
        SlotCount
    };

    static constexpr const char* ClassName = "CellInfo";

    CellInfo();
    static std::shared_ptr<CellInfo> make();

    // ---- typed access for the controls
    int32_t type() const { return number(Type); }
    void setType(int32_t t) { setSlot(Type, Variant(int(t))); }
    // The expression as the members read it (language of a label, currency view,
    // the suffix of a translated field once known).
    QString expr() const;
    void setExpr(const QString& e);
    // The expression with the currency view cleared: the key of per-column settings.
    QString baseKey() const;
    QString caption() const { return langTextFor(Caption, language()); }
    void setCaption(const QString& c) { setLangText(Caption, language(), c); }
    int32_t width() const { return number(Width); }
    void setWidth(int32_t w) { setSlot(Width, Variant(int(w))); }
    bool editable() const { return flag(Editable); }
    void setEditable(bool e) { setSlot(Editable, Variant(e)); }
    bool visible() const { return flag(Visible); }
    void setVisible(bool v) { setSlot(Visible, Variant(v)); }
    QString feature() const { return text(Feature); }
    QString format() const { return text(Format); }
    int32_t tempCType() const;
    int32_t editKind() const { return number(EditKind); }
    int32_t dataType() const { return number(DataType); }
    int language() const { return int(number(Language)); }
    void setLanguage(int l) { setSlot(Language, Variant(l)); }
    QString currencyView() const { return text(CurrencyView); }
    void setCurrencyView(const QString& v) { setSlot(CurrencyView, Variant(v)); }
    int32_t idLinkForm() const;
    QString linkQELIndex() const;
    // The cell's link information, created on first use.
    std::shared_ptr<LinkInfo> linkInfo();
    std::shared_ptr<ValueItems> listItems() const;

    Variant getMember(int s, Args& args) override;
    void setMember(int s, Args& args, const Variant& value) override;

protected:
    std::shared_ptr<LayoutObject> create() const override;
    int languageSelector() const override { return language(); }
};

}  // namespace qel::layout
