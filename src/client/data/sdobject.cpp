/*
 * Opens, edits and searches the rows of one object type through the record cache held in m_cache.
 * Init only notes the server and type, and Load then opens the rows; InitInDirect and InitCached
 * take over an existing cache instead. The flag m_loaded steers this: Load does nothing once it is
 * set, and Data makes an unopened cache only while it is clear. Searches turn typed text into a
 * condition chosen by field type, mode and wildcards before the cache runs it. The member table at
 * the end offers the methods by name to late-bound callers.
 */
#include "client/data/sdobject.h"

#include "client/data/datamap.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/session.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace qel {

namespace {

// The fixed exclusions of document types that share their table with others.
QString fixedExclusionOf(const QString& type)
{
    // The type is matched without regard to case, so "ddmovement" gets the same exclusion as
    // "DDMovement".
    if (type.compare(QLatin1String("DDMovement"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DOCNAME<>'DDProduction'");
    if (type.compare(QLatin1String("SDConsignmD"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DOCNAME<>'SDExpenseD'");
    if (type.compare(QLatin1String("PDOrder"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DOCNAME<>'DDOrder'");
    // An empty result sends openRecords down its plain path, where the server opens the rows in
    // one call.
    return QString();
}

// The groups that decide how findCondition writes a comparison: quoted text, bare number, date
// literal, zero test, or text made with CStr.
enum class ValueClass { Text, Number, Date, Boolean, Other };

ValueClass valueClassOf(int fieldType)
{
    // The codes are those the cache reports for a field, and findCondition depends on this
    // grouping. Moving a code to another group changes the SQL written for its fields.
    switch (fieldType) {
    case 10:
    case 12: return ValueClass::Text;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 16:
    case 19:
    case 20:
    case 21: return ValueClass::Number;
    case 8:
    case 22: return ValueClass::Date;
    case 1: return ValueClass::Boolean;
    // An unlisted code, including the 0 that FindEx uses when the cache gives no number, is still
    // searchable: its field is quoted or turned into text.
    default: return ValueClass::Other;
    }
}

// A typed Yes: the "Yes" of the current language, a non-zero number, Yes or True.
bool isTypedYes(const QString& text)
{
    const QString t = text.trimmed();
    // The translated word is tried first; the English words below are accepted in every language.
    if (t.compare(UIStrings::textOr(2, QStringLiteral("Yes")), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    // "-1" and "1" count as Yes and "0" as No. Empty text is kept out explicitly, so an empty
    // entry means No.
    const Variant v(t);
    if (v.isNumeric() && !t.isEmpty())
        return v.toDoubleOr(0.0) != 0.0;
    // Text that is not recognised means No, so findCondition looks for zero rather than reporting
    // an error.
    return false;
}

// Makes "[", "#", "%" and "_" literal in a LIKE pattern of the suite's SQL
// (which also reads "%" and "_" as wildcards), leaving the wildcards "*" and
// "?" the user typed.
QString escapeLikeSpecials(const QString& pattern)
{
    // Each escaped character grows by two, so the spare four places cover two of them before the
    // string has to grow again.
    QString out;
    out.reserve(pattern.size() + 4);
    for (QChar c : pattern) {
        // A bracketed single character stands for itself: "50%_a" becomes "50[%][_]a". An opening
        // bracket must be wrapped as well, or it would start a character list.
        if (c == QLatin1Char('[') || c == QLatin1Char('#') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

}  // namespace

SDObject::SDObject()
{
    m_bug.Register(QStringLiteral("SDObject"));
}

SDObject::~SDObject()
{
    // An exception must not leave a destructor, since that would end the program, so a failure
    // while releasing the cache is only reported.
    try {
        Unload();
    } catch (...) {
        qel::reportIgnoredError();
    }
}

SDObjectPtr SDObject::create()
{
    return std::make_shared<SDObject>();
}

// --- making -----------------------------------------------------------------------------------------

void SDObject::Init(const QString& objectType, const ds::ServerPtr& server, int16_t serverID)
{
    m_server = server;
    m_type = objectType;
    m_cache.reset();
    m_serverID = serverID;
    // Clearing the flag lets a later Load run again, even on an object that was loaded or unloaded
    // before.
    m_loaded = false;
    m_cached = false;
}

void SDObject::InitInDirect(const ds::CachePtr& cache, int16_t serverID)
{
    // The cache is shared with the caller, not copied, so moving the current row here moves it for
    // the other holders too. A server kept from an earlier Init stays in place and still comes
    // first in Server.
    m_cache = cache;
    m_serverID = serverID;
    m_loaded = true;
    m_cached = false;
    // With a null cache the object keeps its former type but is marked loaded all the same;
    // AddNew, Update and the bookmark calls then raise ObjectVariableNotSet.
    if (cache)
        m_type = cache->TypeName();
}

void SDObject::InitCached(const ds::CachePtr& cache, int16_t serverID)
{
    Proc p(m_bug, QStringLiteral("SDObject.InitCached"));
    p.run([&] {
        // The wrapper is filled before it goes into m_cache, so if Attach throws, the object keeps
        // its former cache and flags.
        ds::CachePtr wrapper = ds::QELObjCache::createClient();
        wrapper->Attach(cache);
        m_cache = wrapper;
        m_serverID = serverID;
        m_loaded = true;
        m_cached = true;
        if (cache)
            m_type = cache->TypeName();
    });
}

// --- loading ----------------------------------------------------------------------------------------

std::optional<QString> SDObject::rightsCondition(const ds::ServerPtr& server, const QString& objectType)
{
    // The session is tested before the connection is asked for. A null server, no session and no
    // connection all end in nullopt, which callers must keep apart from an empty string: that one
    // means there is no filter.
    const std::shared_ptr<ds::QELConnect> connection = server && server->session() ? server->Connection() : nullptr;
    if (!connection)
        return std::nullopt;
    try {
        // Only errors of type Error become nullopt here; other exceptions reach the caller.
        QString condition = connection->RowFilter(objectType).trimmed();
        return condition.replace(QStringLiteral("#."), QString());
    } catch (const Error&) {
        return std::nullopt;   // the server cannot read the rights
    }
}

QString SDObject::loadCondition(bool)
{
    // The user's row filter is the server's to apply; the client adds only
    // the fixed exclusions.
    return fixedExclusionOf(m_type);
}

ds::CachePtr SDObject::openRecords(const ds::ServerPtr& server, const QString& objectType, const QString& order,
                                   const QString& filter, const QString& fields, const QString& condition)
{
    // The server pointer is used unchecked on both paths, so the caller must have tested it, as
    // Load does.
    if (condition.isEmpty())
        return ds::cacheOf(Variant(server->OpenRecords(objectType, order, filter, fields, 4)));
    // With a condition the cache is first created closed. Order, filter, extra condition and field
    // list must be in place before Open, which is the last step.
    ds::CachePtr cache = ds::cacheOf(Variant(server->NewRecords(objectType)));
    if (!cache)
        return nullptr;
    cache->setOrder(order);
    cache->setFilter(filter);
    // The condition travels as a property of its own instead of being joined to the filter text,
    // so an OR in the caller's filter cannot reach around it.
    cache->SetProp(ds::cacheprop::ExtraCondition, condition);
    // A blank list skips this step and leaves the cache with its full set of fields. "CODE,NAME"
    // becomes an array of two names; the parts are not trimmed, so a blank after a comma stays in
    // the name.
    if (!fields.trimmed().isEmpty()) {
        ds::ParamsPtr params = server->NewParams();
        std::vector<Variant> names;
        for (const QString& f : fields.split(QLatin1Char(',')))
            names.emplace_back(f);
        params->setItem(QStringLiteral("FieldList"), Variant(VariantArray::fromList(std::move(names))));
        cache->CallMethod(ds::cachemethod::PrepareFields, params, Variant(0));
    }
    cache->Open();
    return cache;
}

void SDObject::Load(const QString& order, const QString& filter, bool raiseErrors, const QString& fields,
                    bool noRightsFilter)
{
    Proc p(m_bug, QStringLiteral("SDObject.Load"));
    // The action must be set before run, because it decides what happens to an error raised inside
    // the body.
    p.setErrorAction(raiseErrors ? action::PassUp : action::Dialog);
    p.run([&] {
        // This also covers objects filled by InitInDirect or InitCached, and those already
        // unloaded. Only Init makes a new Load possible.
        if (m_loaded)
            return;
        // Built up front because both failures below use it. For a type without order, filter or
        // fields it reads "InitObject failed:PDOrder,,,".
        const QString failed = QStringLiteral("InitObject failed:") + m_type + QLatin1Char(',') + order
                               + QLatin1Char(',') + filter + QLatin1Char(',') + fields;
        if (!m_server || !m_server->session())
            raise(InitFailed, QStringLiteral("SDObject.Load"), failed);
        const QString extra = loadCondition(noRightsFilter);
        // The result stays in a local variable until it is known to be good. A failed Load leaves
        // m_loaded false and m_cache as it was, so the call can be repeated.
        const ds::CachePtr cache = openRecords(m_server, m_type, order, filter, fields, extra);
        // Only the plain open has a reason of its own to tell.
        const QString reason = extra.isEmpty() ? m_server->lastOpenError() : QString();
        if (!cache)
            raise(InitFailed, QStringLiteral("SDObject.Load"),
                  reason.isEmpty() ? failed : failed + QStringLiteral("\r\n") + reason);
        // This replaces the unopened cache that Data may have made earlier; a caller still holding
        // that one does not see the loaded rows.
        m_cache = cache;
        m_loaded = true;
    });
}

void SDObject::Unload()
{
    // A cache made by Data before loading is kept. After a real unload m_loaded stays set, so Data
    // answers null instead of making a fresh cache.
    if (m_loaded)
        m_cache.reset();
}

// --- rows ---------------------------------------------------------------------------------------------

ds::CachePtr SDObject::Data()
{
    // The cache is made only before loading, and m_loaded is left false so that Load can still
    // open the rows. Later calls return the same cache.
    if (!m_cache && !m_loaded && m_server && !m_type.isEmpty() && m_server->session()) {
        try {
            m_cache = ds::cacheOf(Variant(m_server->NewRecords(m_type)));
        } catch (const Error&) {
            // After a failure m_cache is still null, so the next call asks the server again.
            qel::reportIgnoredError();
            // An unknown source has no cache.
        }
    }
    return m_cache;
}

// Adding, saving and cancelling work directly on m_cache and never create it: a call before Load,
// or before Data has made a cache, raises ObjectVariableNotSet.
void SDObject::AddNew()
{
    Proc p(m_bug, QStringLiteral("SDObject.AddNew"));
    p.run([&] {
        if (!m_cache)
            raise(err::ObjectVariableNotSet);
        m_cache->AddNew();
    });
}

void SDObject::Update()
{
    Proc p(m_bug, QStringLiteral("SDObject.Update"));
    p.run([&] {
        if (!m_cache)
            raise(err::ObjectVariableNotSet);
        m_cache->Update();
    });
}

void SDObject::CancelUpdate()
{
    Proc p(m_bug, QStringLiteral("SDObject.CancelUpdate"));
    p.run([&] {
        if (!m_cache)
            raise(err::ObjectVariableNotSet);
        m_cache->CancelUpdate();
    });
}

Variant SDObject::Bookmark()
{
    if (!m_cache)
        raise(err::ObjectVariableNotSet, QStringLiteral("SDObject.Bookmark"));
    // Without a current row there is no position to name, so a closed cache, or one standing
    // before the first or after the last row, gives an empty value. Only a missing cache is an
    // error.
    if (!m_cache->isOpen() || m_cache->isBOF() || m_cache->isEOF())
        return Variant();
    return m_cache->Bookmark();
}

void SDObject::setBookmark(const Variant& bookmark)
{
    if (!m_cache)
        raise(err::ObjectVariableNotSet, QStringLiteral("SDObject.Bookmark"));
    m_cache->setBookmark(bookmark);
}

// Reading never raises an error, unlike setField. Code that needs to tell a failure from a value
// has to compare the result with FieldError.
Variant SDObject::Field(const QString& name)
{
    // Read often by grids and headers: no frame, a failure answers the
    // marker, which the grid shows in the cell.
    try {
        if (!m_cache)
            return Variant(QString::fromLatin1(FieldError));
        return m_cache->Field(name);
    } catch (...) {
        return Variant(QString::fromLatin1(FieldError));
    }
}

void SDObject::setField(const QString& name, const Variant& value)
{
    Proc p(m_bug, QStringLiteral("SDObject.Field"));
    p.run([&] {
        if (!m_cache)
            raise(err::ObjectVariableNotSet);
        m_cache->setField(name, value);
    });
}

QString SDObject::OType() const
{
    // The name comes from the cache and not from m_type, so it is empty until a cache exists, even
    // after Init.
    return m_cache ? m_cache->TypeName() : QString();
}

ds::ServerPtr SDObject::Server() const
{
    if (m_server)
        return m_server;
    // The map is asked only for a positive number, and when it has no such server the search goes
    // on to the cache.
    if (m_serverID > 0)
        if (ds::ServerPtr s = QELDataMap::instance().Server(m_serverID))
            return s;
    return m_cache ? m_cache->Server() : nullptr;
}

// --- links ---------------------------------------------------------------------------------------------

ds::CachePtr SDObject::LinkOB(const QString& path, const ds::CachePtr& source, const QString& cloneName)
{
    Proc p(m_bug, QStringLiteral("SDObject.LinkOB"));
    p.setErrorAction(action::Quiet);
    return p.run(ds::CachePtr(), [&]() -> ds::CachePtr {
        // A null source means the object's own cache. Calls that walk a path rely on this, so a
        // link that leads nowhere must be stopped before the next step.
        ds::CachePtr at = source ? source : m_cache;
        if (!at)
            return nullptr;
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            // Takes one link per call: for "Customer.Country" it reads Customer from the current
            // row, then calls itself with "Country" on the linked rows.
            ds::CachePtr next = ds::cacheOf(at->Field(path.left(dot).trimmed()));
            // Without this test the null would be passed on as the source, and the rest of the
            // path would be looked up in the object's own cache.
            if (!next)
                return nullptr;
            return LinkOB(path.mid(dot + 1), next, QString());
        }
        const QString name = path.trimmed();
        const int fi = at->fieldIndex(name);
        if (fi < 0)
            return nullptr;
        const ds::FieldDef& def = at->fieldDefs()[std::size_t(fi)];
        // A field that is not a link has no rows behind it, so a path ending in an ordinary field
        // gives null.
        if (def.kind != ds::FieldKind::Link)
            return nullptr;
        if (cloneName.isEmpty())
            return ds::cacheOf(at->Field(name));
        // A second, independent cache of the same link under the clone name.
        if (at->fieldIndex(cloneName) < 0) {
            // The definition is copied, so renaming it leaves the original link untouched. The
            // field is added once; later calls with the same clone name find it and get its cache.
            ds::FieldDef clone = def;
            clone.name = cloneName;
            at->addField(clone);
        }
        return ds::cacheOf(at->Field(cloneName));
    });
}

int32_t SDObject::LinkFieldType(const QString& linkAndField)
{
    Proc p(m_bug, QStringLiteral("SDObject.LinkFieldType"));
    p.setErrorAction(action::Quiet);
    return p.run(int32_t(0), [&]() -> int32_t {
        if (!m_cache)
            return 0;
        const qsizetype dot = linkAndField.indexOf(QLatin1Char('.'));
        // Exactly one link is followed. The text is cut at the first dot, so in "A.B.C" the whole
        // of "B.C" is looked up as a field name.
        if (dot < 0)
            return 0;
        ds::CachePtr linked = ds::cacheOf(m_cache->Field(linkAndField.left(dot).trimmed()));
        if (!linked)
            return 0;
        const QString field = linkAndField.mid(dot + 1).trimmed();
        // The type is read from the field definitions, so the linked cache does not need a current
        // row.
        for (const ds::FieldDef& f : linked->fieldDefs())
            if (f.name.compare(field, Qt::CaseInsensitive) == 0)
                return f.daoType;
        return 0;
    });
}

// --- finding ---------------------------------------------------------------------------------------------

QString SDObject::findCondition(const QString& field, const QString& typed, int fieldType, int mode, bool localFind)
{
    // Find conditions are the suite's SQL (Jet) whatever the database: the
    // record cache evaluates them over its rows.
    Q_UNUSED(localFind);
    const ValueClass cls = valueClassOf(fieldType);
    QString text = typed;
    // Line breaks that came along with pasted text would otherwise become part of the search
    // value.
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    if (cls == ValueClass::Number) {
        // Blanks and no-break spaces serve as thousands separators: "1 234" has to become "1234"
        // before it can pass as a number.
        text.remove(QLatin1Char(' '));
        text.remove(QChar(0xA0));
        text = QELServFunctions::DecimalCommaToDot(Variant(text));
    }

    // Yes/no fields are compared exactly in every mode, and dates in every mode except 0, so the
    // wildcard bits have no effect on them.
    bool equality = cls == ValueClass::Boolean || mode == 3 || (cls == ValueClass::Date && mode != 0);
    if (!equality) {
        if (mode != 0) {
            // From here the mode is read as bits. With "ab" typed, 1 gives "*ab", 2 gives "ab*",
            // and 8 leaves the text with only the user's own wildcards. Mode 3 was already settled
            // above as a whole-field comparison.
            if (mode & 1)
                text.prepend(QLatin1Char('*'));
            if (mode & 2)
                text.append(QLatin1Char('*'));
            // A mode with none of the bits 1, 2 and 8, such as 4, adds no pattern and is treated
            // as equality.
            equality = (mode & (1 | 2 | 8)) == 0;
        } else if (cls == ValueClass::Text || cls == ValueClass::Number) {
            // Mode 0 looks for the text anywhere in the field: "ab" becomes "*ab*".
            text = QLatin1Char('*') + text + QLatin1Char('*');
        } else {
            // Dates and other types in mode 0 get a pattern only if the user typed a wildcard;
            // otherwise the value is compared as a whole.
            equality = !text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?'));
        }
    }

    if (equality) {
        switch (cls) {
        case ValueClass::Text: return field + QLatin1Char('=') + text::SQLQuote(text);
        case ValueClass::Date: return field + QLatin1Char('=') + QELServFunctions::FormatDateLiteral(Variant(text), false);
        // Testing against zero accepts whichever non-zero value stands for Yes, -1 as well as 1.
        case ValueClass::Boolean: return field + (isTypedYes(text) ? QStringLiteral("<>0") : QStringLiteral("=0"));
        case ValueClass::Number: {
            // Only a number is compared with a number field.
            const Variant v(text);
            // The number goes into the SQL unquoted, so text that is not numeric must stop here.
            // FindEx runs quietly and answers false in that case.
            if (text.isEmpty() || !v.isNumeric())
                raise(err::TypeMismatch, QStringLiteral("SDObject.FindEx"));
            // Writing the parsed number instead of the typed text puts it in a uniform form: "007"
            // is compared as 7.
            return field + QLatin1Char('=') + Variant(v.toDouble()).toText();
        }
        case ValueClass::Other: return field + QLatin1Char('=') + text::SQLQuote(text);
        }
    }
    // Escaping comes after the stars were added and leaves them alone, so they still work as
    // wildcards; quoting comes last, around the finished pattern.
    const QString pattern = text::SQLQuote(escapeLikeSpecials(text));
    switch (cls) {
    case ValueClass::Text: return field + QStringLiteral(" LIKE ") + pattern;
    // LIKE works on text, so the number is first written with two decimals: 5 is matched as
    // "5.00", and the pattern has to fit that form.
    case ValueClass::Number: return QStringLiteral("format(") + field + QStringLiteral(",'0.00') LIKE ") + pattern;
    default: return QStringLiteral("CStr(") + field + QStringLiteral(") LIKE ") + pattern;
    }
}

bool SDObject::FindEx(const QString& field, const QString& text, int direction, int mode, bool localFind)
{
    Proc p(m_bug, QStringLiteral("SDObject.FindEx"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!m_cache)
            return false;
        ds::ParamsPtr params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("Field"), field);
        // The cache is asked for the type by field name, because the type decides the quoting and
        // operator. An answer that is not a number becomes 0, which falls into the Other group.
        const int type = m_cache->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant(0)).toLongOr(0);
        const QString condition = findCondition(field, text, type, mode, localFind);
        // The condition is complete at this point; the direction goes to the cache unchanged.
        return m_cache->Find(condition, direction);
    });
}

// --- late binding -------------------------------------------------------------------------------------------

const MemberTable* SDObject::memberTable() const
{
    // These helpers are static so that the table's lambdas can use them without capturing
    // anything. The cast is unchecked: the table may only be used with objects that really are an
    // SDObject.
    static auto self = [](Object& o) -> SDObject& { return static_cast<SDObject&>(o); };
    // An argument left out at the end and one marked missing both become an empty value, so the
    // entries below can convert arguments without checking how many came.
    static auto arg = [](Args& a, std::size_t i) -> Variant {
        return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
    };
    static auto obj = [](const std::shared_ptr<Object>& o) { return Variant(o); };
    // Built on the first call and shared by all objects, which is why each entry receives its
    // object as a parameter. An entry lists the name, reader, writer and method; methods pass
    // nullptr for the first two. The entry with the empty name acts as the default member and does
    // the same as Field.
    static const MemberTable table(QStringLiteral("SDObject"), {
        {QString(), [](Object& o, Args& a) -> Variant { return self(o).Field(arg(a, 0).toText()); },
         [](Object& o, Args& a, const Variant& v) { self(o).setField(arg(a, 0).toText(), v); }},
        {QStringLiteral("Field"), [](Object& o, Args& a) -> Variant { return self(o).Field(arg(a, 0).toText()); },
         [](Object& o, Args& a, const Variant& v) { self(o).setField(arg(a, 0).toText(), v); }},
        {QStringLiteral("Data"), [](Object& o, Args&) -> Variant { return obj(self(o).Data()); }},
        {QStringLiteral("Init"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // An object of another kind becomes a null server here; Init accepts it, and the
             // error shows only when Load raises InitFailed.
             const Variant server = arg(a, 1);
             self(o).Init(arg(a, 0).toText(),
                          std::dynamic_pointer_cast<ds::QELServ>(server.isObject() ? server.toObject() : ObjectPtr()),
                          int16_t(arg(a, 2).toLongOr(0)));
             return Variant();
         }},
        {QStringLiteral("InitInDirect"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).InitInDirect(ds::cacheOf(arg(a, 0)), int16_t(arg(a, 1).toLongOr(0)));
             return Variant();
         }},
        {QStringLiteral("InitCached"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).InitCached(ds::cacheOf(arg(a, 0)), int16_t(arg(a, 1).toLongOr(0)));
             return Variant();
         }},
        {QStringLiteral("Load"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).Load(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).isTrue(), arg(a, 3).toText(), arg(a, 4).isTrue());
             return Variant();
         }},
        {QStringLiteral("Unload"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).Unload(); return Variant(); }},
        {QStringLiteral("AddNew"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).AddNew(); return Variant(); }},
        {QStringLiteral("Update"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).Update(); return Variant(); }},
        {QStringLiteral("CancelUpdate"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { self(o).CancelUpdate(); return Variant(); }},
        {QStringLiteral("Bookmark"), [](Object& o, Args&) -> Variant { return self(o).Bookmark(); },
         [](Object& o, Args&, const Variant& v) { self(o).setBookmark(v); }},
        {QStringLiteral("OType"), [](Object& o, Args&) -> Variant { return Variant(self(o).OType()); }},
        {QStringLiteral("serverID"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).serverID()); }},
        {QStringLiteral("Server"), [](Object& o, Args&) -> Variant { return obj(self(o).Server()); }},
        {QStringLiteral("Cached"), [](Object& o, Args&) -> Variant { return Variant(self(o).Cached()); }},
        {QStringLiteral("LinkOB"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // When cacheOf finds no cache in the second argument, the walk starts from the
             // object's own cache.
             return obj(self(o).LinkOB(arg(a, 0).toText(), ds::cacheOf(arg(a, 1)), arg(a, 2).toText()));
         }},
        {QStringLiteral("LinkFieldType"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(int(self(o).LinkFieldType(arg(a, 0).toText()))); }},
        {QStringLiteral("FindEx"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // Omitted direction and mode become 0, the same defaults as in the C++ declaration,
             // so a script giving only field and text searches for any part.
             return Variant(self(o).FindEx(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).toLongOr(0),
                                           arg(a, 3).toLongOr(0), arg(a, 4).isTrue()));
         }},
        {QStringLiteral("GetCache"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return obj(self(o).GetCache(arg(a, 0).toText())); }},
        {QStringLiteral("CheckCache"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).CheckCache(arg(a, 0).toText())); }},
        {QStringLiteral("ClearCache"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).ClearCache(arg(a, 0).toText()); return Variant(); }},
        {QStringLiteral("ClearCaches"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { self(o).ClearCaches(); return Variant(); }},
        {QStringLiteral("UpdateCaches"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).UpdateCaches(arg(a, 0).toText(), arg(a, 1).isTrue(), arg(a, 2).isTrue()));
         }},
        {QStringLiteral("CacheUpdate"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // The dynamic cast turns an object of another class into a null pointer, so
             // CacheUpdate has to cope with null.
             auto cache = arg(a, 0).isObject() ? std::dynamic_pointer_cast<SDObject>(arg(a, 0).toObject()) : SDObjectPtr();
             return Variant(self(o).CacheUpdate(cache, arg(a, 1).toText(), arg(a, 2).isTrue(), arg(a, 3).isTrue()));
         }},
        {QStringLiteral("SwapCacheBookmarks"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).SwapCacheBookmarks(arg(a, 0), arg(a, 1))); }},
        {QStringLiteral("CloneCache"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return obj(self(o).CloneCache(arg(a, 0).toText(), arg(a, 1))); }},
        {QStringLiteral("CCLastError"), [](Object& o, Args&) -> Variant { return Variant(self(o).CCLastError); },
         [](Object& o, Args&, const Variant& v) { self(o).CCLastError = v.toText(); }},
        {QStringLiteral("Tag"), [](Object& o, Args&) -> Variant { return self(o).Tag; },
         [](Object& o, Args&, const Variant& v) { self(o).Tag = v; }},
        {QStringLiteral("FormID"), [](Object& o, Args&) -> Variant { return self(o).FormID; },
         [](Object& o, Args&, const Variant& v) { self(o).FormID = v; }},
        {QStringLiteral("ObjectID"), [](Object& o, Args&) -> Variant { return self(o).ObjectID; },
         [](Object& o, Args&, const Variant& v) { self(o).ObjectID = v; }},
        {QStringLiteral("needUpdate"), [](Object& o, Args&) -> Variant { return Variant(self(o).needUpdate); },
         [](Object& o, Args&, const Variant& v) { self(o).needUpdate = v.isTrue(); }},
        {QStringLiteral("XCount"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).XCount)); },
         [](Object& o, Args&, const Variant& v) { self(o).XCount = v.toLongOr(0); }},
    });
    // The address stays valid for the rest of the run because the table is static; callers must
    // not delete it.
    return &table;
}

}  // namespace qel
