// The parameters object of the data server ("QELServer.IQELParamsImpl"): an
// ordered bag of named items, names compared without regard to case. Every
// item is itself a parameters object with a name, a value and entries of its
// own, so the same class serves as
//   - a plain bag of values (Item("Name") read and written),
//   - a section of a bag (an item with entries but no value, as the object
//     catalogue and INI text give them),
//   - an item with attributes (the input box's "Label", "Password",
//     "SelectOnly", ...: entries of the item, Item("Name", "Label")).
// The item's own value answers under the empty key and under "Value".
// For Each walks the items in the order they were added.
#pragma once

#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel::ds {

class IQELParamsImpl;
using ParamsPtr = std::shared_ptr<IQELParamsImpl>;

class IQELParamsImpl : public Object {
public:
    IQELParamsImpl() = default;
    explicit IQELParamsImpl(QString name) : m_name(std::move(name)) {}
    static ParamsPtr create(const QString& name = QString());

    // The item's name (its key in the bag that holds it); empty at the top.
    const QString& Name() const { return m_name; }
    // The own value of this item (the empty key and "Value").
    const Variant& Value() const { return m_value; }
    void setValue(const Variant& value) { m_value = value; }

    // Item(key): the value of the item; an item without a value but with
    // entries (a section) answers itself as an object; a missing key reads as
    // Empty. Item(key, entry) reads an entry of the item.
    Variant Item(const QString& key) const;
    Variant Item(const QString& key, const QString& entry) const;
    // Writes the value of an item, adding it at the end when missing; a
    // second key writes an entry of the item (adding both as needed).
    void setItem(const QString& key, const Variant& value);
    void setItem(const QString& key, const QString& entry, const Variant& value);

    bool Exists(const QString& key) const;
    void Remove(const QString& key);
    int32_t Count() const { return int32_t(m_items.size()); }
    void Clear();

    // The item object under key, or nullptr; section() adds it when missing.
    ParamsPtr child(const QString& key) const;
    ParamsPtr section(const QString& key);
    const std::vector<ParamsPtr>& items() const { return m_items; }

    // Convenience reads for C++ callers: the value, or the fallback when the
    // item is missing, Empty or Null.
    QString text(const QString& key, const QString& fallback = QString()) const;
    bool flag(const QString& key, bool fallback = false) const;

    // INI text: "[Section]" lines start sections, "key=value" lines add
    // entries to the current section (items at the top before the first
    // section). Reading appends to what the bag holds.
    void loadIni(const QString& text);
    QString toIni() const;

    std::vector<Variant> enumerate() override;

protected:
    const MemberTable* memberTable() const override;

private:
    static bool isOwnValueKey(const QString& key);
    int indexOf(const QString& key) const;
    void reindex();

    QString m_name;
    Variant m_value;
    std::vector<ParamsPtr> m_items;
    QHash<QString, int> m_index;   // case-folded key -> position
};

}  // namespace qel::ds
