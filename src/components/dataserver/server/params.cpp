/*
 * Keeps a tree of named values: each node has a value of its own and an ordered list of child
 * nodes, which an index finds by case-folded name. Reads look a child up and leave the tree
 * unchanged, while writes go through section(), which adds the child when it is missing. The index
 * holds positions in the list, so code that adds, removes or moves children must bring it up to
 * date as well. The INI routines and the member table for late-bound callers work through these
 * same calls.
 */
#include "components/dataserver/server/params.h"

#include "components/dataserver/core/errors.h"

#include <QtCore/QStringList>

namespace qel::ds {

namespace {
// Every insert into the index and every lookup must fold the key here, or names that differ only
// in case would become separate items.
QString paramsFold(const QString& key)
{
    return key.toCaseFolded();
}

// A missing argument reads as an empty string. Attribute("A") therefore ends in Item("A", ""),
// which reads the own value of A.
QString paramsArgText(const Args& args, std::size_t i)
{
    return i < args.size() ? args[i].toText() : QString();
}
}  // namespace

ParamsPtr IQELParamsImpl::create(const QString& name)
{
    return std::make_shared<IQELParamsImpl>(name);
}

// These keys address the node itself, but a child really stored under such a name goes first.
// After setItem("Value", "x", 1) a child "Value" exists, and Item("Value") answers that child
// instead of the node's own value.
bool IQELParamsImpl::isOwnValueKey(const QString& key)
{
    return key.isEmpty() || key.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0;
}

int IQELParamsImpl::indexOf(const QString& key) const
{
    auto it = m_index.constFind(paramsFold(key));
    return it == m_index.constEnd() ? -1 : *it;
}

void IQELParamsImpl::reindex()
{
    m_index.clear();
    for (int i = 0; i < int(m_items.size()); ++i)
        m_index.insert(paramsFold(m_items[std::size_t(i)]->m_name), i);
}

ParamsPtr IQELParamsImpl::child(const QString& key) const
{
    int i = indexOf(key);
    return i < 0 ? ParamsPtr() : m_items[std::size_t(i)];
}

// The spelling of the first use stays as the item's name; later calls in another case find the
// same item.
ParamsPtr IQELParamsImpl::section(const QString& key)
{
    if (ParamsPtr c = child(key))
        return c;
    auto c = create(key);
    // The size before the push is the position the new item is about to get, so this line must
    // come before push_back.
    m_index.insert(paramsFold(key), int(m_items.size()));
    m_items.push_back(c);
    return c;
}

Variant IQELParamsImpl::Item(const QString& key) const
{
    if (isOwnValueKey(key) && !m_index.contains(paramsFold(key)))
        return m_value;
    ParamsPtr c = child(key);
    if (!c)
        return Variant();
    // A child with items but no value of its own is handed out as an object, so the caller can go
    // on into it. Once it has a value, that value is returned even though it has items.
    if (c->m_value.isEmpty() && !c->m_items.empty())
        return Variant(std::static_pointer_cast<Object>(c));
    return c->m_value;
}

Variant IQELParamsImpl::Item(const QString& key, const QString& entry) const
{
    ParamsPtr c = child(key);
    if (!c)
        return Variant();
    // An item that holds another parameters object as its value is read
    // through that object.
    if (c->m_value.isObject() && c->m_items.empty()) {
        if (auto inner = std::dynamic_pointer_cast<IQELParamsImpl>(c->m_value.toObject()))
            return inner->Item(entry);
    }
    return c->Item(entry);
}

void IQELParamsImpl::setItem(const QString& key, const Variant& value)
{
    if (isOwnValueKey(key) && !m_index.contains(paramsFold(key))) {
        m_value = value;
        return;
    }
    section(key)->m_value = value;
}

// Follows a held parameters object under the same condition as the two-key Item, so a value
// written here is found again by that read. The held object is shared, so its other holders see
// the change too.
void IQELParamsImpl::setItem(const QString& key, const QString& entry, const Variant& value)
{
    ParamsPtr c = section(key);
    if (c->m_value.isObject() && c->m_items.empty()) {
        if (auto inner = std::dynamic_pointer_cast<IQELParamsImpl>(c->m_value.toObject())) {
            inner->setItem(entry, value);
            return;
        }
    }
    c->setItem(entry, value);
}

bool IQELParamsImpl::Exists(const QString& key) const
{
    return indexOf(key) >= 0;
}

// An unknown key is ignored. The removed node lives on while someone else still holds it.
void IQELParamsImpl::Remove(const QString& key)
{
    int i = indexOf(key);
    if (i < 0)
        return;
    m_items.erase(m_items.begin() + i);
    // Erasing moves every later item down by one, so their stored positions would point at the
    // wrong items.
    reindex();
}

// Drops the children only; the node's own value stays.
void IQELParamsImpl::Clear()
{
    m_items.clear();
    m_index.clear();
}

QString IQELParamsImpl::text(const QString& key, const QString& fallback) const
{
    Variant v = Item(key);
    if (v.isEmpty() || v.isNull() || v.isObject())
        return fallback;
    return v.toText();
}

// A value that cannot be read as a boolean gives the fallback, as a missing item or a section
// does.
bool IQELParamsImpl::flag(const QString& key, bool fallback) const
{
    Variant v = Item(key);
    if (v.isEmpty() || v.isNull() || v.isObject())
        return fallback;
    try {
        return v.toBool();
    } catch (const Error&) {
        return fallback;
    }
}

// Merges into what is already there: a repeated header continues the existing section, and a
// repeated name overwrites its value. Lines before the first header go to this node.
void IQELParamsImpl::loadIni(const QString& text)
{
    IQELParamsImpl* current = this;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also strips the carriage return left by splitting CRLF text at the line feed.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Sections are looked up from this node, not from the current one, so headers never
            // nest. The plain pointer stays valid because the item list owns the section and
            // nothing is removed during the loop.
            current = section(line.mid(1, line.size() - 2).trimmed()).get();
            continue;
        }
        int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // Splits at the first equals sign, so "a = b=c" stores "b=c" under "a". Values are kept as
        // text.
        current->setItem(line.left(eq).trimmed(), Variant(line.mid(eq + 1).trimmed()));
    }
}

// Plain values have to come first because loadIni gives every line after a header to that section.
// Objects held as values are skipped, and nothing below a section's entries is written.
QString IQELParamsImpl::toIni() const
{
    QString out;
    // Plain values first, then the sections.
    for (const ParamsPtr& c : m_items)
        if (c->m_items.empty() && !c->m_value.isObject())
            out += c->m_name + QLatin1Char('=') + c->m_value.toText() + QStringLiteral("\r\n");
    for (const ParamsPtr& c : m_items) {
        if (c->m_items.empty())
            continue;
        out += QLatin1Char('[') + c->m_name + QStringLiteral("]\r\n");
        for (const ParamsPtr& e : c->m_items)
            if (!e->m_value.isObject())
                out += e->m_name + QLatin1Char('=') + e->m_value.toText() + QStringLiteral("\r\n");
    }
    return out;
}

// Hands out the nodes rather than their values, so a loop can read both name and value. The list
// is a copy, so adding or removing items meanwhile does not disturb it.
std::vector<Variant> IQELParamsImpl::enumerate()
{
    std::vector<Variant> out;
    out.reserve(m_items.size());
    for (const ParamsPtr& c : m_items)
        out.emplace_back(std::static_pointer_cast<Object>(c));
    return out;
}

const MemberTable* IQELParamsImpl::memberTable() const
{
    // Item is also the default member, so params("Name") reads an item and a
    // section converted to a value gives its own value.
    static const auto itemGet = [](Object& o, Args& a) -> Variant {
        auto& p = static_cast<IQELParamsImpl&>(o);
        if (a.empty())
            return p.Value();
        if (a.size() == 1)
            return p.Item(a[0].toText());
        return p.Item(a[0].toText(), a[1].toText());
    };
    static const auto itemSet = [](Object& o, Args& a, const Variant& v) {
        auto& p = static_cast<IQELParamsImpl&>(o);
        if (a.empty())
            p.setValue(v);
        else if (a.size() == 1)
            p.setItem(a[0].toText(), v);
        else
            p.setItem(a[0].toText(), a[1].toText(), v);
    };
    // One table, built on the first call, serves all instances; the handlers therefore get the
    // object as an argument and cast it unchecked, so they must only be called with an object of
    // this class.
    static const MemberTable table(QStringLiteral("IQELParamsImpl"), {
        {QString(), itemGet, itemSet},
        {QStringLiteral("Item"), itemGet, itemSet},
        {QStringLiteral("Value"),
         [](Object& o, Args&) -> Variant { return static_cast<IQELParamsImpl&>(o).Value(); },
         [](Object& o, Args&, const Variant& v) { static_cast<IQELParamsImpl&>(o).setValue(v); }},
        {QStringLiteral("Name"),
         [](Object& o, Args&) -> Variant { return static_cast<IQELParamsImpl&>(o).Name(); }},
        {QStringLiteral("Key"),
         [](Object& o, Args&) -> Variant { return static_cast<IQELParamsImpl&>(o).Name(); }},
        // Count(out): the number of items, also written into the argument.
        {QStringLiteral("Count"),
         [](Object& o, Args& a) -> Variant {
             int n = static_cast<IQELParamsImpl&>(o).Count();
             if (!a.empty())
                 a[0] = n;
             return n;
         }},
        {QStringLiteral("Exists"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return static_cast<IQELParamsImpl&>(o).Exists(paramsArgText(a, 0)); }},
        {QStringLiteral("Remove"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             static_cast<IQELParamsImpl&>(o).Remove(paramsArgText(a, 0));
             return Variant();
         }},
        {QStringLiteral("Clear"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant {
             static_cast<IQELParamsImpl&>(o).Clear();
             return Variant();
         }},
        // Section(key): the item object under key, added when missing.
        {QStringLiteral("Section"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(std::static_pointer_cast<Object>(static_cast<IQELParamsImpl&>(o).section(paramsArgText(a, 0))));
         }},
        {QStringLiteral("Attribute"),
         [](Object& o, Args& a) -> Variant {
             return static_cast<IQELParamsImpl&>(o).Item(paramsArgText(a, 0), paramsArgText(a, 1));
         },
         [](Object& o, Args& a, const Variant& v) {
             static_cast<IQELParamsImpl&>(o).setItem(paramsArgText(a, 0), paramsArgText(a, 1), v);
         }},
        // The bag as INI text, and a bag filled from INI text.
        {QStringLiteral("Text"),
         [](Object& o, Args&) -> Variant { return static_cast<IQELParamsImpl&>(o).toIni(); },
         [](Object& o, Args&, const Variant& v) {
             auto& p = static_cast<IQELParamsImpl&>(o);
             // loadIni merges, so the old items must go first for the text to replace them;
             // LoadIni below keeps them.
             p.Clear();
             p.loadIni(v.toText());
         }},
        {QStringLiteral("LoadIni"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             static_cast<IQELParamsImpl&>(o).loadIni(paramsArgText(a, 0));
             return Variant();
         }},
    });
    return &table;
}

}  // namespace qel::ds
