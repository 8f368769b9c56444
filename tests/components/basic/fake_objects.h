// Host objects for the engine tests: a property bag with dynamic members
// (late-bound like an outside component) and a record cache with a member
// table (Field, Find, AddNew, Update, Bookmark) standing for FormsOB, DocData
// and DocOB.
#pragma once

#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <functional>

namespace basictest {

using qel::Args;
using qel::Member;
using qel::MemberTable;
using qel::Object;
using qel::ObjectPtr;
using qel::Variant;

// Members answered by name at run time: properties (with or without an index
// argument) and methods given as functions. Every write is logged.
class Bag : public Object {
public:
    explicit Bag(QString type = QStringLiteral("Bag")) : m_type(std::move(type)) {}

    QString typeName() const override { return m_type; }

    // Methods are looked up first, so a method hides a property of the same name. For properties
    // the arguments are part of the key, so reading Item with argument 1 looks for "item(1)" and
    // not for "item". A name found in neither table raises NoSuchMember.
    Variant get(const QString& name, Args& args) override
    {
        auto m = methods.constFind(name.toCaseFolded());
        if (m != methods.cend())
            return (*m)(args);
        auto p = props.constFind(key(name, args));
        if (p != props.cend())
            return *p;
        qel::raise(qel::err::NoSuchMember, m_type, QStringLiteral("no member ") + name);
    }
    void set(const QString& name, Args& args, const Variant& value) override
    {
        // Tested on the bare name, so an indexed write to a method name is refused too. The raise
        // comes before the log and the store, which keeps refused writes out of both.
        if (methods.contains(name.toCaseFolded()))
            qel::raise(qel::err::InvalidProcedureCall, m_type, name + QStringLiteral(" is read only"));
        const QString k = key(name, args);
        // The log holds the folded key: writing the text x to Tag gives "tag=x". Objects get a
        // fixed marker, so their text is never asked for here.
        log << k + QStringLiteral("=") + (value.isObject() ? QStringLiteral("<object>") : value.toText());
        props.insert(k, value);
    }
    // Shares the path of get, so a property can also be read with call syntax and an unknown name
    // ends in the same error.
    Variant call(const QString& name, Args& args) override { return get(name, args); }
    // Compares the name without arguments: a property stored only as "item(1)" is not reported for
    // Item.
    bool hasMember(const QString& name) const override
    {
        const QString k = name.toCaseFolded();
        return methods.contains(k) || props.contains(k);
    }
    std::vector<Variant> enumerate() override { return items; }

    void method(const QString& name, std::function<Variant(Args&)> f) { methods.insert(name.toCaseFolded(), std::move(f)); }
    // Stores without logging, so values a test sets up this way do not mix with the writes
    // recorded by set.
    void prop(const QString& name, const Variant& v) { props.insert(name.toCaseFolded(), v); }
    // Reads a property without raising: a missing name gives a default Variant. An indexed one is
    // reached by its full key, such as "Item(1)".
    Variant value(const QString& name) const { return props.value(name.toCaseFolded()); }

    // Keys are case-folded, with any index in parentheses as built by key().
    QHash<QString, Variant> props;
    QHash<QString, std::function<Variant(Args&)>> methods;
    std::vector<Variant> items;
    QStringList log;

private:
    // Item with the arguments 1 and A becomes "item(1,a)". Folding comes last and covers the index
    // text too, so A and a name the same slot.
    static QString key(const QString& name, const Args& args)
    {
        QString k = name;
        if (!args.empty()) {
            QStringList parts;
            for (const Variant& a : args)
                parts << a.toText();
            k += u'(' + parts.join(u',') + u')';
        }
        return k.toCaseFolded();
    }
    QString m_type;
};

// A record cache over a few rows: Field(name) read and written, Find with
// "Name = 'value'" or "ID = n", AddNew, Update, Bookmark (the row index).
class Records : public Object {
public:
    std::vector<QHash<QString, Variant>> rows;   // field names case-folded
    // Index into rows; -1 means no current record, which check() refuses.
    int current = -1;
    // Only counts calls of Update: Field writes go straight into the row, so nothing is left to
    // commit.
    int updates = 0;
    int nextId = 100;

    // Makes the new row current and returns its index, which also serves as a Bookmark value.
    // Unlike AddNew it assigns no id; a name given twice keeps the last value.
    int add(std::initializer_list<std::pair<const char*, Variant>> fields)
    {
        QHash<QString, Variant> row;
        for (const auto& [k, v] : fields)
            row.insert(QString::fromLatin1(k).toCaseFolded(), v);
        rows.push_back(row);
        current = int(rows.size()) - 1;
        return current;
    }
    // Reads any row without moving current. An index out of range throws std::out_of_range from
    // at(), and a missing field gives a default Variant.
    Variant field(int row, const QString& name) const { return rows.at(std::size_t(row)).value(name.toCaseFolded()); }

    // Each search starts at row 0 and stops at the first match, wherever current stands. Without a
    // match it returns false and leaves current as it was.
    bool find(const QString& criteria)
    {
        static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*=\\s*(?:'((?:[^']|'')*)'|(\\d+))\\s*$"));
        const auto m = re.match(criteria);
        if (!m.hasMatch())
            qel::raise(qel::err::InvalidProcedureCall, QStringLiteral("Records"), QStringLiteral("bad criteria"));
        const QString f = m.captured(1).toCaseFolded();
        // An unmatched group starts at -1, while an empty one has a real position. This keeps Name
        // = '' a text search for an empty value.
        const bool text = m.capturedStart(2) >= 0;
        // A doubled quote stands for one inside the text: 'it''s' searches for it's.
        const QString v = text ? m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")) : m.captured(3);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Variant cell = rows[i].value(f);
            // The fallback -1 cannot equal the number searched for, because the pattern accepts
            // digits without a sign.
            if (text ? cell.toText() == v : cell.toLongOr(-1) == v.toInt()) {
                current = int(i);
                return true;
            }
        }
        return false;
    }

protected:
    const MemberTable* memberTable() const override
    {
        // Built once and shared by all Records, so the functions capture nothing and get their
        // object as a parameter.
        static const MemberTable t(
            QStringLiteral("Records"),
            {
                Member{QStringLiteral("Field"),
                       [](Object& o, Args& a) {
                           Records& r = self(o);
                           // Must come before the indexing: a current of -1 cast to size_t would
                           // be far outside rows.
                           r.check();
                           return r.rows[std::size_t(r.current)].value(a.at(0).toText().toCaseFolded());
                       },
                       [](Object& o, Args& a, const Variant& v) {
                           Records& r = self(o);
                           r.check();
                           // Inserts the field if the row does not have it yet, so a write needs
                           // no earlier declaration.
                           r.rows[std::size_t(r.current)].insert(a.at(0).toText().toCaseFolded(), v);
                       }},
                Member{QString(),
                       [](Object& o, Args& a) {
                           Records& r = self(o);
                           r.check();
                           return r.rows[std::size_t(r.current)].value(a.at(0).toText().toCaseFolded());
                       }},
                Member{QStringLiteral("Find"), nullptr, nullptr,
                       [](Object& o, Args& a) { return Variant(self(o).find(a.at(0).toText())); }},
                Member{QStringLiteral("AddNew"), nullptr, nullptr,
                       [](Object& o, Args&) {
                           Records& r = self(o);
                           QHash<QString, Variant> row;
                           // The row starts with its id alone; the first AddNew gives 100, the
                           // next 101.
                           row.insert(QStringLiteral("id"), Variant(r.nextId++));
                           r.rows.push_back(row);
                           r.current = int(r.rows.size()) - 1;
                           return Variant();
                       }},
                Member{QStringLiteral("Update"), nullptr, nullptr,
                       [](Object& o, Args&) {
                           ++self(o).updates;
                           return Variant();
                       }},
                Member{QStringLiteral("Bookmark"), [](Object& o, Args&) { return Variant(self(o).current); },
                       [](Object& o, Args&, const Variant& v) { self(o).current = v.toLong(); }},
                Member{QStringLiteral("Parent"), [](Object&, Args&) { return Variant::nothing(); }},
                Member{QStringLiteral("RecordCount"), [](Object& o, Args&) { return Variant(int(self(o).rows.size())); }},
            });
        return &t;
    }

private:
    // The cast is unchecked and relies on this table being handed out by Records objects only.
    static Records& self(Object& o) { return static_cast<Records&>(o); }
    void check() const
    {
        // Bookmark stores whatever number it is given, so both ends are tested here, at the time
        // of use. With two rows, 0 and 1 pass and 2 raises 3021.
        if (current < 0 || current >= int(rows.size()))
            qel::raise(3021, QStringLiteral("Records"), QStringLiteral("No current record"));
    }
};

}  // namespace basictest
