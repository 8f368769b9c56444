/*
 * Gives Err, Debug, Collection and StringArray their behaviour for scripts. Each class hands out
 * one static member table whose entries are functions taking the object and the arguments; small
 * cast helpers turn that object back into its class, so the tables hold no state of their own. An
 * entry with an empty name is the default member, and parameterNames, where a class has one, lists
 * a member's parameters in order for named arguments. Err also bridges two steps: Raise stores the
 * help data and throws, and setFrom picks that data up when it fills Err from the error.
 */
#include "components/basic/classes.h"

#include "components/basic/builtins.h"

namespace qel::basic {

// ---------------------------------------------------------------- Err

void ErrObject::clear()
{
    // The raised values are left alone: they belong to an error that Raise has thrown and setFrom
    // has not yet taken over.
    number = 0;
    description.clear();
    source.clear();
    helpFile.clear();
    helpContext = 0;
}

// Fills Err with a fallback for each text: the description falls back to the standard text of the
// number and then to a general one, the source to defaultSource. The help fields are either taken
// over from Raise or emptied, so nothing of the previous error is left behind.
void ErrObject::setFrom(const Error& e, const QString& defaultSource)
{
    number = e.number();
    description = e.description().isEmpty() ? standardDescription(e.number()) : e.description();
    if (description.isEmpty())
        description = QStringLiteral("Application-defined or object-defined error");
    source = e.source().isEmpty() ? defaultSource : e.source();
    // The number must match as well as the flag: if Raise stored 1000 and error 11 arrives first,
    // error 11 gets no help file.
    if (raising && e.number() == raisedNumber) {
        helpFile = raisedHelpFile;
        helpContext = raisedHelpContext;
    } else {
        helpFile.clear();
        helpContext = 0;
    }
    // The stored help data serves one error; dropping the flag keeps a later error with the same
    // number from inheriting it.
    raising = false;
}

namespace classes_impl {

// The parameter names of the members of a built-in class, from a list of
// {member, parameters} with the parameters separated by commas.
QStringList namesFrom(std::initializer_list<std::pair<const char*, const char*>> table, const QString& member)
{
    // The position of a name in the split list is its argument position, so the order in a table
    // must follow the order in which the member reads its arguments.
    for (const auto& [m, params] : table)
        if (member.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(params).split(u',');
    return {};
}

// The cast is unchecked and relies on being used from ErrObject's own table, with an object of
// that class.
ErrObject& errOf(Object& o)
{
    return static_cast<ErrObject&>(o);
}

}  // namespace classes_impl

using namespace classes_impl;

const MemberTable* ErrObject::memberTable() const
{
    // Built on the first call and shared by all Err objects. An entry gives the name, then getter,
    // setter and method; LastDllError has no setter.
    static const MemberTable t(
        QStringLiteral("ErrObject"),
        {
            Member{QStringLiteral("Number"), [](Object& o, Args&) { return Variant(int(errOf(o).number)); },
                   [](Object& o, Args&, const Variant& v) { errOf(o).number = v.toLong(); }},
            Member{QString(), [](Object& o, Args&) { return Variant(int(errOf(o).number)); },
                   [](Object& o, Args&, const Variant& v) { errOf(o).number = v.toLong(); }},
            Member{QStringLiteral("Description"), [](Object& o, Args&) { return Variant(errOf(o).description); },
                   [](Object& o, Args&, const Variant& v) { errOf(o).description = v.toText(); }},
            Member{QStringLiteral("Source"), [](Object& o, Args&) { return Variant(errOf(o).source); },
                   [](Object& o, Args&, const Variant& v) { errOf(o).source = v.toText(); }},
            Member{QStringLiteral("HelpFile"), [](Object& o, Args&) { return Variant(errOf(o).helpFile); },
                   [](Object& o, Args&, const Variant& v) { errOf(o).helpFile = v.toText(); }},
            Member{QStringLiteral("HelpContext"), [](Object& o, Args&) { return Variant(int(errOf(o).helpContext)); },
                   [](Object& o, Args&, const Variant& v) { errOf(o).helpContext = v.toLong(); }},
            Member{QStringLiteral("LastDllError"), [](Object&, Args&) { return Variant(0); }},
            Member{QStringLiteral("Clear"), nullptr, nullptr,
                   [](Object& o, Args&) {
                       errOf(o).clear();
                       return Variant();
                   }},
            // Raise number[, source[, description[, helpfile[, helpcontext]]]]: what is left out
            // takes the values Err still holds (not cleared), else the defaults: the module as
            // the source, the standard text of the number.
            Member{QStringLiteral("Raise"), nullptr, nullptr,
                   [](Object& o, Args& a) -> Variant {
                       // The number is required and may not be 0, the value clear() leaves in Err.
                       if (a.empty() || a[0].isMissing())
                           raise(err::ArgumentNotOptional);
                       const int32_t n = a[0].toLong();
                       if (n == 0)
                           raise(err::InvalidProcedureCall);
                       ErrObject& e = errOf(o);
                       // An argument counts as given if it is inside the list and not marked
                       // missing. Raise 5, , "text" therefore keeps Err's source and replaces its
                       // description.
                       auto given = [&a](std::size_t i) { return i < a.size() && !a[i].isMissing(); };
                       const QString source = given(1) ? a[1].toText() : e.source;
                       QString description = given(2) ? a[2].toText() : e.description;
                       if (description.isEmpty())
                           description = standardDescription(n);
                       if (description.isEmpty())
                           description = QStringLiteral("Application-defined or object-defined error");
                       // The Error is thrown with number, source and description, so the help data
                       // waits on the Err object for setFrom. It has to be stored before the
                       // throw, as nothing after it runs.
                       e.raisedHelpFile = given(3) ? a[3].toText() : e.helpFile;
                       e.raisedHelpContext = given(4) ? a[4].toLong() : e.helpContext;
                       e.raisedNumber = n;
                       e.raising = true;
                       throw Error(n, source, description);
                   }},
        });
    return &t;
}

QStringList ErrObject::parameterNames(const QString& member) const
{
    return namesFrom({{"Raise", "Number,Source,Description,HelpFile,HelpContext"}}, member);
}

// ---------------------------------------------------------------- Debug

const MemberTable* DebugObject::memberTable() const
{
    static const MemberTable t(
        QStringLiteral("Debug"),
        {
            Member{QStringLiteral("Print"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       // The printed forms are joined without a separator; the blanks around
                       // numbers come from printForm. A left-out argument adds nothing.
                       QString line;
                       for (const Variant& v : a)
                           line += v.isMissing() ? QString() : printForm(v);
                       auto& self = static_cast<DebugObject&>(o);
                       // Without a receiver the line is dropped and the call still succeeds.
                       if (self.print)
                           self.print(line);
                       return Variant();
                   }},
            Member{QStringLiteral("Assert"), nullptr, nullptr,
                   [](Object&, Args& a) -> Variant {
                       // A call without an argument passes.
                       if (!a.empty() && !a[0].isTrue())
                           raise(err::InvalidProcedureCall, QStringLiteral("Debug.Assert"),
                                 QStringLiteral("Assertion failed"));
                       return Variant();
                   }},
        });
    return &t;
}

// ---------------------------------------------------------------- Collection

int64_t Collection::indexOf(const Variant& indexOrKey) const
{
    // An object is replaced by its default value first, so the tests below see that value.
    const Variant v = indexOrKey.isObject() ? indexOrKey.objectRef()->defaultValue() : indexOrKey;
    if (v.isString()) {
        // A string is a key even when it looks like a number: "2" searches for that key, not for
        // the second item. An unknown key raises instead of giving a marker, so callers can use
        // the result at once.
        const QString k = v.stringRef().toCaseFolded();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == k)
                return int64_t(i);
        raise(err::InvalidProcedureCall);
    }
    // Positions count from 1 and come back counted from 0: with three items, 3 gives 2, while 0
    // and 4 raise.
    const int32_t n = v.toLong();
    if (n < 1 || std::size_t(n) > items.size())
        raise(err::SubscriptOutOfRange);
    return n - 1;
}

QStringList Collection::parameterNames(const QString& member) const
{
    return namesFrom({{"Add", "Item,Key,Before,After"}, {"Item", "Index"}, {"", "Index"}, {"Remove", "Index"},
                      {"Exists", "Key"}},
                     member);
}

namespace classes_impl {

Collection& collOf(Object& o)
{
    return static_cast<Collection&>(o);
}

Variant collectionItem(Object& o, Args& a)
{
    if (a.empty())
        raise(449);
    Collection& c = collOf(o);
    return c.items[std::size_t(c.indexOf(a[0]))];
}

}  // namespace classes_impl

const MemberTable* Collection::memberTable() const
{
    static const MemberTable t(
        QStringLiteral("Collection"),
        {
            Member{QStringLiteral("Add"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       if (a.empty())
                           raise(449);
                       Collection& c = collOf(o);
                       QString key;
                       // The key is folded before it is compared and stored, because indexOf and
                       // Exists compare folded text for plain equality. The check precedes the
                       // insertion, so a duplicate leaves the collection as it was.
                       if (a.size() > 1 && !a[1].isMissing()) {
                           key = a[1].toText().toCaseFolded();
                           for (const QString& k : c.keys)
                               if (k == key)
                                   raise(err::KeyAlreadyExists);
                       }
                       // Before wins when both are given. With three items, Before 2 inserts at
                       // index 1 and After 2 at index 2; with neither, the item goes to the end.
                       std::size_t pos = c.items.size();
                       if (a.size() > 2 && !a[2].isMissing())
                           pos = std::size_t(c.indexOf(a[2]));
                       else if (a.size() > 3 && !a[3].isMissing())
                           pos = std::size_t(c.indexOf(a[3])) + 1;
                       // items and keys run in parallel: an entry goes into both at the same
                       // index, with an empty key if it has none. indexOf relies on this.
                       c.items.insert(c.items.begin() + std::ptrdiff_t(pos), a[0]);
                       c.keys.insert(c.keys.begin() + std::ptrdiff_t(pos), key);
                       return Variant();
                   }},
            Member{QStringLiteral("Item"), &collectionItem},
            Member{QString(), &collectionItem},
            Member{QStringLiteral("Count"), [](Object& o, Args&) { return Variant(int(collOf(o).items.size())); }},
            Member{QStringLiteral("Remove"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       if (a.empty())
                           raise(449);
                       Collection& c = collOf(o);
                       // One index serves both lists, which must lose the same entry to stay in
                       // step. A bad position or key raises before anything is erased.
                       const auto i = std::ptrdiff_t(c.indexOf(a[0]));
                       c.items.erase(c.items.begin() + i);
                       c.keys.erase(c.keys.begin() + i);
                       return Variant();
                   }},
            Member{QStringLiteral("Exists"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       if (a.empty())
                           raise(449);
                       // Looks through the keys directly, since indexOf would raise for an unknown
                       // key.
                       const QString k = a[0].toText().toCaseFolded();
                       for (const QString& key : collOf(o).keys)
                           if (key == k)
                               return Variant(true);
                       return Variant(false);
                   }},
        });
    return &t;
}

// ---------------------------------------------------------------- StringArray

std::vector<Variant> StringArray::enumerate()
{
    // The result is a list of its own, so it does not change when the script adds or clears lines
    // meanwhile.
    std::vector<Variant> out;
    out.reserve(std::size_t(lines.size()));
    for (const QString& l : lines)
        out.emplace_back(l);
    return out;
}

QStringList StringArray::parameterNames(const QString& member) const
{
    return namesFrom({{"Add", "Text"}, {"Text", "Index"}, {"", "Index"}}, member);
}

namespace classes_impl {

StringArray& saOf(Object& o)
{
    return static_cast<StringArray&>(o);
}

Variant saText(Object& o, Args& a)
{
    StringArray& s = saOf(o);
    // On an empty list the joined form gives empty text, whereas any index raises.
    if (a.empty() || a[0].isMissing())
        return Variant(s.lines.join(QStringLiteral("\r\n")));
    const int32_t i = a[0].toLong();
    if (i < 1 || i > s.lines.size())
        raise(err::SubscriptOutOfRange);
    return Variant(s.lines[i - 1]);
}

}  // namespace classes_impl

const MemberTable* StringArray::memberTable() const
{
    static const MemberTable t(
        QStringLiteral("StringArray"),
        {
            Member{QStringLiteral("Add"), nullptr, nullptr,
                   [](Object& o, Args& a) {
                       // Add without an argument appends an empty line.
                       saOf(o).lines.append(a.empty() ? QString() : a[0].toText());
                       return Variant();
                   }},
            Member{QStringLiteral("Count"), [](Object& o, Args&) { return Variant(int(saOf(o).lines.size())); }},
            Member{QStringLiteral("Text"), &saText},
            Member{QString(), &saText},
            Member{QStringLiteral("Clear"), nullptr, nullptr,
                   [](Object& o, Args&) {
                       saOf(o).lines.clear();
                       return Variant();
                   }},
        });
    return &t;
}

}  // namespace qel::basic
