#include "components/layout/linkinfo.h"

#include "components/layout/scriptwriter.h"

namespace qel::layout {

// ---------------------------------------------------------------- LinkInfo

namespace {

using L = LinkInfo;

constexpr PropDef kLinkInfoProps[] = {
    // id of the form the link opens (local row id of QELForms); written as
    // ".IDLinkForm = n" so that form-definition files carry it as a form index
    {L::FormID, "FormID", PropKind::Long, Stored},
    // form index (QELIndex) of that form: the key that survives between databases
    {L::FormIndex, "FormIndex", PropKind::Text, Stored},
    // form code (DXCode), the key of a form without an index
    {L::FormDXCode, "FormDXCode", PropKind::Text, Stored},
    // kind of window to open: 1 list, 2 document, 4 multi-sheet document, 8 report
    {L::LinkType, "LinkType", PropKind::Long, Stored},
    // navigator shortcut to open instead of the bare form (local id); a shortcut
    // with an index travels by its index and the id is found again from it
    {L::ShortcutID, "ShortcutID", PropKind::Long, Stored},
    // index (QELIndex) of that shortcut
    {L::ShortcutIndex, "ShortcutIndex", PropKind::Text, Stored},
    // the text of the chosen shortcut or form, as the link editor shows it
    {L::LinkText, "LinkText", PropKind::Text, Stored},
    // filter condition the opened window starts with
    {L::LinkFilter, "LinkFilter", PropKind::Text, Stored},
    // sort order the opened window starts with
    {L::LinkOrder, "LinkOrder", PropKind::Text, Stored},
    // open the document form of the record instead of the register's list
    {L::ShowAsDocument, "ShowAsDocument", PropKind::Bool, Stored},
    // run-time: the register form the user chose for the linked table
    {L::RegisterFormID, "RegisterFormID", PropKind::Long, RunTime},
    // run-time: a form id waiting to be opened in place of the link's own
    {L::PendingFormID, "PendingFormID", PropKind::Long, RunTime},
    // run-time: how the window is opened (6: a document of the current record)
    {L::OpenMode, "OpenMode", PropKind::Long, RunTime},
};
static_assert(std::size(kLinkInfoProps) == L::SlotCount && slotsInOrder(kLinkInfoProps));

Variant linkGet(Object& o, int s, Args& a)
{
    return static_cast<LayoutObject&>(o).getMember(s, a);
}

void linkSet(Object& o, int s, Args& a, const Variant& v)
{
    static_cast<LayoutObject&>(o).setMember(s, a, v);
}

const MemberTable& linkInfoExtras()
{
    static const MemberTable table(QString::fromLatin1(L::ClassName),
        {
            // the text of the link as the designer shows it; also the default member
            {QStringLiteral("DisplayText"),
             [](Object& o, Args&) { return Variant(static_cast<LinkInfo&>(o).displayText()); }, nullptr, nullptr},
            {QString(), [](Object& o, Args&) { return Variant(static_cast<LinkInfo&>(o).displayText()); }, nullptr,
             nullptr},
            // other names of the form id, the filter and the order
            {QStringLiteral("IDLinkForm"), [](Object& o, Args& a) { return linkGet(o, L::FormID, a); },
             [](Object& o, Args& a, const Variant& v) { linkSet(o, L::FormID, a, v); }, nullptr},
            {QStringLiteral("LinkFormID"), [](Object& o, Args& a) { return linkGet(o, L::FormID, a); },
             [](Object& o, Args& a, const Variant& v) { linkSet(o, L::FormID, a, v); }, nullptr},
            {QStringLiteral("Filter"), [](Object& o, Args& a) { return linkGet(o, L::LinkFilter, a); },
             [](Object& o, Args& a, const Variant& v) { linkSet(o, L::LinkFilter, a, v); }, nullptr},
            {QStringLiteral("Order"), [](Object& o, Args& a) { return linkGet(o, L::LinkOrder, a); },
             [](Object& o, Args& a, const Variant& v) { linkSet(o, L::LinkOrder, a, v); }, nullptr},
        },
        commonMembers());
    return table;
}

const LayoutClass& linkInfoClass()
{
    static const MemberTable table =
        generatedTable(QString::fromLatin1(L::ClassName), kLinkInfoProps, &linkInfoExtras());
    static const LayoutClass cls(QString::fromLatin1(L::ClassName), kLinkInfoProps, L::SlotCount, &table);
    return cls;
}

}  // namespace

LinkInfo::LinkInfo() : LayoutObject(linkInfoClass()) {}

std::shared_ptr<LinkInfo> LinkInfo::make()
{
    return std::make_shared<LinkInfo>();
}

std::shared_ptr<LayoutObject> LinkInfo::create() const
{
    return make();
}

QString LinkInfo::scriptName(int s) const
{
    // The form-reference line that form-definition files translate.
    return s == FormID ? QStringLiteral("IDLinkForm") : LayoutObject::scriptName(s);
}

bool LinkInfo::inLayout(int s) const
{
    if (s == ShortcutID && !text(ShortcutIndex).isEmpty())
        return false;
    return LayoutObject::inLayout(s);
}

QString LinkInfo::displayText() const
{
    for (int s : {int(LinkText), int(FormIndex), int(FormDXCode)}) {
        const QString t = text(s);
        if (!t.isEmpty())
            return t;
    }
    return QString();
}

bool LinkInfo::namesForm() const
{
    return number(FormID) != 0 || number(ShortcutID) != 0 || !text(FormIndex).isEmpty() ||
           !text(FormDXCode).isEmpty() || !text(ShortcutIndex).isEmpty();
}

// ---------------------------------------------------------------- ValueItems

namespace {

using V = ValueItems;

constexpr PropDef kValueItemsProps[] = {
    // name of the list: the field or field path whose values it translates
    {V::Name, "Name", PropKind::Text, Stored},
};
static_assert(std::size(kValueItemsProps) == V::SlotCount && slotsInOrder(kValueItemsProps));

ValueItems& valueList(Object& o)
{
    return static_cast<ValueItems&>(o);
}

int32_t itemIndex(const ValueItems& list, const Args& a)
{
    if (a.empty())
        raise(err::WrongArgumentCount, QString::fromLatin1(V::ClassName));
    const int32_t i = a[0].toLong();
    if (i < 1 || i > list.count())
        raise(err::SubscriptOutOfRange, QString::fromLatin1(V::ClassName));
    return i - 1;
}

const MemberTable& valueItemsExtras()
{
    static const MemberTable table(QString::fromLatin1(V::ClassName),
        {
            // Add value, text: appends an item
            {QStringLiteral("Add"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 if (a.size() < 2)
                     raise(err::WrongArgumentCount, QString::fromLatin1(V::ClassName));
                 valueList(o).add(a[0], a[1].toText());
                 return Variant();
             }},
            // number of items
            {QStringLiteral("Count"), [](Object& o, Args&) { return Variant(valueList(o).count()); }, nullptr, nullptr},
            // Text(i), Value(i): item i, counted from 1
            {QStringLiteral("Text"),
             [](Object& o, Args& a) {
                 return Variant(valueList(o).items()[std::size_t(itemIndex(valueList(o), a))].text);
             },
             nullptr, nullptr},
            {QStringLiteral("Value"),
             [](Object& o, Args& a) { return valueList(o).items()[std::size_t(itemIndex(valueList(o), a))].value; },
             nullptr, nullptr},
            // TextOf(value): the text stored for a value; KeyOf(text): the value of a text
            {QStringLiteral("TextOf"),
             [](Object& o, Args& a) { return a.empty() ? Variant() : valueList(o).textOf(a[0]); }, nullptr, nullptr},
            {QStringLiteral("KeyOf"),
             [](Object& o, Args& a) { return a.empty() ? Variant() : valueList(o).keyOf(a[0].toText()); }, nullptr,
             nullptr},
            // Remove i, Clear
            {QStringLiteral("Remove"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 ValueItems& l = valueList(o);
                 l.removeAt(itemIndex(l, a));
                 return Variant();
             }},
            {QStringLiteral("Clear"), nullptr, nullptr,
             [](Object& o, Args&) -> Variant {
                 valueList(o).clear();
                 return Variant();
             }},
        },
        commonMembers());
    return table;
}

const LayoutClass& valueItemsClass()
{
    static const MemberTable table =
        generatedTable(QString::fromLatin1(V::ClassName), kValueItemsProps, &valueItemsExtras());
    static const LayoutClass cls(QString::fromLatin1(V::ClassName), kValueItemsProps, V::SlotCount, &table);
    return cls;
}

bool sameItemValue(const Variant& a, const Variant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    try {
        const std::optional<int> c = Variant::compare(a, b);
        return c && *c == 0;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

ValueItems::ValueItems() : LayoutObject(valueItemsClass()) {}

std::shared_ptr<ValueItems> ValueItems::make()
{
    return std::make_shared<ValueItems>();
}

std::shared_ptr<LayoutObject> ValueItems::create() const
{
    return make();
}

void ValueItems::copyExtraTo(LayoutObject& target) const
{
    static_cast<ValueItems&>(target).m_items = m_items;
}

Variant ValueItems::textOf(const Variant& value) const
{
    for (const Item& i : m_items)
        if (sameItemValue(i.value, value))
            return Variant(i.text);
    return Variant();
}

Variant ValueItems::keyOf(const QString& text) const
{
    for (const Item& i : m_items)
        if (i.text.compare(text, Qt::CaseInsensitive) == 0)
            return i.value;
    return Variant();
}

std::vector<Variant> ValueItems::enumerate()
{
    std::vector<Variant> out;
    out.reserve(m_items.size());
    for (const Item& i : m_items)
        out.push_back(Variant(i.text));
    return out;
}

void ValueItems::writeMembers(ScriptWriter& w) const
{
    LayoutObject::writeMembers(w);
    for (const Item& i : m_items) {
        QString value;
        if (!ScriptWriter::literal(i.value, value)) {
            w.line(QStringLiteral("' an item whose value is a ") + i.value.typeName() +
                   QStringLiteral(" is not written"));
            continue;
        }
        w.line(QStringLiteral(".Add ") + value + QStringLiteral(", ") + ScriptWriter::textLiteral(i.text));
    }
}

bool ValueItems::sameAs(const LayoutObject& other, QString* difference, const QString& path) const
{
    if (!LayoutObject::sameAs(other, difference, path))
        return false;
    const auto& o = static_cast<const ValueItems&>(other);
    if (o.m_items.size() != m_items.size()) {
        if (difference)
            *difference = path + QStringLiteral(": %1 items against %2").arg(m_items.size()).arg(o.m_items.size());
        return false;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const QString where = path + QStringLiteral(".Item(%1)").arg(i + 1);
        if (!layoutEquals(m_items[i].value, o.m_items[i].value, difference) ||
            m_items[i].text != o.m_items[i].text) {
            if (difference)
                *difference = where + QStringLiteral(": differs");
            return false;
        }
    }
    return true;
}

}  // namespace qel::layout
