/*
 * Turns a text of sections and keys into a tree and back. Reading runs from textLines through
 * sectionName or splitSectionLine to Item(), which finds or adds the node, and assign() stores the
 * value there; Text walks the nodes in order and escapes them again. A node's children are
 * themselves a SectionTree, made on demand, which is why Copy and copyUsedMarksTo recurse. Each
 * tree keeps its nodes in m_nodes and their positions in m_index, and the two must change
 * together.
 */
#include "shared/sectiontree.h"

#include <QtCore/QStringList>

namespace qel {

namespace {

QString foldedKey(const QString& key)
{
    // Every insert into m_index and every lookup must fold the key here first, so "FormSize" and
    // "formsize" reach the same node; the node itself keeps the spelling it was made with.
    return key.toCaseFolded();
}

// Escapes what would break a line: backslash, CR, LF, and in keys "=".
QString escapePart(const QString& text, bool isKey)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (isKey && c == QLatin1Char('='))
            out += QLatin1String("\\=");
        else
            out += c;
    }
    return out;
}

// The escapes of a part; a backslash before any other character stays.
QString unescapePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept. Pairs are taken from left
        // to right: a doubled backslash followed by n gives one backslash and the letter n, not a
        // line feed.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[i + 1];
        if (n == QLatin1Char('\\') || n == QLatin1Char('=')) {
            out += n;
            ++i;
        } else if (n == QLatin1Char('r')) {
            out += QLatin1Char('\r');
            ++i;
        } else if (n == QLatin1Char('n')) {
            out += QLatin1Char('\n');
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The text's lines; CR LF, LF and a lone CR all end a line.
QStringList textLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            // CR LF counts as one line end; without this skip it would add a blank line and shift
            // the numbers unreadableSectionLine reports.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    // Text after the last line end is a line too, but a text that ends with a line end gets no
    // extra empty one.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// A section line: "[" name "]", the name up to the last "]".
bool sectionName(const QString& line, QString* name)
{
    if (!line.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
    // Without a "]" close is -1 and the line is no section. For "[]" close is 1, so it passes as a
    // section with an empty name.
    if (close < 1)
        return false;
    *name = unescapePart(line.mid(1, close - 1).trimmed());
    return true;
}

void assign(SectionNode& node, const QString& value, bool isSystem)
{
    // The caller's Item() has already made the node, so "Width=" adds the key but leaves a value
    // it had before untouched.
    if (value.isEmpty())
        return;
    if (isSystem)
        node.setSystemValue(Variant(value));
    else
        node.setValue(Variant(value));
}

Variant valueFor(const SectionNode& node, int mode)
{
    // Any mode other than EffectiveValues gives the own values.
    return mode == SectionTree::EffectiveValues ? node.EffectiveValue() : node.Value();
}

void writeValueLine(QString& out, const QString& key, const Variant& value)
{
    // An unset value writes no line at all, so reading the text back into a new tree does not
    // bring back a key that had none.
    if (value.isEmpty() || value.isNull())
        return;
    out += key;
    out += QLatin1Char('=');
    out += escapePart(value.toText(), false);
    out += QLatin1String("\r\n");
}

}  // namespace

bool splitSectionLine(const QString& line, QString* key, QString* value)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\')) {
            // Skipping the character after a backslash keeps an escaped "=" from splitting the
            // line: a\=b=c splits at the second "=" into the key a=b and the value c.
            ++i;   // an escaped character is part of the key
            continue;
        }
        if (line[i] == QLatin1Char('=')) {
            *key = unescapePart(line.left(i).trimmed());
            *value = unescapePart(line.mid(i + 1).trimmed());
            // Both parts are trimmed before they are unescaped, so an escaped CR or LF at their
            // edge survives. A line such as "=5" has no key and is refused, though both outputs
            // have been set by then.
            return !key->isEmpty();
        }
    }
    return false;
}

int unreadableSectionLine(const QString& text)
{
    // Uses the same sectionName and splitSectionLine as AddText, so a change to either rule
    // reaches both. Blank lines stay in the list and are counted: for "[A]", a blank line and
    // "foo" the result is 3.
    const QStringList lines = textLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        QString name, key, value;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || sectionName(line, &name)
            || splitSectionLine(line, &key, &value))
            continue;
        return int(i + 1);
    }
    return 0;
}

// --- SectionNode ----------------------------------------------------------------------------------------

SectionNode::SectionNode(QString key) : m_key(std::move(key)) {}

SectionTreePtr SectionNode::Children()
{
    // Creating the tree changes the node, so code that only reads asks hasChildren() or looks at
    // m_children first.
    if (!m_children)
        m_children = SectionTree::create();
    return m_children;
}

bool SectionNode::hasChildren() const
{
    return m_children && m_children->Count() > 0;
}

const MemberTable* SectionNode::memberTable() const
{
    // The table and these functions are static and shared by all nodes, so they hold no state and
    // work on the object passed in. The cast is unchecked and needs that object to be a
    // SectionNode.
    static auto self = [](Object& o) -> SectionNode& { return static_cast<SectionNode&>(o); };
    // Key and Name are given no setter: the owning tree indexes a node by its key, and a key
    // changed in place would leave m_index pointing from the old name.
    static auto key = [](Object& o, Args&) -> Variant { return Variant(self(o).Key()); };
    static auto value = [](Object& o, Args&) -> Variant { return self(o).Value(); };
    static auto setValue = [](Object& o, Args&, const Variant& v) { self(o).setValue(v); };
    static auto effective = [](Object& o, Args&) -> Variant { return self(o).EffectiveValue(); };
    static auto children = [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(self(o).Children())); };
    static const MemberTable table(QStringLiteral("SectionNode"), {
        {QStringLiteral("Value"), value, setValue},
        {QStringLiteral(""), value, setValue},
        {QStringLiteral("Key"), key},
        {QStringLiteral("Name"), key},
        {QStringLiteral("SystemValue"), [](Object& o, Args&) -> Variant { return self(o).SystemValue(); },
         [](Object& o, Args&, const Variant& v) { self(o).setSystemValue(v); }},
        {QStringLiteral("EffectiveValue"), effective},
        {QStringLiteral("CurrentValue"), effective},
        {QStringLiteral("Used"), [](Object& o, Args&) -> Variant { return Variant(self(o).Used()); },
         [](Object& o, Args&, const Variant& v) { self(o).setUsed(v.isTrue()); }},
        {QStringLiteral("Kind"), [](Object& o, Args&) -> Variant { return Variant(self(o).Kind()); },
         [](Object& o, Args&, const Variant& v) { self(o).setKind(v.toText()); }},
        {QStringLiteral("Children"), children},
        {QStringLiteral("Items"), children},
    });
    return &table;
}

// --- SectionTree ----------------------------------------------------------------------------------------

SectionTreePtr SectionTree::create()
{
    return std::make_shared<SectionTree>();
}

void SectionTree::AddText(const QString& text, bool isSystem)
{
    SectionNodePtr section;
    for (const QString& raw : textLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QString name;
        if (sectionName(line, &name)) {
            // An empty name "[]" leaves the section, so the keys after it go to the root again. A
            // name seen before returns its existing node, and the new keys merge into it.
            section = name.isEmpty() ? nullptr : Item(name);
            continue;
        }
        QString key, value;
        if (!splitSectionLine(line, &key, &value))
            continue;
        if (!section) {
            // Before any section the key becomes a root node with a value, which Text later writes
            // as a section with a "*" line.
            assign(*Item(key), value, isSystem);
        } else if (key == QLatin1String("*")) {
            assign(*section, value, isSystem);
        } else {
            assign(*section->Children()->Item(key), value, isSystem);
        }
    }
}

QString SectionTree::Text(int mode) const
{
    QString out;
    for (const SectionNodePtr& s : m_nodes) {
        out += QLatin1Char('[');
        // A "]" in the name needs no escape: "a]b" is written as [a]b] and read up to the last
        // bracket.
        out += escapePart(s->Key(), true);
        out += QLatin1String("]\r\n");
        writeValueLine(out, QStringLiteral("*"), valueFor(*s, mode));
        // Only sections and their direct keys have a form in the text; children of a key are not
        // written.
        if (s->m_children)
            for (const SectionNodePtr& k : s->m_children->m_nodes)
                writeValueLine(out, escapePart(k->Key(), true), valueFor(*k, mode));
    }
    return out;
}

SectionNodePtr SectionTree::find(const QString& key) const
{
    const auto it = m_index.constFind(foldedKey(key));
    return it == m_index.constEnd() ? nullptr : m_nodes[std::size_t(*it)];
}

Variant SectionTree::sectionValue(const QString& section, const QString& key) const
{
    const SectionNodePtr group = find(section);
    // Children() would create a tree for a section that has none, so this check keeps the lookup
    // free of side effects.
    if (!group || !group->hasChildren())
        return Variant();
    const SectionNodePtr node = group->Children()->find(key);
    return node ? node->EffectiveValue() : Variant();
}

void SectionTree::setSectionValue(const QString& section, const QString& key, const Variant& value)
{
    Item(section)->Children()->Item(key)->setValue(value);
}

SectionNodePtr SectionTree::Item(const QString& key)
{
    if (SectionNodePtr n = find(key))
        return n;
    auto node = std::make_shared<SectionNode>(key);
    // The size before push_back is the position the new node will get, so the index entry has to
    // be made first.
    m_index.insert(foldedKey(key), int(m_nodes.size()));
    m_nodes.push_back(node);
    return node;
}

bool SectionTree::Exists(const QString& key) const
{
    return m_index.contains(foldedKey(key));
}

void SectionTree::Remove(const QString& key)
{
    const auto it = m_index.constFind(foldedKey(key));
    if (it == m_index.constEnd())
        return;
    // Nodes behind the erased one move down a place, which makes their stored positions wrong
    // until the index is rebuilt: after removing position 1 of three, the node at 2 sits at 1.
    m_nodes.erase(m_nodes.begin() + *it);
    rebuildIndex();
}

void SectionTree::Clear()
{
    m_nodes.clear();
    m_index.clear();
}

void SectionTree::rebuildIndex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        m_index.insert(foldedKey(m_nodes[i]->Key()), int(i));
}

SectionTreePtr SectionTree::Copy() const
{
    SectionTreePtr copy = create();
    for (const SectionNodePtr& n : m_nodes) {
        // Item() gives the copy its own node and index entry, with the same spelling and order as
        // here.
        SectionNodePtr c = copy->Item(n->Key());
        c->m_value = n->m_value;
        c->m_system = n->m_system;
        c->m_used = n->m_used;
        c->m_kind = n->m_kind;
        // The child tree is copied in turn rather than shared, so later changes to its nodes do
        // not reach the original.
        if (n->m_children)
            c->m_children = n->m_children->Copy();
    }
    return copy;
}

void SectionTree::copyUsedMarksTo(SectionTree& target) const
{
    for (const SectionNodePtr& n : m_nodes) {
        SectionNodePtr t = target.find(n->Key());
        if (!t)
            continue;
        // The mark is overwritten, not merged: an unused node here also clears the mark in the
        // target.
        t->setUsed(n->Used());
        if (n->m_children && t->m_children)
            n->m_children->copyUsedMarksTo(*t->m_children);
    }
}

std::vector<Variant> SectionTree::enumerate()
{
    // The list is separate from m_nodes, so adding or removing nodes while walking it does not
    // disturb the walk.
    std::vector<Variant> out;
    out.reserve(m_nodes.size());
    for (const SectionNodePtr& n : m_nodes)
        out.emplace_back(ObjectPtr(n));
    return out;
}

const MemberTable* SectionTree::memberTable() const
{
    static auto self = [](Object& o) -> SectionTree& { return static_cast<SectionTree&>(o); };
    // An argument left out or marked missing is read as an Empty Variant, so the members below
    // need no count check.
    static auto arg = [](Args& a, std::size_t i) -> Variant {
        return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
    };
    // Reading an item through this member also adds it when the key is new; Exists tests for a key
    // without adding it.
    static auto item = [](Object& o, Args& a) -> Variant { return Variant(ObjectPtr(self(o).Item(arg(a, 0).toText()))); };
    static const MemberTable table(QStringLiteral("SectionTree"), {
        {QStringLiteral("Item"), item, nullptr, item},
        {QStringLiteral(""), item, nullptr, item},
        {QStringLiteral("AddText"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).AddText(arg(a, 0).toText(), arg(a, 1).isTrue());
             return Variant();
         }},
        {QStringLiteral("Text"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).Text(arg(a, 0).toLongOr(OwnValues))); }},
        {QStringLiteral("Exists"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).Exists(arg(a, 0).toText())); }},
        {QStringLiteral("Remove"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).Remove(arg(a, 0).toText());
             return Variant();
         }},
        {QStringLiteral("Clear"), nullptr, nullptr, [](Object& o, Args&) -> Variant {
             self(o).Clear();
             return Variant();
         }},
        {QStringLiteral("Copy"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(self(o).Copy())); }},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).Count())); }},
    });
    return &table;
}

}  // namespace qel
