// Keyed collections that the programs hand lists around in.
//
// XCollection with its items XCItem: an ordered, optionally keyed list whose
// items carry a record ID, a display name, a free tag and the two marks
// Selected and Default; at most one item is selected and at most one is the
// default, and every change raises the Changed event.
// SCollection: a keyed collection of values or objects kept in ascending key
// order. Keys are unique without regard to case in both.
#pragma once

#include "platform/object.h"
#include "shared/qelbug.h"

#include <functional>
#include <memory>
#include <vector>

namespace qel {

class XCollection;

class XCItem : public Object {
public:
    XCItem();

    Variant Tag() const { return m_tag; }
    void setTag(const Variant& tag) { m_tag = tag; }
    bool Selected() const { return m_selected; }
    void setSelected(bool value);
    bool Default() const { return m_default; }
    void setDefault(bool value);
    const QString& Key() const { return m_key; }
    int16_t Index() const { return m_index; }
    int32_t ID() const { return m_id; }
    const QString& DispName() const { return m_dispName; }

    // Filled by the data layer: stored only when the value differs (the name
    // without regard to case).
    void setID(int32_t id);
    void setDispName(const QString& name);

    bool attached() const { return !m_owner.expired(); }

protected:
    const MemberTable* memberTable() const override;

private:
    friend class XCollection;
    // The owning collection for the duration of one call; empty when detached.
    std::shared_ptr<XCollection> CBObj();
    void setMark(bool XCItem::*mark, bool value, const QString& notice, const QString& source);

    QELBug m_bug;
    Variant m_tag;
    QString m_key;
    int16_t m_index = 0;
    int32_t m_id = 0;
    QString m_dispName;
    bool m_selected = false;
    bool m_default = false;
    std::weak_ptr<XCollection> m_owner;
};

using XCItemPtr = std::shared_ptr<XCItem>;

class XCollection : public Object {
public:
    using ChangedHandler = std::function<void(const QString& notice, int index)>;

    // Collections are always held by shared pointers (items point back weakly).
    static std::shared_ptr<XCollection> create();

    // Adds an item under key (empty: no key), before or after the item at an
    // index or key; neither given: at the end.
    XCItemPtr Add(const QString& key = QString(), const Variant& before = Variant::missing(),
                  const Variant& after = Variant::missing());
    // The item at a 1-based index or under a key; Error 9 / 5 when missing.
    XCItemPtr Item(const Variant& indexOrKey) const;
    bool Exists(const Variant& indexOrKey);
    int32_t Count() const { return int32_t(m_items.size()); }
    void Remove(const Variant& indexOrKey);
    void Clear();
    const std::vector<XCItemPtr>& items() const { return m_items; }

    XCItemPtr SelectedItem() const;
    void setSelectedItem(const XCItemPtr& item);
    XCItemPtr DefaultItem() const;
    void setDefaultItem(const XCItemPtr& item);

    // Subscribers of the Changed event ("ntfyAdd", "ntfyRemove", "ntfyClear",
    // "letSelected", "letDefault" with the index concerned).
    void connectChanged(ChangedHandler handler) { m_changed.push_back(std::move(handler)); }

    std::vector<Variant> enumerate() override;

protected:
    const MemberTable* memberTable() const override;

private:
    friend class XCItem;
    XCollection();
    void Notify(int index, const QString& notice);
    void raiseChanged(const QString& notice, int index);
    int positionOf(const Variant& indexOrKey) const;   // 0-based; throws when missing
    void renumber();

    QELBug m_bug;
    std::vector<XCItemPtr> m_items;
    bool m_busy = false;
    std::vector<ChangedHandler> m_changed;
};

using XCollectionPtr = std::shared_ptr<XCollection>;

class SCollection : public Object {
public:
    SCollection();

    // Adds the value under key at its place in ascending key order; a key that
    // is already present (without regard to case) adds nothing.
    void Add(const Variant& value, const QString& key);
    void Remove(const Variant& indexOrKey);
    // The stored value; Empty when the index or key is missing.
    Variant Item(const Variant& indexOrKey);
    int32_t Count() const { return int32_t(m_entries.size()); }
    QString keyAt(int index) const;   // 1-based

    std::vector<Variant> enumerate() override;

protected:
    const MemberTable* memberTable() const override;

private:
    int positionOf(const Variant& indexOrKey) const;

    struct Entry {
        QString key;
        Variant value;
    };
    QELBug m_bug;
    std::vector<Entry> m_entries;
};

}  // namespace qel
