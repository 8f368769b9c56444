/*
 * Implements the storage shared by the layout classes: a vector of values, one per slot of the
 * class's PropDef table, plus a map of texts per language. Script access comes in through
 * getMember and setMember, and writes to whole slots are converted in setSlot to the kind the
 * table gives. Copying, comparing and script writing walk the same table recursively through child
 * objects and arrays. Comparing and writing look at stored slots alone, while a clone takes over
 * the run-time slots as well. Child objects are created on first read, so an untouched child and a
 * default one have to count as equal.
 */
#include "components/layout/layoutobject.h"

#include "components/layout/scriptwriter.h"

namespace qel::layout {

namespace {

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// Packs slot and language into one map key: slot 2, language 3 gives 35. Keys stay distinct as
// long as language numbers stay within 0 to 15, and callers check the range with isLanguage or
// loop over it.
int langKey(int slot, int language)
{
    return slot * 16 + language;
}

bool isLanguage(int language)
{
    return language >= FirstLanguage && language <= LastLanguage;
}

std::vector<int32_t> indexesOf(const Args& args)
{
    std::vector<int32_t> idx;
    idx.reserve(args.size());
    for (const Variant& a : args)
        idx.push_back(a.toLong());
    return idx;
}

// The line ending a text uses: LF when it has line feeds but no CR LF pair,
// otherwise CR LF (also for a text without line breaks).
QString eolOf(const QString& text)
{
    if (!text.contains(QLatin1String("\r\n")) && text.contains(u'\n'))
        return QStringLiteral("\n");
    return QStringLiteral("\r\n");
}

// Values compare by what they are: texts with texts, numbers with numbers of
// any kind, Booleans with Booleans, dates with dates.
enum class ValueClass { Empty, Null, Bool, Number, Date, String, Object, Error, Bytes, Array };

ValueClass classOf(const Variant& v)
{
    using K = Variant::Kind;
    switch (v.kind()) {
    case K::Empty: return ValueClass::Empty;
    case K::Null: return ValueClass::Null;
    case K::Boolean: return ValueClass::Bool;
    case K::Byte:
    case K::Integer:
    case K::Long:
    case K::Single:
    case K::Double:
    case K::Currency: return ValueClass::Number;
    case K::Date: return ValueClass::Date;
    case K::String: return ValueClass::String;
    case K::Object: return ValueClass::Object;
    case K::Error: return ValueClass::Error;
    case K::ByteArray: return ValueClass::Bytes;
    case K::Array: return ValueClass::Array;
    }
    // A Variant kind without a case above would end up here and compare equal to Empty, so a new
    // kind needs its own case.
    return ValueClass::Empty;
}

QString joinPath(const QString& path, const QString& member)
{
    return path.isEmpty() ? member : path + u'.' + member;
}

// Returns false in every case so that a comparison can record the reason and fail in one
// expression. A null difference means the caller wants just the result.
bool fail(QString* difference, const QString& path, const QString& what)
{
    if (difference)
        *difference = path.isEmpty() ? what : path + QStringLiteral(": ") + what;
    return false;
}

// Layouts are trees; a layout that refers back to itself (a script may set
// any object into an object member) ends the walk with an error instead of
// running out of stack.
class NestingGuard {
public:
    NestingGuard()
    {
        if (++depth() > 200) {
            // The destructor does not run when a constructor throws, so the count is taken back by
            // hand; otherwise each refused walk would leave the thread one level deeper.
            --depth();
            raise(28, QStringLiteral("Layout"), QStringLiteral("The layout refers back to itself"));
        }
    }
    ~NestingGuard() { --depth(); }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    static int& depth()
    {
        // One counter per thread serves copying, comparing and writing together, so the limit
        // applies to their combined depth when one walk starts another.
        thread_local int d = 0;
        return d;
    }
};

bool valueEquals(const Variant& a, const Variant& b, QString* difference, const QString& path);

bool arrayEquals(const VariantArray& a, const VariantArray& b, QString* difference, const QString& path)
{
    if (a.dimensions() != b.dimensions())
        return fail(difference, path, QStringLiteral("arrays of different dimensions"));
    for (int d = 0; d < a.dimensions(); ++d)
        if (a.bounds()[std::size_t(d)].lower != b.bounds()[std::size_t(d)].lower ||
            a.bounds()[std::size_t(d)].count != b.bounds()[std::size_t(d)].count)
            return fail(difference, path, QStringLiteral("arrays of different bounds"));
    // Same bounds: the element storage orders agree.
    const std::vector<VariantArray::Bound>& bounds = a.bounds();
    std::vector<int32_t> idx(bounds.size());
    for (std::size_t d = 0; d < bounds.size(); ++d)
        idx[d] = bounds[d].lower;
    for (std::size_t n = 0; n < a.size(); ++n) {
        QStringList parts;
        for (int32_t i : idx)
            parts << QString::number(i);
        // The index list becomes part of the path, so a mismatch inside an array is reported as,
        // for example, "(1, 2): ..." after the member's name.
        if (!valueEquals(a.at(idx), b.at(idx), difference, path + u'(' + parts.join(QStringLiteral(", ")) + u')'))
            return false;
        // Steps the index like an odometer with the first dimension fastest: for bounds 0 to 1 and
        // 0 to 2 the order is (0, 0), (1, 0), (0, 1) and so on. A dimension that runs over returns
        // to its lower bound and carries into the next.
        for (std::size_t d = 0; d < bounds.size(); ++d) {
            if (++idx[d] < bounds[d].lower + bounds[d].count)
                break;
            idx[d] = bounds[d].lower;
        }
    }
    return true;
}

bool valueEquals(const Variant& a, const Variant& b, QString* difference, const QString& path)
{
    // The classes are compared before the values, so the text "5" differs from the number 5 and
    // Empty differs from an empty text, while an Integer 5 equals a Long 5.
    const ValueClass ca = classOf(a);
    if (ca != classOf(b))
        return fail(difference, path, QStringLiteral("%1 against %2").arg(a.typeName(), b.typeName()));
    switch (ca) {
    case ValueClass::Empty:
    case ValueClass::Null: return true;
    case ValueClass::Object: {
        const ObjectPtr& oa = a.objectRef();
        const ObjectPtr& ob = b.objectRef();
        // Covers the same object on both sides and Nothing on both sides. Objects that are not
        // layout objects have no other way to be equal.
        if (oa == ob)
            return true;
        if (!oa || !ob)
            return fail(difference, path, QStringLiteral("Nothing against an object"));
        const auto* la = dynamic_cast<const LayoutObject*>(oa.get());
        const auto* lb = dynamic_cast<const LayoutObject*>(ob.get());
        if (!la || !lb)
            return fail(difference, path, QStringLiteral("different objects"));
        return la->sameAs(*lb, difference, path);
    }
    case ValueClass::Error:
        return a.errorCode() == b.errorCode() || fail(difference, path, QStringLiteral("different error values"));
    case ValueClass::Bytes:
        return a.byteArray() == b.byteArray() || fail(difference, path, QStringLiteral("different bytes"));
    case ValueClass::Array: return arrayEquals(a.array(), b.array(), difference, path);
    case ValueClass::String:
        return a.stringRef() == b.stringRef() ||
               fail(difference, path, QStringLiteral("\"%1\" against \"%2\"").arg(a.stringRef(), b.stringRef()));
    case ValueClass::Bool:
    case ValueClass::Number:
    case ValueClass::Date: {
        const std::optional<int> c = Variant::compare(a, b);
        // A comparison that yields no result counts as a difference.
        return (c && *c == 0) || fail(difference, path, QStringLiteral("%1 against %2").arg(a.toText(), b.toText()));
    }
    }
    return true;
}

// Deep copy of a stored value: layout objects are cloned, arrays copied with
// their elements copied; other objects stay shared.
Variant deepCopy(const Variant& v)
{
    const NestingGuard guard;
    if (v.isObject()) {
        // Nothing also fails this cast and is returned as it is.
        const auto* lo = dynamic_cast<const LayoutObject*>(v.objectRef().get());
        return lo ? Variant(ObjectPtr(lo->clone())) : v;
    }
    if (v.kind() == Variant::Kind::Array) {
        Variant copy = v;
        for (Variant& e : copy.mutableArray().items())
            e = deepCopy(e);
        return copy;
    }
    return v;
}

// Brings a value to the kind its slot holds, so that the typed readers and the comparison with the
// default see one kind per slot. Null and Empty become 0 or False in the numeric and Boolean
// kinds; what cannot be converted raises.
Variant convertTo(PropKind kind, const Variant& v)
{
    switch (kind) {
    case PropKind::Text:
    case PropKind::LangText:
        if (v.isArray())
            raise(err::TypeMismatch);
        return Variant(v.toText());
    case PropKind::Long: return (v.isNull() || v.isEmpty()) ? Variant(0) : Variant(int(v.toLong()));
    case PropKind::Integer:
        return Variant::fromInteger((v.isNull() || v.isEmpty()) ? int16_t(0) : v.toInteger());
    case PropKind::Bool: return Variant((v.isNull() || v.isEmpty()) ? false : v.toBool());
    case PropKind::Double: return Variant((v.isNull() || v.isEmpty()) ? 0.0 : v.toDouble());
    case PropKind::Object:
        // Empty turns into Nothing to match the default of an Object slot; an untouched slot and
        // one assigned Empty then compare equal.
        if (v.isEmpty())
            return Variant::nothing();
        if (!v.isObject())
            raise(err::ObjectRequired);
        return v;
    case PropKind::Child:
        // Empty stays Empty here, since it marks a child that child() may still create. Nothing is
        // an object value and stays too, which keeps the child from being created.
        if (v.isEmpty() || v.isObject())
            return v;
        raise(err::ObjectRequired);
    case PropKind::Any:
    case PropKind::Cells: return v;
    }
    return v;
}

Variant defaultOf(const PropDef& d)
{
    switch (d.kind) {
    case PropKind::Text:
    case PropKind::LangText: return Variant(QString::fromUtf8(d.text));
    case PropKind::Long: return Variant(d.number);
    case PropKind::Integer: return Variant::fromInteger(int16_t(d.number));
    case PropKind::Bool: return Variant(d.number != 0);
    case PropKind::Double: return Variant(double(d.number));
    case PropKind::Object: return Variant::nothing();
    // For a Child the table's text names the class to create, not a default text. The slot starts
    // Empty and child() fills it.
    case PropKind::Child:
    case PropKind::Any:
    case PropKind::Cells: return Variant();
    }
    return Variant();
}

}  // namespace

// ---------------------------------------------------------------- LayoutClass

LayoutClass::LayoutClass(QString name, const PropDef* defs, int count, const MemberTable* table)
    : m_name(std::move(name)), m_defs(defs), m_count(count), m_table(table)
{
    m_defaults.reserve(std::size_t(count));
    // A slot number is the position in defs and also the index into the defaults, so the order of
    // the table and of a class's slot enumeration must agree.
    for (int i = 0; i < count; ++i) {
        m_defaults.push_back(defaultOf(defs[i]));
        m_index.insert(fold(QString::fromLatin1(defs[i].name)), i);
    }
}

int LayoutClass::slotOf(const QString& name) const
{
    // Names match without regard to case; -1 means the class has no such member.
    return m_index.value(fold(name), -1);
}

// ---------------------------------------------------------------- LayoutObject

LayoutObject::LayoutObject(const LayoutClass& cls) : m_class(cls), m_slots(cls.defaults()) {}

LayoutObject::~LayoutObject() = default;

QString LayoutObject::scriptName(int s) const
{
    return QString::fromLatin1(m_class.def(s).name);
}

bool LayoutObject::inLayout(int s) const
{
    // Slots with another store setting hold run-time state: they are left out of scripts and do
    // not make two layouts differ.
    return m_class.def(s).store == Stored;
}

void LayoutObject::setSlot(int s, const Variant& v)
{
    const PropDef& d = m_class.def(s);
    Variant c = convertTo(d.kind, v);
    // A child must be a layout object of the class named in the table, compared without case.
    // Empty and Nothing pass unchecked. The slot is written after the check, so a refused value
    // leaves the old one in place, and other methods can cast a child to LayoutObject without
    // testing it.
    if (d.kind == PropKind::Child && c.isObject() && c.objectRef()) {
        const auto* lo = dynamic_cast<const LayoutObject*>(c.objectRef().get());
        if (!lo || lo->typeName().compare(QLatin1String(d.text), Qt::CaseInsensitive) != 0)
            raise(err::TypeMismatch, m_class.name(),
                  QStringLiteral("%1 takes a %2 object").arg(QLatin1String(d.name), QLatin1String(d.text)));
    }
    m_slots[std::size_t(s)] = std::move(c);
}

QString LayoutObject::text(int s) const
{
    return m_slots[std::size_t(s)].toText();
}

int32_t LayoutObject::number(int s) const
{
    return m_slots[std::size_t(s)].toLongOr(0);
}

bool LayoutObject::flag(int s) const
{
    const Variant& v = m_slots[std::size_t(s)];
    return v.isNull() || v.isEmpty() ? false : v.isTrue();
}

// Gives exactly the text stored for the language, empty if there is none, with no fallback to the
// base text; langTextFor does that. A number outside the language range reads the base text in the
// slot.
QString LayoutObject::langText(int s, int language) const
{
    if (!isLanguage(language))
        return text(s);
    return m_lang.value(langKey(s, language));
}

void LayoutObject::setLangText(int s, int language, const QString& t)
{
    if (!isLanguage(language)) {
        m_slots[std::size_t(s)] = Variant(t);
        return;
    }
    // An empty text removes the entry, so languagesOf does not list it and langTextFor falls back
    // to the base text again.
    if (t.isEmpty())
        m_lang.remove(langKey(s, language));
    else
        m_lang.insert(langKey(s, language), t);
}

QString LayoutObject::langTextFor(int s, int selector) const
{
    if (isLanguage(selector)) {
        const QString t = m_lang.value(langKey(s, selector));
        if (!t.isEmpty())
            return t;
    }
    return text(s);
}

std::vector<int> LayoutObject::languagesOf(int s) const
{
    std::vector<int> out;
    for (int l = FirstLanguage; l <= LastLanguage; ++l)
        if (m_lang.contains(langKey(s, l)))
            out.push_back(l);
    return out;
}

ObjectPtr LayoutObject::child(int s)
{
    Variant& v = m_slots[std::size_t(s)];
    // Creation waits for the first read, which avoids building whole trees of unused children. A
    // slot set to Nothing is not Empty and gives a null pointer.
    if (v.isEmpty())
        v = Variant(ObjectPtr(newLayoutObject(QString::fromLatin1(m_class.def(s).text))));
    return v.isObject() ? v.objectRef() : ObjectPtr();
}

// Reads without creating, so comparing or writing a layout does not change it.
ObjectPtr LayoutObject::childIfAny(int s) const
{
    const Variant& v = m_slots[std::size_t(s)];
    return v.isObject() ? v.objectRef() : ObjectPtr();
}

Variant LayoutObject::getMember(int s, Args& args)
{
    const PropDef& d = m_class.def(s);
    // Without an argument the object's current language is read, falling back to the base text.
    // With one argument the caller names the language and gets its exact text, possibly empty.
    if (d.kind == PropKind::LangText) {
        if (args.empty())
            return Variant(langTextFor(s, languageSelector()));
        if (args.size() == 1)
            return Variant(langText(s, args[0].toLong()));
        raise(err::WrongArgumentCount, m_class.name(), QString::fromLatin1(d.name));
    }
    if (d.kind == PropKind::Child) {
        if (!args.empty())
            raise(err::WrongArgumentCount, m_class.name(), QString::fromLatin1(d.name));
        return Variant(child(s));
    }
    const Variant& v = m_slots[std::size_t(s)];
    if (args.empty())
        return v;
    // Arguments on any other member are array indexes, so the slot must already hold an array.
    if (v.kind() != Variant::Kind::Array)
        raise(err::WrongArgumentCount, m_class.name(), QString::fromLatin1(d.name));
    const std::vector<int32_t> idx = indexesOf(args);
    return idx.size() == 1 ? v.array().at(idx[0]) : v.array().at(idx);
}

void LayoutObject::setMember(int s, Args& args, const Variant& value)
{
    const PropDef& d = m_class.def(s);
    if (d.kind == PropKind::LangText) {
        if (args.size() > 1)
            raise(err::WrongArgumentCount, m_class.name(), QString::fromLatin1(d.name));
        // Without an argument the text goes to the language the object currently shows, or to the
        // base text if the selector is no language. Converting to Text first ensures that
        // stringRef finds a string, also for a number.
        setLangText(s, args.empty() ? languageSelector() : int(args[0].toLong()),
                    convertTo(PropKind::Text, value).stringRef());
        return;
    }
    if (args.empty()) {
        setSlot(s, value);
        return;
    }
    Variant& v = m_slots[std::size_t(s)];
    if (v.kind() != Variant::Kind::Array)
        raise(err::WrongArgumentCount, m_class.name(), QString::fromLatin1(d.name));
    const std::vector<int32_t> idx = indexesOf(args);
    // The reference reaches into the stored array, so the assignment changes the slot itself.
    // Elements are stored as given, without the conversion setSlot applies.
    Variant& e = idx.size() == 1 ? v.mutableArray().at(idx[0]) : v.mutableArray().at(idx);
    e = value;
}

std::shared_ptr<LayoutObject> LayoutObject::clone() const
{
    // create() gives an object of the same class, so both sides have the same slots. Values go
    // straight into them, as they were converted when first stored.
    std::shared_ptr<LayoutObject> c = create();
    for (int s = 0; s < m_class.count(); ++s)
        c->m_slots[std::size_t(s)] = deepCopy(m_slots[std::size_t(s)]);
    c->m_lang = m_lang;
    copyExtraTo(*c);
    return c;
}

// Called by clone for data kept outside the slots and language texts. A class with such data must
// override this, or its copies lose it.
void LayoutObject::copyExtraTo(LayoutObject&) const {}

bool LayoutObject::isDefault() const
{
    std::shared_ptr<LayoutObject> fresh = create();
    // Compares with a newly created object, so run-time slots do not matter. The null difference
    // keeps this inner check from leaving text in a caller's report.
    return sameAs(*fresh, nullptr, QString());
}

bool LayoutObject::sameAs(const LayoutObject& other, QString* difference, const QString& path) const
{
    const NestingGuard guard;
    // Classes are told apart by the address of their LayoutClass, so all objects of a class must
    // share one instance.
    if (&other.m_class != &m_class)
        return fail(difference, path, QStringLiteral("%1 against %2").arg(typeName(), other.typeName()));
    for (int s = 0; s < m_class.count(); ++s) {
        const PropDef& d = m_class.def(s);
        if (!inLayout(s))
            continue;
        const QString where = joinPath(path, QString::fromLatin1(d.name));
        const Variant& a = m_slots[std::size_t(s)];
        const Variant& b = other.m_slots[std::size_t(s)];
        if (d.kind == PropKind::Child) {
            // A child never read and an empty child are the same layout.
            const ObjectPtr oa = childIfAny(s);
            const ObjectPtr ob = other.childIfAny(s);
            // Nothing is neither Empty nor a default object, so it does not count as empty here.
            // It differs from an unread child, just as writeMembers writes it out and skips the
            // other.
            const bool emptyA = a.isEmpty() || (oa && static_cast<const LayoutObject&>(*oa).isDefault());
            const bool emptyB = b.isEmpty() || (ob && static_cast<const LayoutObject&>(*ob).isDefault());
            if (emptyA && emptyB)
                continue;
            if (emptyA != emptyB || a.isObject() != b.isObject())
                return fail(difference, where, QStringLiteral("an empty object against a filled one"));
            if (!valueEquals(a, b, difference, where))
                return false;
            continue;
        }
        if (!valueEquals(a, b, difference, where))
            return false;
        if (d.kind == PropKind::LangText) {
            // The base text was compared above; here each language must match too. A missing
            // language text reads as empty, and a mismatch is reported with the language number,
            // as in "Caption(2)".
            for (int l = FirstLanguage; l <= LastLanguage; ++l)
                if (langText(s, l) != other.langText(s, l))
                    return fail(difference, QStringLiteral("%1(%2)").arg(where).arg(l),
                                QStringLiteral("\"%1\" against \"%2\"").arg(langText(s, l), other.langText(s, l)));
        }
    }
    return true;
}

// Writes the stored members in table order and leaves out those equal to their default. A left-out
// member therefore stands for the default, and changing a default in the table changes what such a
// script means.
void LayoutObject::writeMembers(ScriptWriter& w) const
{
    const NestingGuard guard;
    for (int s = 0; s < m_class.count(); ++s) {
        const PropDef& d = m_class.def(s);
        if (!inLayout(s))
            continue;
        const QString target = u'.' + scriptName(s);
        const Variant& v = m_slots[std::size_t(s)];
        switch (d.kind) {
        case PropKind::Child: {
            // An unread child writes nothing, Nothing needs an explicit Set line, and a child that
            // was read but still has its defaults is skipped like an unread one.
            if (v.isEmpty())
                break;
            const ObjectPtr o = childIfAny(s);
            if (!o)
                w.line(QStringLiteral("Set ") + target + QStringLiteral(" = Nothing"));
            else if (!static_cast<const LayoutObject&>(*o).isDefault())
                w.withBlock(target, static_cast<const LayoutObject&>(*o));
            break;
        }
        case PropKind::LangText:
            if (!valueEquals(v, m_class.defaultValue(s), nullptr, QString()))
                w.assign(target, v, false);
            // The base text is written above without an index; each language text follows with its
            // number, as in ".Caption(2)". Languages without a text get no line.
            for (int l : languagesOf(s))
                w.assign(target + QStringLiteral("(%1)").arg(l), Variant(langText(s, l)), false);
            break;
        default:
            if (!valueEquals(v, m_class.defaultValue(s), nullptr, QString()))
                w.assign(target, v, d.kind == PropKind::Any || d.kind == PropKind::Cells);
            break;
        }
    }
}

QString LayoutObject::getScript(const QString& text, int indent) const
{
    // The new lines take the line ending already used in the text, so the result does not mix two
    // kinds.
    ScriptWriter w(indent, eolOf(text));
    writeMembers(w);
    return text + w.text();
}

// ---------------------------------------------------------------- common members

const MemberTable* commonMembers()
{
    static const MemberTable table(QStringLiteral("LayoutObject"),
        {
            // GetScript(text, indent): the text with the object's member lines appended.
            {QStringLiteral("GetScript"), nullptr, nullptr,
             [](Object& o, Args& a) -> Variant {
                 // Both arguments may be left out: the text then starts empty and the indent is 0.
                 const QString text = a.size() > 0 && !a[0].isMissing() ? a[0].toText() : QString();
                 const int indent = a.size() > 1 && !a[1].isMissing() ? int(a[1].toLong()) : 0;
                 return Variant(static_cast<LayoutObject&>(o).getScript(text, indent));
             }},
            // Copy: a deep copy of the object.
            {QStringLiteral("Copy"), nullptr, nullptr,
             [](Object& o, Args&) -> Variant { return Variant(ObjectPtr(static_cast<LayoutObject&>(o).clone())); }},
        });
    return &table;
}

// ---------------------------------------------------------------- arrays and equality

Variant newArray1(int32_t lower, int32_t upper)
{
    // The count is held at zero or more: bounds 1 to 3 give three elements, 1 to 0 an empty array.
    return Variant(VariantArray({VariantArray::Bound{lower, qMax(0, upper - lower + 1)}}));
}

Variant newArray2(int32_t rowLower, int32_t rowUpper, int32_t colLower, int32_t colUpper)
{
    return Variant(VariantArray({VariantArray::Bound{rowLower, qMax(0, rowUpper - rowLower + 1)},
                                 VariantArray::Bound{colLower, qMax(0, colUpper - colLower + 1)}}));
}

// Gives a null pointer instead of an error when the value is no one-dimensional array, the index
// is outside its bounds or the element is no object, so callers can probe a slot that was not
// filled yet.
ObjectPtr arrayObject(const Variant& array, int32_t index)
{
    if (array.kind() != Variant::Kind::Array || array.array().dimensions() != 1)
        return {};
    const VariantArray& a = array.array();
    if (index < a.lbound() || index > a.ubound())
        return {};
    const Variant& e = a.at(index);
    return e.isObject() ? e.objectRef() : ObjectPtr();
}

ObjectPtr arrayObject(const Variant& array, int32_t row, int32_t col)
{
    if (array.kind() != Variant::Kind::Array || array.array().dimensions() != 2)
        return {};
    const VariantArray& a = array.array();
    if (row < a.lbound(1) || row > a.ubound(1) || col < a.lbound(2) || col > a.ubound(2))
        return {};
    const Variant& e = a.at({row, col});
    return e.isObject() ? e.objectRef() : ObjectPtr();
}

bool layoutEquals(const Variant& a, const Variant& b, QString* difference)
{
    // Cleared first because the comparison writes a text just on failure; after an equal result
    // the caller would otherwise still see an old one.
    if (difference)
        difference->clear();
    return valueEquals(a, b, difference, QString());
}

}  // namespace qel::layout
