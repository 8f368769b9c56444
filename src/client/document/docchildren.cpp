/*
 * Keeps an ordered list of keyed weak references, searched from the front. A participant that is
 * destroyed leaves its entry behind: the key stays taken and counted until remove() or clear(),
 * while item() and first() give nullptr for it and items() skips it.
 */
#include "client/document/docchildren.h"

#include "platform/error.h"

namespace qel {

void DocChildren::add(IQELDoc& child)
{
    const QString key = keyOf(child.GetUID());
    for (const Entry& e : m_items)
        if (e.key == key)
            raise(err::KeyAlreadyExists, QStringLiteral("QELDocObject.Children"),
                  QStringLiteral("This key is already associated with an element of this collection"));
    m_items.push_back({key, child.ref()});
}

IQELDoc* DocChildren::item(const QString& key) const
{
    for (const Entry& e : m_items)
        if (e.key == key)
            return e.ref.lock().get();
    return nullptr;
}

bool DocChildren::remove(const QString& key)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->key == key) {
            // Erasing invalidates the iterator, so the search ends here; add() lets a key in only
            // once.
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<IQELDoc*> DocChildren::items() const
{
    // The plain pointers do not keep the participants alive.
    std::vector<IQELDoc*> out;
    for (const Entry& e : m_items)
        if (IQELDoc* d = e.ref.lock().get())
            out.push_back(d);
    return out;
}

IQELDoc* DocChildren::first() const
{
    return m_items.empty() ? nullptr : m_items.front().ref.lock().get();
}

QString DocChildren::firstKey() const
{
    return m_items.empty() ? QString() : m_items.front().key;
}

}  // namespace qel
