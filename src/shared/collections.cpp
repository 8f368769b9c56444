/*
 * Implements two keyed lists and the items of the first. Lookups in both go through a positionOf
 * that takes a number as a 1-based index and anything else as a key. In XCollection the list owns
 * its items and each item points back weakly; a mark set on an item travels through setMark to the
 * owner's Notify, which clears the mark on the others and then raises one Changed event.
 * SCollection holds plain entries, raises no events and finds the place of a new entry from its
 * key.
 */
#include "shared/collections.h"

namespace qel {

namespace {

const QString kLetSelected = QStringLiteral("letSelected");
const QString kLetDefault = QStringLiteral("letDefault");

// Decides by the kind of the value alone: a number is a position, even when some item has the same
// digits as its key.
bool isIndex(const Variant& v)
{
    return v.isNumericKind();
}

}  // namespace

// ---------------------------------------------------------------- XCItem

XCItem::XCItem()
{
    m_bug.Register(*this);
}

// The table is built on the first call and shared by all items. Key, Index, ID and DispName have
// no setter here, since the collection and the data layer fill them.
const MemberTable* XCItem::memberTable() const
{
    static const MemberTable table(QStringLiteral("XCItem"), {
        {QStringLiteral("Tag"),
         [](Object& o, Args&) -> Variant { return static_cast<XCItem&>(o).Tag(); },
         [](Object& o, Args&, const Variant& v) { static_cast<XCItem&>(o).setTag(v); }},
        {QStringLiteral("Selected"),
         [](Object& o, Args&) -> Variant { return static_cast<XCItem&>(o).Selected(); },
         [](Object& o, Args&, const Variant& v) { static_cast<XCItem&>(o).setSelected(v.toBool()); }},
        {QStringLiteral("Key"), [](Object& o, Args&) -> Variant { return static_cast<XCItem&>(o).Key(); }},
        {QStringLiteral("Index"),
         [](Object& o, Args&) -> Variant { return Variant::fromInteger(static_cast<XCItem&>(o).Index()); }},
        {QStringLiteral("ID"), [](Object& o, Args&) -> Variant { return int(static_cast<XCItem&>(o).ID()); }},
        {QStringLiteral("DispName"),
         [](Object& o, Args&) -> Variant { return static_cast<XCItem&>(o).DispName(); }},
        {QStringLiteral("Default"),
         [](Object& o, Args&) -> Variant { return static_cast<XCItem&>(o).Default(); },
         [](Object& o, Args&, const Variant& v) { static_cast<XCItem&>(o).setDefault(v.toBool()); }},
    });
    return &table;
}

std::shared_ptr<XCollection> XCItem::CBObj()
{
    return m_owner.lock();
}

// Common path of both marks; the member pointer selects which flag is changed. A detached item
// only stores the flag, as there is no owner to tell.
void XCItem::setMark(bool XCItem::*mark, bool value, const QString& notice, const QString& source)
{
    Proc p(m_bug, source);
    p.run([&] {
        // An unchanged mark raises no event, so clearing the marks of all other items costs
        // nothing for those that are already clear.
        if (this->*mark == value)
            return;
        // The flag has to be stored before Notify runs, because Notify reads it to tell setting
        // from clearing.
        this->*mark = value;
        if (auto owner = CBObj())
            owner->Notify(m_index, notice);
    });
}

void XCItem::setSelected(bool value)
{
    setMark(&XCItem::m_selected, value, kLetSelected, QStringLiteral("XCItem.Selected"));
}

void XCItem::setDefault(bool value)
{
    setMark(&XCItem::m_default, value, kLetDefault, QStringLiteral("XCItem.Default"));
}

void XCItem::setID(int32_t id)
{
    if (m_id != id)
        m_id = id;
}

// A name that differs only in case is not taken over: after "Smith", setting "SMITH" leaves
// "Smith".
void XCItem::setDispName(const QString& name)
{
    if (m_dispName.compare(name, Qt::CaseInsensitive) != 0)
        m_dispName = name;
}

// ---------------------------------------------------------------- XCollection

XCollection::XCollection()
{
    m_bug.Register(*this);
}

// The constructor is private so that each collection is held by a shared pointer; Add calls
// shared_from_this(), which fails without one.
std::shared_ptr<XCollection> XCollection::create()
{
    return std::shared_ptr<XCollection>(new XCollection);
}

const MemberTable* XCollection::memberTable() const
{
    static const MemberTable table(QStringLiteral("XCollection"), {
        {QStringLiteral("Add"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             auto& c = static_cast<XCollection&>(o);
             // Arguments are positional: key, before, after. Those left out become Missing, which
             // Add reads as not given.
             return Variant(ObjectPtr(c.Add(a.size() > 0 ? a[0].toText() : QString(),
                                            a.size() > 1 ? a[1] : Variant::missing(),
                                            a.size() > 2 ? a[2] : Variant::missing())));
         }},
        {QStringLiteral("Item"),
         [](Object& o, Args& a) -> Variant {
             if (a.empty())
                 raise(err::WrongArgumentCount);
             return Variant(ObjectPtr(static_cast<XCollection&>(o).Item(a[0])));
         }},
        {QString(),
         [](Object& o, Args& a) -> Variant {
             if (a.empty())
                 raise(err::WrongArgumentCount);
             return Variant(ObjectPtr(static_cast<XCollection&>(o).Item(a[0])));
         }},
        {QStringLiteral("Exists"),
         [](Object& o, Args& a) -> Variant {
             return static_cast<XCollection&>(o).Exists(a.empty() ? Variant() : a[0]);
         }},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return int(static_cast<XCollection&>(o).Count()); }},
        {QStringLiteral("Remove"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             static_cast<XCollection&>(o).Remove(a.empty() ? Variant() : a[0]);
             return Variant();
         }},
        {QStringLiteral("Clear"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             static_cast<XCollection&>(o).Clear();
             return Variant();
         }},
        {QStringLiteral("SelectedItem"),
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(static_cast<XCollection&>(o).SelectedItem())); },
         [](Object& o, Args&, const Variant& v) {
             static_cast<XCollection&>(o).setSelectedItem(objectAs<XCItem>(v));
         }},
        {QStringLiteral("DefaultItem"),
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(static_cast<XCollection&>(o).DefaultItem())); },
         [](Object& o, Args&, const Variant& v) {
             static_cast<XCollection&>(o).setDefaultItem(objectAs<XCItem>(v));
         }},
    });
    return &table;
}

// Restores the rule that m_index is the position in m_items plus one. Notify depends on it when it
// turns an item's index back into a position.
void XCollection::renumber()
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->m_index = int16_t(i + 1);
}

// Finds the 0-based position or raises; it never returns a value for "not found". With three
// items, index 3 gives 2, while 0 and 4 raise SubscriptOutOfRange. An unknown key raises
// InvalidProcedureCall.
int XCollection::positionOf(const Variant& indexOrKey) const
{
    if (isIndex(indexOrKey)) {
        const int32_t index = indexOrKey.toLong();
        if (index < 1 || index > int32_t(m_items.size()))
            raise(err::SubscriptOutOfRange);
        return index - 1;
    }
    const QString key = indexOrKey.toString();
    // Items without a key store an empty string, so an empty key must not be searched for, or it
    // would find the first of them.
    if (!key.isEmpty()) {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->m_key.compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
    }
    raise(err::InvalidProcedureCall);
}

// All checks and lookups come before the insertion, so a refused Add leaves the list as it was.
// Several items may have no key, since only a non-empty key is checked for duplicates.
XCItemPtr XCollection::Add(const QString& key, const Variant& before, const Variant& after)
{
    Proc p(m_bug, QStringLiteral("XCollection.Add"));
    return p.run(XCItemPtr(), [&] {
        const bool hasBefore = !before.isMissing() && !before.isEmpty();
        const bool hasAfter = !after.isMissing() && !after.isEmpty();
        if (hasBefore && hasAfter)
            raise(err::InvalidProcedureCall);
        if (!key.isEmpty()) {
            for (const XCItemPtr& it : m_items)
                if (it->m_key.compare(key, Qt::CaseInsensitive) == 0)
                    raise(err::KeyAlreadyExists);
        }
        // Position of the new item, by default the end. In a list of three, before 2 gives
        // position 1 and the new index 2; after 2 gives position 2 and the new index 3.
        std::size_t at = m_items.size();
        if (hasBefore)
            at = std::size_t(positionOf(before));
        else if (hasAfter)
            at = std::size_t(positionOf(after)) + 1;

        auto item = std::make_shared<XCItem>();
        m_items.insert(m_items.begin() + std::ptrdiff_t(at), item);
        // Stored as a weak pointer, so the item does not keep its collection alive in a cycle.
        item->m_owner = std::static_pointer_cast<XCollection>(shared_from_this());
        item->m_key = key;
        // An item added at the end moves no other, so its index is simply the new size; elsewhere
        // the items behind it have to be numbered again.
        if (!hasBefore && !hasAfter)
            item->m_index = int16_t(m_items.size());
        else
            renumber();
        // Raised only when owner, key and index are set, so a handler can look up the new item by
        // the index it gets.
        raiseChanged(QStringLiteral("ntfyAdd"), item->m_index);
        p.RaiseShutdownError();
        return item;
    });
}

// Opens no error frame of its own, so the error of a failed lookup goes straight to the caller.
XCItemPtr XCollection::Item(const Variant& indexOrKey) const
{
    return m_items[std::size_t(positionOf(indexOrKey))];
}

// Uses the lookup only for its error: when positionOf raises, run gives back its first argument,
// false.
bool XCollection::Exists(const Variant& indexOrKey)
{
    Proc p(m_bug, QStringLiteral("XCollection.Exists"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        positionOf(indexOrKey);
        return true;
    });
}

void XCollection::Remove(const Variant& indexOrKey)
{
    Proc p(m_bug, QStringLiteral("XCollection.Remove"));
    p.run([&] {
        const int pos = positionOf(indexOrKey);
        // This pointer keeps the item alive past the erase. Its owner is cleared, so a later
        // change of its marks no longer reaches this collection.
        XCItemPtr item = m_items[std::size_t(pos)];
        const int oldIndex = item->m_index;
        item->m_owner.reset();
        // Closes the gap in the numbering: when item 2 of 4 goes, 3 and 4 become 2 and 3. The
        // removed item keeps its old index.
        for (const XCItemPtr& it : m_items)
            if (it->m_index > oldIndex)
                --it->m_index;
        m_items.erase(m_items.begin() + pos);
        // Handlers get the index the item had, but the list is already shorter, so that index may
        // now belong to the next item or to none.
        raiseChanged(QStringLiteral("ntfyRemove"), oldIndex);
        p.RaiseShutdownError();
    });
}

void XCollection::Clear()
{
    Proc p(m_bug, QStringLiteral("XCollection.Clear"));
    p.run([&] {
        // Items may be held elsewhere and outlive the list, so each is detached first. Handlers
        // then get a single event with index 0, not one for each item.
        for (const XCItemPtr& it : m_items)
            it->m_owner.reset();
        m_items.clear();
        raiseChanged(QStringLiteral("ntfyClear"), 0);
        p.RaiseShutdownError();
    });
}

XCItemPtr XCollection::SelectedItem() const
{
    for (const XCItemPtr& it : m_items)
        if (it->m_selected)
            return it;
    return {};
}

XCItemPtr XCollection::DefaultItem() const
{
    for (const XCItemPtr& it : m_items)
        if (it->m_default)
            return it;
    return {};
}

// Compares by identity, so an item of another collection or a null pointer leaves the marks as
// they are. The previous selection is cleared by Notify, which setSelected reaches.
void XCollection::setSelectedItem(const XCItemPtr& item)
{
    for (const XCItemPtr& it : m_items)
        if (it == item) {
            it->setSelected(true);
            return;
        }
}

void XCollection::setDefaultItem(const XCItemPtr& item)
{
    for (const XCItemPtr& it : m_items)
        if (it == item) {
            it->setDefault(true);
            return;
        }
}

// Keeps each mark on one item. If item 1 is selected and item 3 becomes selected, item 3 calls in
// with index 3, item 1 is cleared, and handlers get one "letSelected" with 3.
void XCollection::Notify(int index, const QString& notice)
{
    // Clearing the other items calls back into this method; returning here keeps those calls from
    // raising events of their own.
    if (m_busy)
        return;
    Proc p(m_bug, QStringLiteral("XCollection.Notify"));
    p.run([&] {
        m_busy = true;
        // Lowers the flag on every way out. If it stayed up after an error, all later mark changes
        // would go unnoticed.
        struct BusyReset {
            bool& flag;
            ~BusyReset() { flag = false; }
        } reset{m_busy};
        const XCItemPtr item = m_items.at(std::size_t(positionOf(index)));
        const bool selected = notice.compare(kLetSelected, Qt::CaseInsensitive) == 0;
        const bool isDefault = notice.compare(kLetDefault, Qt::CaseInsensitive) == 0;
        // The others are cleared only when the mark was set. When it was taken away, the event is
        // raised and no other item changes.
        if (selected && item->m_selected) {
            for (const XCItemPtr& it : m_items)
                if (it->m_index != index)
                    it->setSelected(false);
        } else if (isDefault && item->m_default) {
            for (const XCItemPtr& it : m_items)
                if (it->m_index != index)
                    it->setDefault(false);
        }
        raiseChanged(notice, index);
        p.RaiseShutdownError();
    });
}

// Calls the handlers in the order they subscribed, within the error frame of the calling method; a
// handler that throws keeps the later ones from running.
void XCollection::raiseChanged(const QString& notice, int index)
{
    // A handler may subscribe further handlers: walk a copy.
    const std::vector<ChangedHandler> handlers = m_changed;
    for (const ChangedHandler& h : handlers)
        h(notice, index);
}

// The result is a separate list that shares the items, so the collection may change while a caller
// walks it.
std::vector<Variant> XCollection::enumerate()
{
    std::vector<Variant> out;
    out.reserve(m_items.size());
    for (const XCItemPtr& it : m_items)
        out.emplace_back(ObjectPtr(it));
    return out;
}

// ---------------------------------------------------------------- SCollection

SCollection::SCollection()
{
    m_bug.Register(*this);
}

const MemberTable* SCollection::memberTable() const
{
    static const MemberTable table(QStringLiteral("SCollection"), {
        {QStringLiteral("Add"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             static_cast<SCollection&>(o).Add(a.size() > 0 ? a[0] : Variant(), a.size() > 1 ? a[1].toText() : QString());
             return Variant();
         }},
        {QStringLiteral("Remove"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             static_cast<SCollection&>(o).Remove(a.empty() ? Variant() : a[0]);
             return Variant();
         }},
        {QStringLiteral("Item"),
         [](Object& o, Args& a) -> Variant {
             return static_cast<SCollection&>(o).Item(a.empty() ? Variant() : a[0]);
         }},
        {QString(),
         [](Object& o, Args& a) -> Variant {
             return static_cast<SCollection&>(o).Item(a.empty() ? Variant() : a[0]);
         }},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return int(static_cast<SCollection&>(o).Count()); }},
    });
    return &table;
}

// Unlike the lookup in XCollection, an empty key is searched for here, because an entry can be
// stored under it.
int SCollection::positionOf(const Variant& indexOrKey) const
{
    if (isIndex(indexOrKey)) {
        const int32_t index = indexOrKey.toLong();
        if (index < 1 || index > int32_t(m_entries.size()))
            raise(err::SubscriptOutOfRange);
        return index - 1;
    }
    const QString key = indexOrKey.toString();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    raise(err::InvalidProcedureCall);
}

// Inserting by key shifts the entries behind it, so an index is good only until the next Add or
// Remove. The empty key counts as a key like the others: it sorts first and can be used once.
void SCollection::Add(const Variant& value, const QString& key)
{
    Proc p(m_bug, QStringLiteral("SCollection.Add"), Proc::NoHistory);
    // A duplicate key raises inside this frame, before the insertion, and is dealt with quietly.
    p.setErrorAction(action::Quiet);
    p.run([&] {
        std::size_t at = m_entries.size();
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const int c = m_entries[i].key.compare(key, Qt::CaseInsensitive);
            if (c == 0)
                raise(err::KeyAlreadyExists);
            // Takes the first greater key only; at equal to the size means none was found yet.
            // Adding "B" to "a", "c" sets at to 1, giving "a", "B", "c".
            if (c > 0 && at == m_entries.size())
                at = i;
        }
        m_entries.insert(m_entries.begin() + std::ptrdiff_t(at), Entry{key, value});
    });
}

Variant SCollection::Item(const Variant& indexOrKey)
{
    Proc p(m_bug, QStringLiteral("SCollection.Item"), Proc::NoHistory);
    p.setErrorAction(action::Quiet);
    return p.run(Variant(), [&] { return m_entries[std::size_t(positionOf(indexOrKey))].value; });
}

// The lookup raises before erase is reached, so a missing index or key removes nothing.
void SCollection::Remove(const Variant& indexOrKey)
{
    Proc p(m_bug, QStringLiteral("SCollection.Remove"));
    p.setErrorAction(action::Quiet);
    p.run([&] { m_entries.erase(m_entries.begin() + positionOf(indexOrKey)); });
}

// Gives an empty string outside 1 to Count() instead of raising, which looks the same as an entry
// stored under the empty key.
QString SCollection::keyAt(int index) const
{
    if (index < 1 || index > int(m_entries.size()))
        return QString();
    return m_entries[std::size_t(index - 1)].key;
}

std::vector<Variant> SCollection::enumerate()
{
    std::vector<Variant> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.push_back(e.value);
    return out;
}

}  // namespace qel
