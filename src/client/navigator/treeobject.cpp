/*
 * Keeps the folder records in a vector of key and record pairs, whose order is the order of the
 * folders. Lookups by key go through indexOf, a linear search that returns a 1-based position,
 * with 0 for an absent key. Add and Remove raise an error on a key that does not suit them, while
 * AddAfter and Append return false and leave the list as it was.
 */
#include "client/navigator/treeobject.h"

#include "platform/error.h"

namespace qel::nav {

QString folderKey(int32_t folderId, int16_t serverId)
{
    return QStringLiteral("_%1_%2").arg(folderId).arg(serverId);
}

QString rootNodeKey(int16_t serverId)
{
    return QStringLiteral("root%1").arg(serverId);
}

QString TreeObject::storedText(int language) const
{
    if (language < kFirstLanguage || language > kLastLanguage)
        return QString();
    return m_names[size_t(language)];
}

QString TreeObject::LanguageText(int language) const
{
    // The asked language, the neutral entry, English, then any other name
    // in a fixed order, so a folder named in one language only shows that.
    static constexpr int kFallbacks[] = {lang::Identifiers, lang::English, lang::Estonian, lang::Latvian,
                                         lang::Finnish, lang::Russian, lang::Lithuanian};
    QString text = storedText(language);
    for (int other : kFallbacks) {
        // Stops at the first text that is not empty. With Finnish asked and only English "Sales"
        // stored, the result is "Sales", or "SALES" when NotQELNode is set; with no name at all it
        // is empty.
        if (!text.isEmpty())
            break;
        text = storedText(other);
    }
    return NotQELNode ? text.toUpper() : text;
}

void TreeObject::setLanguageText(int language, const QString& text)
{
    if (language >= kFirstLanguage && language <= kLastLanguage)
        m_names[size_t(language)] = text;
}

TreeObjectPtr TreeObjects::Add(const QString& key)
{
    if (indexOf(key) != 0)
        raise(err::KeyAlreadyExists, QStringLiteral("TreeObjects.Add"));
    auto record = std::make_shared<TreeObject>();
    m_items.emplace_back(key, record);
    return record;
}

bool TreeObjects::AddAfter(const TreeObjectPtr& record, const QString& key, const QString& afterKey)
{
    const int after = indexOf(afterKey);
    if (!record || after == 0 || indexOf(key) != 0)
        return false;
    // The 1-based position is already the offset of the next slot: after a key at position 2 the
    // record goes in at begin() + 2 and becomes the third.
    m_items.insert(m_items.begin() + after, {key, record});
    return true;
}

bool TreeObjects::Append(const TreeObjectPtr& record, const QString& key)
{
    if (!record || indexOf(key) != 0)
        return false;
    m_items.emplace_back(key, record);
    return true;
}

TreeObjectPtr TreeObjects::Item(const QString& key) const
{
    const int i = indexOf(key);
    return i == 0 ? nullptr : m_items[size_t(i - 1)].second;
}

TreeObjectPtr TreeObjects::Item(int position) const
{
    if (position < 1 || position > Count())
        return nullptr;
    return m_items[size_t(position - 1)].second;
}

int TreeObjects::indexOf(const QString& key) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].first == key)
            return int(i + 1);
    return 0;
}

void TreeObjects::Remove(const QString& key)
{
    const int i = indexOf(key);
    if (i == 0)
        raise(err::InvalidProcedureCall, QStringLiteral("TreeObjects.Remove"));
    m_items.erase(m_items.begin() + (i - 1));
}

TreeObjectPtr TreeObjects::InsertObject(const QString& key) const
{
    const int i = indexOf(key);
    // Subtracting 2 turns the 1-based position into the index of the predecessor: position 3 gives
    // index 1, the second record. Positions 0 and 1 have none.
    return i > 1 ? m_items[size_t(i - 2)].second : nullptr;
}

}  // namespace qel::nav
