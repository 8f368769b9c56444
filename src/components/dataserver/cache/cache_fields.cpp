// The field collection of a record cache and its field descriptions.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/call_args.h"
#include "components/dataserver/core/errors.h"

namespace qel::ds {

// --- QELFields ------------------------------------------------------------------------------

QELFields::QELFields(const CachePtr& cache) : m_cache(cache) {}

// A collection whose cache is gone counts 0 instead of raising, as Exists answers False and
// enumerate gives an empty list; only Item and Add raise then.
int QELFields::Count() const
{
    auto c = m_cache.lock();
    return c ? int(c->m_fields.size()) : 0;
}

bool QELFields::Exists(const QString& name) const
{
    auto c = m_cache.lock();
    return c && c->fieldIndex(name) >= 0;
}

// Finds one field by position or by name and returns a new description holding a copy of the
// cache's definition. Two calls for the same field give two separate objects, so a change to the
// members of one is not seen in the other.
ObjectPtr QELFields::Item(const Variant& key)
{
    auto c = m_cache.lock();
    // Raised even when quiet is set: that option covers a field that is not found, not a
    // collection without its cache.
    if (!c)
        fail(err::NotConnected);
    int i = -1;
    if (key.isNumericKind()) {
        i = key.toLong();
        // Positions count from 0: with 5 fields, 0 to 4 are valid, while -1 and 5 give a null
        // object or raise, depending on quiet.
        if (i < 0 || i >= int(c->m_fields.size())) {
            if (quiet)
                return ObjectPtr();
            qel::raise(qel::err::SubscriptOutOfRange);
        }
    } else {
        i = c->fieldIndex(key.toText());
        if (i < 0) {
            if (quiet)
                return ObjectPtr();
            fail(err::NoSuchColumn, c->TypeName() + QLatin1Char('.') + key.toText());
        }
    }
    // The description takes the definition by value; of later changes to it, only those made
    // through SetProp are written back to the cache.
    return std::make_shared<QELField>(c, c->m_fields[std::size_t(i)]);
}

// Puts a description's definition into the cache and ties the description to that cache.
void QELFields::Add(const ObjectPtr& field)
{
    auto c = m_cache.lock();
    auto f = std::dynamic_pointer_cast<QELField>(field);
    // The cast yields null both for a missing object and for one of another class, so one test
    // refuses both.
    if (!c || !f)
        fail(err::BadArgument, QStringLiteral("Fields.Add takes a field description"));
    c->addField(f->def);
    // Set only after addField has returned: if that throws, the description keeps the cache it
    // had. From here on its Value and SetProp work on this cache.
    f->cache = c;
}

// Gives fresh descriptions in the order of the cache's fields, each a copy as from Item.
std::vector<Variant> QELFields::enumerate()
{
    std::vector<Variant> out;
    auto c = m_cache.lock();
    if (!c)
        return out;
    for (const FieldDef& d : c->m_fields)
        out.emplace_back(std::static_pointer_cast<Object>(std::make_shared<QELField>(c, d)));
    return out;
}

// The table is built at the first call and shared by every collection. Its handlers therefore
// capture nothing and take the object they work on as an argument.
const MemberTable* QELFields::memberTable() const
{
    // An unchecked cast: the handlers may only be called with a QELFields object.
    static const auto self = [](Object& o) -> QELFields& { return static_cast<QELFields&>(o); };
    static const auto item = [](Object& o, Args& a) -> Variant {
        return Variant(self(o).Item(a.empty() ? Variant() : a[0]));
    };
    // Option 1 is the only one kept here; every other number reads as False.
    static const auto prop = [](Object& o, Args& a) -> Variant {
        // Option 1: a missing name answers Nothing instead of raising.
        return argIntOr(a, 0) == 1 ? Variant(self(o).quiet) : Variant(false);
    };
    static const MemberTable table(QStringLiteral("QELFields"), {
        {QString(), item},
        {QStringLiteral("Item"), item},
        {QStringLiteral("Count"), [](Object& o, Args&) -> Variant { return self(o).Count(); }},
        {QStringLiteral("Exists"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return self(o).Exists(a.empty() ? QString() : a[0].toText()); }},
        {QStringLiteral("Add"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // A call without an argument passes a null object, which Add refuses with
             // BadArgument.
             self(o).Add(a.empty() ? ObjectPtr() : a[0].toObject());
             return Variant();
         }},
        {QStringLiteral("Append"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).Add(a.empty() ? ObjectPtr() : a[0].toObject());
             return Variant();
         }},
        {QStringLiteral("GetProp"), prop},
        {QStringLiteral("SetProp"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // Other option numbers are ignored without an error. Option 1 without a value
             // switches quiet off.
             if (argIntOr(a, 0) == 1)
                 self(o).quiet = a.size() > 1 && a[1].isTrue();
             return Variant();
         }},
        {QStringLiteral("Prop"), prop,
         [](Object& o, Args& a, const Variant& v) {
             if (argIntOr(a, 0) == 1)
                 self(o).quiet = v.isTrue();
         }},
    });
    return &table;
}

// --- QELField --------------------------------------------------------------------------------------

QELField::QELField(const CachePtr& c, FieldDef d) : def(std::move(d)), cache(c) {}

// Copies the definition under a new name without adding it to the cache. The clone still refers to
// the same cache, but as Value and SetProp look fields up by name, they no longer reach the
// original's field unless the new name leads to it.
ObjectPtr QELField::Clone(const QString& name) const
{
    FieldDef d = def;
    d.name = name.trimmed();
    // Without the set options, NewByOld falls back to the rule in GetProp until it is set on the
    // clone itself.
    d.props.clear();
    return std::make_shared<QELField>(cache.lock(), d);
}

// PlainField, IsNumber, IsText and IsDate are worked out from the definition at each call, so a
// value stored under these numbers by SetProp does not change the answer. NewByOld takes a stored
// value first, and all other numbers only read what was stored.
Variant QELField::GetProp(int number) const
{
    // Whether offered as a plain field, a number, a text, a date; whether
    // taken over by a new record made from an old one (a written column that
    // identifies nothing); others as set.
    switch (number) {
    case fieldprop::PlainField: return def.kind == FieldKind::Column && !(def.attributes & fieldattr::Key);
    case fieldprop::IsNumber:
        switch (def.type) {
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::BigInt:
        case ColumnType::Single:
        case ColumnType::Double:
        // The case labels above share this return: a link field answers False even when its type
        // is numeric.
        case ColumnType::Currency: return def.kind == FieldKind::Column;
        default: return false;
        }
    case fieldprop::IsText:
        return def.kind == FieldKind::Column && (def.type == ColumnType::Text || def.type == ColumnType::Memo);
    case fieldprop::IsDate: return def.kind == FieldKind::Column && def.type == ColumnType::Date;
    case fieldprop::NewByOld: {
        if (def.props.contains(fieldprop::NewByOld))
            return def.props.value(fieldprop::NewByOld).isTrue();
        // Compared without regard to case: a writable column "docno" answers False, a writable
        // column "Amount" True.
        static const QStringList identity = {QStringLiteral("DocNo"),    QStringLiteral("ReferenceNo"),
                                             QStringLiteral("RefType"),  QStringLiteral("DocName"),
                                             QStringLiteral("BookState"), QStringLiteral("IsCertified"),
                                             QStringLiteral("record_state"), QStringLiteral("QELIndex"),
                                             QStringLiteral("DXCode")};
        return def.kind == FieldKind::Column && def.writable && !identity.contains(def.name, Qt::CaseInsensitive);
    }
    // An option never set reads as False, not as an empty value.
    default: return def.props.value(number, Variant(false));
    }
}

// Stores the option in this description and in the cache's field of the same name, so descriptions
// fetched later carry it. Those fetched earlier keep their own copy.
void QELField::SetProp(int number, const Variant& value)
{
    def.props.insert(number, value);
    // The cache keeps what callers set on its fields (option 14 of a link).
    if (auto c = cache.lock()) {
        // Not found for a description not yet added, such as a clone under a new name; the option
        // then stays in the description and goes into the cache with Add.
        const int i = c->fieldIndex(def.name);
        if (i >= 0)
            c->m_fields[std::size_t(i)].props.insert(number, value);
    }
}

const MemberTable* QELField::memberTable() const
{
    static const auto self = [](Object& o) -> QELField& { return static_cast<QELField&>(o); };
    static const auto name = [](Object& o, Args&) -> Variant { return self(o).def.name; };
    // The description holds no value itself: it asks the cache by field name at each read, and
    // gives an empty value once the cache is gone.
    static const auto value = [](Object& o, Args&) -> Variant {
        auto c = self(o).cache.lock();
        if (!c)
            return Variant();
        return c->Field(self(o).def.name);
    };
    static const MemberTable table(QStringLiteral("QELField"), {
        {QString(), value},
        {QStringLiteral("Value"), value,
         [](Object& o, Args&, const Variant& v) {
             if (auto c = self(o).cache.lock())
                 c->setField(self(o).def.name, v);
         }},
        {QStringLiteral("Name"), name,
         [](Object& o, Args&, const Variant& v) {
             // Only a description not yet in a cache takes a new name.
             auto c = self(o).cache.lock();
             // The name is the only tie between a description and its field. A clone named
             // "Amount2" can be renamed while the cache has no such field; after Add the lookup
             // finds it and the change is refused.
             if (c && c->fieldIndex(self(o).def.name) >= 0)
                 fail(err::BadArgument, QStringLiteral("the field %1 belongs to a cache").arg(self(o).def.name));
             self(o).def.name = v.toText().trimmed();
         }},
        {QStringLiteral("Type"), [](Object& o, Args&) -> Variant { return self(o).def.daoType; }},
        {QStringLiteral("Size"), [](Object& o, Args&) -> Variant { return self(o).def.size; }},
        {QStringLiteral("Attributes"), [](Object& o, Args&) -> Variant { return int(self(o).def.attributes); }},
        {QStringLiteral("QELType"), [](Object& o, Args&) -> Variant { return self(o).def.linkedType; }},
        {QStringLiteral("LinkedTable"), [](Object& o, Args&) -> Variant { return self(o).def.linkedType; }},
        {QStringLiteral("LinkField"), [](Object& o, Args&) -> Variant { return self(o).def.linkColumn; }},
        {QStringLiteral("IDField"), [](Object& o, Args&) -> Variant { return self(o).def.linkColumn; }},
        {QStringLiteral("Clone"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).Clone(a.empty() ? QString() : a[0].toText()));
         }},
        {QStringLiteral("GetProp"), [](Object& o, Args& a) -> Variant { return self(o).GetProp(argIntOr(a, 0)); }},
        {QStringLiteral("SetProp"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // A missing number counts as 0 and a missing value is stored as an empty Variant.
             self(o).SetProp(argIntOr(a, 0), a.size() > 1 ? a[1] : Variant());
             return Variant();
         }},
        {QStringLiteral("Prop"), [](Object& o, Args& a) -> Variant { return self(o).GetProp(argIntOr(a, 0)); },
         [](Object& o, Args& a, const Variant& v) { self(o).SetProp(argIntOr(a, 0), v); }},
        {QStringLiteral("Attribute"), [](Object& o, Args& a) -> Variant { return self(o).GetProp(argIntOr(a, 0)); },
         [](Object& o, Args& a, const Variant& v) { self(o).SetProp(argIntOr(a, 0), v); }},
        {QStringLiteral("Option"), [](Object& o, Args& a) -> Variant { return self(o).GetProp(argIntOr(a, 0)); },
         [](Object& o, Args& a, const Variant& v) { self(o).SetProp(argIntOr(a, 0), v); }},
    });
    return &table;
}

}  // namespace qel::ds
