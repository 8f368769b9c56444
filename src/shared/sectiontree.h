// SectionTree and SectionNode: the features text of the suite and the tree it
// is read into.
//
// Forms, shortcuts, user defaults and option rows keep settings as text in
// their Comments, Layout and OptValue columns: the visibility and entry mode
// of a layout's fields per feature section, a field's memo style and input
// filter, the user's window size ("FormSize") and further layout
// preferences. Every program reads and writes that text through this one
// class; docs/architecture.md describes the format:
//
//     [Head]                          a section
//     *=V                             the section's own value
//     IDGRCompany.Code=E              a key of the section and its value
//     IDGRCompany.Code (filter)=12
//     [FormSize]
//     Width=9000
//
// Lines end with CR LF (LF and a lone CR are read too); blank lines are
// skipped. A key line is split at its first "=" that is not escaped; keys
// and values are trimmed. In keys "\=" stands for "=", in keys and values
// "\\", "\r" and "\n" for a backslash, CR and LF (the writer escapes them, so
// any text reads back as written). Lines before the first section are
// root-level values (written back as sections of their own). Names compare
// without regard to case and keep the spelling they were first added with
// and their order.
//
// A node has two values: its own (Value) and the system value a form
// definition gives (SystemValue); EffectiveValue is the own value, else the
// system value. AddText merges a text into either; a key loaded again
// replaces the value of the same key. Used and Kind are run-time marks
// (which features the window asked for, and of what kind) and are not part
// of the text.
#pragma once

#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel {

class SectionTree;
class SectionNode;
using SectionTreePtr = std::shared_ptr<SectionTree>;
using SectionNodePtr = std::shared_ptr<SectionNode>;

class SectionNode : public Object {
public:
    explicit SectionNode(QString key);

    const QString& Key() const { return m_key; }
    // The own value (Empty when not set).
    const Variant& Value() const { return m_value; }
    void setValue(const Variant& v) { m_value = v; }
    // The value a form definition gave (loaded with isSystem).
    const Variant& SystemValue() const { return m_system; }
    void setSystemValue(const Variant& v) { m_system = v; }
    // The own value, else the system value, else Empty.
    const Variant& EffectiveValue() const { return m_value.isEmpty() ? m_system : m_value; }
    bool Used() const { return m_used; }
    void setUsed(bool used) { m_used = used; }
    const QString& Kind() const { return m_kind; }
    void setKind(const QString& kind) { m_kind = kind; }
    // The keys of a section, made on first use.
    SectionTreePtr Children();
    bool hasChildren() const;

    QString typeName() const override { return QStringLiteral("SectionNode"); }

protected:
    const MemberTable* memberTable() const override;

private:
    friend class SectionTree;
    QString m_key;
    Variant m_value;
    Variant m_system;
    bool m_used = false;
    QString m_kind;
    SectionTreePtr m_children;
};

class SectionTree : public Object {
public:
    // What Text writes of each node.
    enum TextMode : int {
        OwnValues = 0,         // the own values (what a user, shortcut or context level adds)
        EffectiveValues = 1,   // the own value, else the system value (the whole set in force)
    };

    static SectionTreePtr create();

    // Merges the sections and keys of a text; with isSystem the values
    // become system values, otherwise own values. A key given an empty
    // value is added without changing its value.
    void AddText(const QString& text, bool isSystem);
    // The tree as text (CR LF line ends); every section is written, also
    // one without values.
    QString Text(int mode = OwnValues) const;

    // The node of a key; a node without a value is added when it is missing.
    SectionNodePtr Item(const QString& key);
    // The node of a key, or Nothing (nothing is added).
    SectionNodePtr find(const QString& key) const;
    bool Exists(const QString& key) const;
    // A key's value in force in a section (its own, else its system value):
    // Empty when the section or the key is missing (nothing is added).
    Variant sectionValue(const QString& section, const QString& key) const;
    // Sets a key's own value in a section; both are added when missing.
    void setSectionValue(const QString& section, const QString& key, const Variant& value);
    void Remove(const QString& key);
    void Clear();
    int32_t Count() const { return int32_t(m_nodes.size()); }
    const std::vector<SectionNodePtr>& nodes() const { return m_nodes; }
    // An independent copy: nodes, values, system values, marks and kinds.
    SectionTreePtr Copy() const;
    // The Used marks of this tree's sections and keys given to the nodes of
    // the same keys in `target` (nodes only in one of the trees are left).
    void copyUsedMarksTo(SectionTree& target) const;

    std::vector<Variant> enumerate() override;
    QString typeName() const override { return QStringLiteral("SectionTree"); }

protected:
    const MemberTable* memberTable() const override;

private:
    void rebuildIndex();
    std::vector<SectionNodePtr> m_nodes;
    QHash<QString, int> m_index;   // case-folded key -> position
};

// One line of the text form split into key and value (the reader's rule),
// exposed for tests of the format.
bool splitSectionLine(const QString& line, QString* key, QString* value);

// The first line (counted from 1) that the reader would pass over: neither
// blank, a section, a key with its value, nor a comment (";" first); 0 when
// every line is read.
int unreadableSectionLine(const QString& text);

}  // namespace qel
