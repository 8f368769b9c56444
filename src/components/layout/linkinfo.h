// LinkInfo: which form (and optionally which navigator shortcut) opens when
// the user follows a link of a cell, a list or a sheet, as what kind of
// window, with which filter and order. ValueItems: a list of value and text
// pairs (the items of a Select cell, the Yes/No items, value-text lists).
#pragma once

#include "components/layout/layoutobject.h"

namespace qel::layout {

class LinkInfo : public LayoutObject {
public:
    enum Slot : int {
        FormID, FormIndex, FormDXCode, LinkType, ShortcutID, ShortcutIndex, LinkText, LinkFilter, LinkOrder,
        ShowAsDocument,
        // run-time state
        RegisterFormID, PendingFormID, OpenMode,
        SlotCount
    };

    static constexpr const char* ClassName = "LinkInfo";

    LinkInfo();
    static std::shared_ptr<LinkInfo> make();

    int32_t formId() const { return number(FormID); }
    void setFormId(int32_t id) { setSlot(FormID, Variant(int(id))); }
    QString formIndex() const { return text(FormIndex); }
    void setFormIndex(const QString& index) { setSlot(FormIndex, Variant(index)); }
    // The text the designer shows for the link: LinkText, else the form index,
    // else the form code.
    QString displayText() const;
    // True when the link names a form or a shortcut by id, index or code.
    bool namesForm() const;

protected:
    std::shared_ptr<LayoutObject> create() const override;
    QString scriptName(int s) const override;
    bool inLayout(int s) const override;
};

class ValueItems : public LayoutObject {
public:
    enum Slot : int { Name, SlotCount };

    static constexpr const char* ClassName = "ValueItems";

    struct Item {
        Variant value;
        QString text;
    };

    ValueItems();
    static std::shared_ptr<ValueItems> make();

    void add(const Variant& value, const QString& text) { m_items.push_back({value, text}); }
    void clear() { m_items.clear(); }
    void removeAt(int index) { m_items.erase(m_items.begin() + index); }   // 0-based
    int count() const { return int(m_items.size()); }
    const std::vector<Item>& items() const { return m_items; }
    // The text stored for a value (Empty when none); the value of a text
    // (compared without regard to case; Empty when none).
    Variant textOf(const Variant& value) const;
    Variant keyOf(const QString& text) const;

    std::vector<Variant> enumerate() override;
    void writeMembers(ScriptWriter& w) const override;
    bool sameAs(const LayoutObject& other, QString* difference, const QString& path) const override;

protected:
    std::shared_ptr<LayoutObject> create() const override;
    void copyExtraTo(LayoutObject& target) const override;

private:
    std::vector<Item> m_items;
};

}  // namespace qel::layout
