// The children of a document object (layout or data children): the
// participants in the order added, held weakly under "_" & UID.
#pragma once

#include "client/document/docinterfaces.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel {

// Children of a document object, in the order added, keyed "_" & UID.
class DocChildren {
public:
    static QString keyOf(int32_t uid) { return QLatin1Char('_') + QString::number(uid); }
    // Adds the participant under its key; Error 457 when the key is there.
    void add(IQELDoc& child);
    // The participant under the key (nullptr when missing or gone).
    IQELDoc* item(const QString& key) const;
    bool remove(const QString& key);
    int32_t Count() const { return int32_t(m_items.size()); }
    // The participants still alive, in order.
    std::vector<IQELDoc*> items() const;
    IQELDoc* first() const;
    QString firstKey() const;
    void clear() { m_items.clear(); }

private:
    struct Entry {
        QString key;
        std::weak_ptr<IQELDoc> ref;
    };
    std::vector<Entry> m_items;
};

}  // namespace qel
