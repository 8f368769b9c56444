// A plain ordered list of objects (Basic's Collection without keys): Count,
// Item (1-based) and For Each. GetCollection hands the form descriptors of a
// folder's shortcuts around in it.
#pragma once

#include "platform/object.h"

#include <vector>

namespace qel {

class ObjectList : public Object {
public:
    void add(const ObjectPtr& item) { m_items.push_back(item); }
    int32_t Count() const { return int32_t(m_items.size()); }
    // The item at a 1-based index; Error 9 beyond the list.
    ObjectPtr Item(int32_t index) const;
    const std::vector<ObjectPtr>& items() const { return m_items; }
    std::vector<Variant> enumerate() override;
    QString typeName() const override { return QStringLiteral("Collection"); }

protected:
    const MemberTable* memberTable() const override;

private:
    std::vector<ObjectPtr> m_items;
};

}  // namespace qel
