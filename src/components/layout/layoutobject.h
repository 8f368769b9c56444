// The common ground of the layout objects (CellInfo, DSInfo, BrowInfo, MDInfo,
// SheetInfo, LinkInfo, ValueItems): plain property holders whose members are
// read and written by name from scripts and the form designer, and by typed
// accessors from C++.
//
// Every class describes its members in one table of PropDef rows (name, slot,
// kind, stored or run-time, default). The object keeps one Variant per slot;
// the script-visible member table is generated from that table, so a member
// is declared exactly once. Members that are views or methods (aliases such as
// "lID" for "LOID", "Locked" as the negation of "Editable", GetScript, Copy)
// live in a small hand-written table behind the generated one.
//
// Stored members make up the layout: GetScript writes them and layoutEquals
// compares them. Run-time members are state the controls keep in the objects
// while a window lives; they are neither written nor compared.
#pragma once

#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace qel::layout {

class ScriptWriter;

// How a member stores and converts what is written into it.
enum class PropKind : uint8_t {
    Text,       // String; Null and Empty are written as ""
    Long,       // 32-bit whole number
    Integer,    // 16-bit whole number
    Bool,       // Boolean; Null and Empty are written as False
    Double,     // floating point
    Any,        // any value as written (Empty, arrays, objects, ...)
    LangText,   // a text per caption language (base text and languages 3..8)
    Object,     // an object or Nothing, assigned with Set; Nothing by default
    Child,      // an owned layout object, created empty on first read (LinkInfo)
    Cells,      // an array of cell objects (one or two dimensions) or Empty
};

// Stored members are part of the layout; run-time members are not.
enum PropStore : uint8_t { RunTime = 0, Stored = 1 };

// One member of a layout class. slot equals the row's position in its table
// (checked at compile time with slotsInOrder).
struct PropDef {
    int slot;
    const char* name;        // the member name, as GetScript writes it
    PropKind kind;
    PropStore store;
    int number = 0;          // default of numeric and Boolean kinds (True = 1)
    const char* text = "";   // default of text kinds; the class of a Child slot
};

template <std::size_t N>
constexpr bool slotsInOrder(const PropDef (&defs)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (defs[i].slot != int(i))
            return false;
    return true;
}

// The caption languages: 0 base text, 3 English, 4 Estonian, 5 Russian,
// 6 Latvian, 7 Lithuanian, 8 Finnish. Other selectors read the base text.
constexpr int FirstLanguage = 3;
constexpr int LastLanguage = 8;

// A layout class: its name, its member table and its defaults.
class LayoutClass {
public:
    LayoutClass(QString name, const PropDef* defs, int count, const MemberTable* table);

    const QString& name() const noexcept { return m_name; }
    const PropDef& def(int slot) const { return m_defs[slot]; }
    int count() const noexcept { return m_count; }
    const MemberTable* table() const noexcept { return m_table; }
    // The default value of a slot as a fresh object holds it (Child slots: Empty).
    const Variant& defaultValue(int slot) const { return m_defaults[std::size_t(slot)]; }
    const std::vector<Variant>& defaults() const noexcept { return m_defaults; }
    // The slot of a member name (case-insensitive), or -1.
    int slotOf(const QString& name) const;

private:
    QString m_name;
    const PropDef* m_defs;
    int m_count;
    const MemberTable* m_table;
    std::vector<Variant> m_defaults;
    QHash<QString, int> m_index;
};

class LayoutObject : public Object {
public:
    explicit LayoutObject(const LayoutClass& cls);
    ~LayoutObject() override;

    const LayoutClass& layoutClass() const noexcept { return m_class; }
    QString typeName() const override { return m_class.name(); }

    // ---- slot access for C++ callers (no views, no language handling)
    const Variant& slot(int s) const { return m_slots[std::size_t(s)]; }
    // Stores a value converted to the slot's kind (the same conversion as a
    // write by name).
    void setSlot(int s, const Variant& v);
    QString text(int s) const;
    int32_t number(int s) const;
    bool flag(int s) const;

    // The text of a language-text slot in one language (0 = base text), as
    // stored, without falling back to the base text.
    QString langText(int s, int language) const;
    void setLangText(int s, int language, const QString& text);
    // The text in the given selector's language, the base text when that
    // language has none.
    QString langTextFor(int s, int selector) const;
    // Languages (3..8) that hold a text of the slot, ascending.
    std::vector<int> languagesOf(int s) const;

    // The owned object of a Child slot, created on first use; nullptr when the
    // slot was set to Nothing.
    ObjectPtr child(int s);
    // The object of a Child slot without creating it (nullptr when none).
    ObjectPtr childIfAny(int s) const;

    // ---- members by name, as scripts and the designer use them
    // A read of slot s with the arguments of the call. Arrays are indexed by
    // the arguments; a language text takes the language as its argument.
    virtual Variant getMember(int s, Args& args);
    virtual void setMember(int s, Args& args, const Variant& value);

    // ---- layout operations
    // A deep copy: owned objects and the objects in cell arrays are copied too.
    std::shared_ptr<LayoutObject> clone() const;
    // True when every stored member holds its default (an empty object).
    bool isDefault() const;
    // Appends the object's stored members as Basic assignments for the body of
    // a With block on the object.
    virtual void writeMembers(ScriptWriter& w) const;
    // GetScript(text, indent): text with the member lines appended at that
    // indent (one TAB per level), in the text's line-ending convention.
    QString getScript(const QString& text, int indent) const;
    // Compares the stored members (and what subclasses keep besides slots).
    virtual bool sameAs(const LayoutObject& other, QString* difference, const QString& path) const;

protected:
    const MemberTable* memberTable() const override { return m_class.table(); }
    // The caption language that members read and written without a language
    // argument use (the class's Language member; 0 when it has none).
    virtual int languageSelector() const { return 0; }
    // The name under which GetScript writes a slot (the table's name by default).
    virtual QString scriptName(int s) const;
    // Whether a slot is part of the layout (written and compared): the
    // table's Stored rows by default.
    virtual bool inLayout(int s) const;
    // A new object of the same class with default members (for clone).
    virtual std::shared_ptr<LayoutObject> create() const = 0;
    // Copies what a subclass keeps outside the slots.
    virtual void copyExtraTo(LayoutObject& target) const;

private:
    const LayoutClass& m_class;
    std::vector<Variant> m_slots;
    // Language texts: key = slot * 16 + language.
    QHash<int, QString> m_lang;
};

// The generated part of a class's member table: one member per PropDef row,
// reading and writing through LayoutObject::getMember / setMember. The base
// table holds the class's aliases, views and methods.
namespace detail {
template <int S>
Variant slotGet(Object& o, Args& a)
{
    return static_cast<LayoutObject&>(o).getMember(S, a);
}
template <int S>
void slotSet(Object& o, Args& a, const Variant& v)
{
    static_cast<LayoutObject&>(o).setMember(S, a, v);
}
template <std::size_t... I>
MemberTable buildTable(const QString& className, const PropDef* defs, const MemberTable* base,
                       std::index_sequence<I...>)
{
    return MemberTable(className,
                       {Member{QString::fromLatin1(defs[I].name), &slotGet<int(I)>, &slotSet<int(I)>, nullptr}...},
                       base);
}
}  // namespace detail

template <std::size_t N>
MemberTable generatedTable(const QString& className, const PropDef (&defs)[N], const MemberTable* base)
{
    return detail::buildTable(className, defs, base, std::make_index_sequence<N>{});
}

// The members every layout class answers: GetScript(text, indent) and Copy.
const MemberTable* commonMembers();

// A new empty object of a layout class by its name (CellInfo, DSInfo, BrowInfo,
// MDInfo, SheetInfo, LinkInfo, ValueItems); nullptr for another name.
std::shared_ptr<LayoutObject> newLayoutObject(const QString& className);

// Helpers for cell arrays and other Basic arrays of objects.
Variant newArray1(int32_t lower, int32_t upper);
Variant newArray2(int32_t rowLower, int32_t rowUpper, int32_t colLower, int32_t colUpper);
// The object at an index of a one-dimensional array (nullptr when the element
// is not an object or the index is outside the bounds).
ObjectPtr arrayObject(const Variant& array, int32_t index);
ObjectPtr arrayObject(const Variant& array, int32_t row, int32_t col);

// Structural equality of two layout values: layout objects member by stored
// member, arrays element by element with the same bounds, other values by
// value (numbers of different kinds compare by value; Null equals Null).
// On a difference, *difference names where it is ("CellArray(2).Caption").
bool layoutEquals(const Variant& a, const Variant& b, QString* difference = nullptr);

}  // namespace qel::layout
