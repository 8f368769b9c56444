/*
 * Turns the stored JSON of a report definition into a ReportDefinition and back. Reading parses
 * the bytes, checks format and version, then takes the sections one after the other through Reader
 * objects, which check each value's JSON type and know the place to name in an error. A failed
 * check throws, so a caller gets a whole definition or an exception. Writing mirrors this and
 * leaves out many values that equal what the reader falls back to. Both directions share the same
 * name tables for enumerations, so a new member or enumerator has to be added on both sides.
 */
#include "components/report/definition_json.h"

#include "components/report/report_errors.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace qel::report {

namespace err {
// Throws in every case, and callers count on it: after a failed check they go on without a return,
// as readElement does when it dereferences its optional.
void fail(int32_t number, const QString& description)
{
    throw Error(number, QStringLiteral("QELReport"), description);
}
}  // namespace err

namespace {

const QString kFormat = QStringLiteral("qel-report");

// The names of an enumeration in the stored form, in the enumeration's order.
template <typename E>
struct Names {
    // Points to a static array that must outlive this object. An enumerator's position is its
    // index, so the array must list the names in the order of the enum and without gaps.
    const char* const* names;
    std::size_t count;
    // The value indexes the array directly, without a range check, so it must be a real
    // enumerator: BandKind::GroupHeader is 2 and gives names[2], "groupHeader".
    QString of(E value) const { return QString::fromLatin1(names[std::size_t(value)]); }
    // Ignores case, so "PageHeader" finds "pageHeader". An empty or unknown name gives no value,
    // and the caller decides whether that is an error.
    std::optional<E> find(const QString& name) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
                return E(i);
        return std::nullopt;
    }
};

// These strings are what stored reports contain. Changing one makes reports stored with the old
// name fail to load, and moving one without moving its enumerator gives bands the wrong kind.
constexpr const char* kBandNames[] = {"reportHeader", "pageHeader", "groupHeader", "detail",
                                      "groupFooter",  "pageFooter", "reportFooter"};
constexpr const char* kElementNames[] = {"text", "field", "formula", "pageNofM", "line", "box", "picture"};
constexpr const char* kParamTypeNames[] = {"text", "number", "currency", "date", "boolean"};
constexpr const char* kAlignNames[] = {"left", "center", "right"};
const Names<BandKind> kBands{kBandNames, std::size(kBandNames)};
const Names<ElementKind> kElements{kElementNames, std::size(kElementNames)};
const Names<ParameterType> kParamTypes{kParamTypeNames, std::size(kParamTypeNames)};
const Names<Align> kAligns{kAlignNames, std::size(kAlignNames)};

// Reads the members of one JSON object, naming the object's place in errors.
class Reader {
public:
    Reader(const QJsonObject& o, QString where) : m_o(o), m_where(std::move(where)) {}

    QString text(const char* key, const QString& fallback = QString()) const
    {
        // A missing key reads as undefined. It and an explicit JSON null both give the fallback,
        // while a value of another type is an error and is not converted. The other typed getters
        // follow the same rule.
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isString())
            wrong(key, "a text");
        return v.toString();
    }
    double number(const char* key, double fallback) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isDouble())
            wrong(key, "a number");
        return v.toDouble();
    }
    int integer(const char* key, int fallback) const
    {
        // Goes through number(), so the fallback passes the same range check as a stored value.
        const double d = number(key, fallback);
        // JSON has only one kind of number, so whole numbers are told apart by value: 2.0 passes,
        // 2.5 and -1 do not. The upper bound also keeps the cast to int within range.
        if (d < 0 || d > 1e6 || d != std::floor(d))
            wrong(key, "a whole number from 0 to 1000000");
        return int(d);
    }
    bool flag(const char* key, bool fallback) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return fallback;
        if (!v.isBool())
            wrong(key, "true or false");
        return v.toBool();
    }
    QJsonObject object(const char* key) const
    {
        // A missing object comes back empty, so a Reader over it yields the fallback for each
        // member. That is how optional sections such as "page" or "font" need no special case.
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isObject())
            wrong(key, "an object");
        return v.toObject();
    }
    QJsonArray array(const char* key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isArray())
            wrong(key, "a list");
        return v.toArray();
    }
    template <typename E>
    E choice(const char* key, const Names<E>& names, E fallback) const
    {
        // An empty text counts as missing and gives the fallback; only a non-empty name that is
        // not in the table is an error. A caller for which the name is required has to check that
        // itself, as the band loop does.
        const QString t = text(key);
        if (t.isEmpty())
            return fallback;
        const std::optional<E> e = names.find(t);
        if (!e)
            err::fail(err::BadDefinition, QStringLiteral("%1: \"%2\" is no known %3").arg(m_where, t, QLatin1String(key)));
        return *e;
    }
    const QString& where() const { return m_where; }

private:
    // The noreturn promise holds because err::fail throws. It is what lets the getters read on
    // after the type check as if the value had the right type.
    [[noreturn]] void wrong(const char* key, const char* what) const
    {
        err::fail(err::BadDefinition,
                  QStringLiteral("%1: \"%2\" must be %3").arg(m_where, QLatin1String(key), QLatin1String(what)));
    }
    // Held by value because callers pass temporaries, such as the result of object() or
    // objectAt(); a reference would dangle after the constructor call. Qt shares the data, so the
    // copy is cheap.
    QJsonObject m_o;
    QString m_where;
};

QJsonObject objectAt(const QJsonArray& a, int i, const QString& where)
{
    // The place comes without a number, and the position is added counting from 1: index 2 of
    // "parameter" is reported as "parameter 3 must be an object".
    if (!a.at(i).isObject())
        err::fail(err::BadDefinition, QStringLiteral("%1 %2 must be an object").arg(where).arg(i + 1));
    return a.at(i).toObject();
}

// A language code of the report's texts: two or three small letters.
bool isLanguageCode(const QString& code)
{
    if (code.size() < 2 || code.size() > 3)
        return false;
    // Compares against a to z instead of using isLower(), which would let accented letters
    // through. "en" and "est" pass, "EN" and "en-US" do not.
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); });
}

// The fallbacks are the defaults of ReportFont, so an element without a "font" object gets the
// default font. Errors carry the element's place, since the font has none of its own.
ReportFont readFont(const QJsonObject& o, const QString& where)
{
    const Reader r(o, where);
    ReportFont f;
    f.family = r.text("family", f.family);
    f.size = r.number("size", f.size);
    // Zero is refused and 200 is still allowed.
    if (f.size <= 0 || f.size > 200)
        err::fail(err::BadDefinition, QStringLiteral("%1: the font size must lie between 0 and 200").arg(where));
    f.bold = r.flag("bold", false);
    f.italic = r.flag("italic", false);
    return f;
}

ReportElement readElement(const QJsonObject& o, const QString& where)
{
    const Reader r(o, where);
    ReportElement e;
    // Looked up in the table directly and not through choice(), because an element has no default
    // kind: a missing kind must fail like an unknown one.
    const QString kind = r.text("kind");
    const std::optional<ElementKind> k = kElements.find(kind);
    if (!k)
        err::fail(err::BadDefinition, QStringLiteral("%1: \"%2\" is no element kind").arg(where, kind));
    e.kind = *k;
    e.x = r.number("x", 0);
    e.y = r.number("y", 0);
    e.width = r.number("width", 0);
    e.height = r.number("height", 0);
    // Only the size is checked; x and y may be negative, which places the element left of or above
    // the band's origin.
    if (e.width < 0 || e.height < 0)
        err::fail(err::BadDefinition, QStringLiteral("%1: width and height must not be below 0").arg(where));
    // The member e.text is stored under a key that depends on the kind. writeElement picks the key
    // by the same rule, so the two must change together.
    switch (e.kind) {
    case ElementKind::Field:
        e.text = r.text("path");
        break;
    case ElementKind::Formula:
        e.text = r.text("formula");
        break;
    case ElementKind::Picture:
        e.text = r.text("file");
        break;
    default:
        e.text = r.text("text");
        break;
    }
    // A field or formula of nothing but blanks is refused too. Other kinds may have an empty text,
    // as a line or box usually does.
    if ((e.kind == ElementKind::Field || e.kind == ElementKind::Formula) && e.text.trimmed().isEmpty())
        err::fail(err::BadDefinition, QStringLiteral("%1: a %2 needs a %3").arg(where, kind,
                  e.kind == ElementKind::Field ? QStringLiteral("path") : QStringLiteral("formula")));
    e.format = r.text("format");
    e.font = readFont(r.object("font"), where);
    e.align = r.choice("align", kAligns, Align::Left);
    e.lineWidth = r.number("lineWidth", e.lineWidth);
    e.canGrow = r.flag("canGrow", false);
    e.suppressIfEmpty = r.flag("suppressIfEmpty", false);
    e.suppressIfZero = r.flag("suppressIfZero", false);
    e.border = r.number("border", 0);
    if (e.border < 0 || e.border > 10)
        err::fail(err::BadDefinition, QStringLiteral("%1: the border must lie between 0 and 10 mm").arg(where));
    e.color = r.text("color");
    // Empty stays allowed and means black, so the form is checked only when a colour is given.
    if (!e.color.isEmpty() && !isColorText(e.color))
        err::fail(err::BadDefinition, QStringLiteral("%1: \"%2\" is no colour of the form #rrggbb").arg(where, e.color));
    // One spelling per colour: "#FF8800" and "#ff8800" load as the same text, so definitions that
    // differ only in that compare equal.
    e.color = e.color.toLower();
    return e;
}

QJsonObject writeElement(const ReportElement& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kElements.of(e.kind));
    o.insert(QStringLiteral("x"), e.x);
    o.insert(QStringLiteral("y"), e.y);
    o.insert(QStringLiteral("width"), e.width);
    o.insert(QStringLiteral("height"), e.height);
    // The counterpart of the switch in readElement. Kinds without a key of their own, such as
    // lines and boxes, share "text".
    const char* key = e.kind == ElementKind::Field     ? "path"
                      : e.kind == ElementKind::Formula ? "formula"
                      : e.kind == ElementKind::Picture ? "file"
                                                       : "text";
    if (!e.text.isEmpty())
        o.insert(QLatin1String(key), e.text);
    if (!e.format.isEmpty())
        o.insert(QStringLiteral("format"), e.format);
    // A font equal to the default is left out, and readFont fills it in again. Changing the
    // defaults of ReportFont would therefore change how already stored reports look.
    const ReportFont def;
    if (!(e.font == def)) {
        QJsonObject f;
        // Once any part of the font differs, family and size are both written, while bold and
        // italic appear only when set. A bold default font gives family, size 9 and "bold".
        f.insert(QStringLiteral("family"), e.font.family);
        f.insert(QStringLiteral("size"), e.font.size);
        if (e.font.bold)
            f.insert(QStringLiteral("bold"), true);
        if (e.font.italic)
            f.insert(QStringLiteral("italic"), true);
        o.insert(QStringLiteral("font"), f);
    }
    if (e.align != Align::Left)
        o.insert(QStringLiteral("align"), kAligns.of(e.align));
    // Written for these kinds even at the default of 0.2, so their stroke stays as stored if the
    // default changes.
    if (e.kind == ElementKind::Line || e.kind == ElementKind::Box)
        o.insert(QStringLiteral("lineWidth"), e.lineWidth);
    if (e.canGrow)
        o.insert(QStringLiteral("canGrow"), true);
    if (e.suppressIfEmpty)
        o.insert(QStringLiteral("suppressIfEmpty"), true);
    if (e.suppressIfZero)
        o.insert(QStringLiteral("suppressIfZero"), true);
    if (e.border > 0)
        o.insert(QStringLiteral("border"), e.border);
    if (!e.color.isEmpty())
        o.insert(QStringLiteral("color"), e.color);
    return o;
}

ReportParameter readParameter(const QJsonObject& o, const QString& where)
{
    const Reader r(o, where);
    ReportParameter p;
    p.name = r.text("name");
    if (p.name.trimmed().isEmpty())
        err::fail(err::BadDefinition, QStringLiteral("%1: a parameter needs a name").arg(where));
    p.prompt = r.text("prompt");
    p.type = r.choice("type", kParamTypes, ParameterType::Text);
    p.defaultValue = r.text("default");
    // Fetched from the JSON object itself, because a look-up may be a text or an object and the
    // Reader's getters accept only one type each.
    const QJsonValue lookup = o.value(QStringLiteral("lookup"));
    // A text that names no table and field gives an empty look-up without an error; the object
    // form below is stricter and throws.
    if (lookup.isString()) {
        // The older prompt form "xxxxTable#Field1#Field2#Filter".
        p.lookup = lookupFromPrompt(lookup.toString());
    } else if (lookup.isObject()) {
        const Reader l(lookup.toObject(), where + QStringLiteral(" look-up"));
        p.lookup.table = l.text("table");
        p.lookup.field1 = l.text("field1");
        // Without its own display field the look-up shows the value field, so field1 has to be
        // read first.
        p.lookup.field2 = l.text("field2", p.lookup.field1);
        p.lookup.filter = l.text("filter");
        if (p.lookup.table.isEmpty() || p.lookup.field1.isEmpty())
            err::fail(err::BadDefinition, QStringLiteral("%1: a look-up needs a table and field1").arg(where));
    } else if (!lookup.isUndefined() && !lookup.isNull()) {
        err::fail(err::BadDefinition, QStringLiteral("%1: \"lookup\" must be an object or a text").arg(where));
    }
    return p;
}

// A look-up that was read from the text form is written as an object, so saving a report moves it
// to that form.
QJsonObject writeParameter(const ReportParameter& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), p.name);
    if (!p.prompt.isEmpty())
        o.insert(QStringLiteral("prompt"), p.prompt);
    o.insert(QStringLiteral("type"), kParamTypes.of(p.type));
    if (!p.defaultValue.isEmpty())
        o.insert(QStringLiteral("default"), p.defaultValue);
    // The look-up counts as present when its table is set; fields without a table are not written.
    if (!p.lookup.isEmpty()) {
        QJsonObject l;
        l.insert(QStringLiteral("table"), p.lookup.table);
        l.insert(QStringLiteral("field1"), p.lookup.field1);
        l.insert(QStringLiteral("field2"), p.lookup.field2);
        if (!p.lookup.filter.isEmpty())
            l.insert(QStringLiteral("filter"), p.lookup.filter);
        o.insert(QStringLiteral("lookup"), l);
    }
    return o;
}

}  // namespace

QString bandKindName(BandKind kind) { return kBands.of(kind); }

bool isColorText(const QString& text)
{
    // The length check comes first, so front() is never called on an empty text, which Qt does not
    // allow.
    if (text.size() != 7 || text.front() != QLatin1Char('#'))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        // Compared with the ASCII ranges, since QChar's own digit test also accepts digits of
        // other scripts.
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}
QString elementKindName(ElementKind kind) { return kElements.of(kind); }
QString parameterTypeName(ParameterType type) { return kParamTypes.of(type); }

// Splits at the first three "#" after the four skipped characters.
// "ABCDCustomers#Id#Name#Active=1" gives table "Customers", field1 "Id", field2 "Name" and filter
// "Active=1"; "ABCDCustomers#Id" gives "Id" for both fields. A prompt without a "#" after those
// characters is an ordinary prompt and gives an empty look-up.
ParameterLookup lookupFromPrompt(const QString& prompt)
{
    ParameterLookup l;
    // For a prompt of four characters or fewer this is empty, and the search below then finds
    // nothing.
    const QString rest = prompt.mid(4);
    const int first = rest.indexOf(QLatin1Char('#'));
    if (first < 0)
        return l;
    const QString table = rest.left(first);
    const QString afterTable = rest.mid(first + 1);
    const int second = afterTable.indexOf(QLatin1Char('#'));
    if (second < 0) {
        if (afterTable.isEmpty())
            return l;
        l.field1 = afterTable;
    } else {
        l.field1 = afterTable.left(second);
        const QString afterField1 = afterTable.mid(second + 1);
        const int third = afterField1.indexOf(QLatin1Char('#'));
        if (third < 0) {
            l.field2 = afterField1;
        } else {
            l.field2 = afterField1.left(third);
            // Takes all the rest, so a "#" inside the filter condition is kept.
            l.filter = afterField1.mid(third + 1);
        }
    }
    if (l.field2.isEmpty())
        l.field2 = l.field1;
    // Returns a fresh look-up instead of l, which may already hold fields: "ABCD#Id" has filled
    // field1 and field2 but names no table.
    if (table.isEmpty() || l.field1.isEmpty())
        return {};
    // Set last, so that isEmpty(), which looks at the table, stays true on each early return
    // above.
    l.table = table;
    return l;
}

ReportDefinition readDefinition(const QByteArray& bytes)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError)
        err::fail(err::BadDefinition,
                  QStringLiteral("not a report definition: %1 at character %2").arg(pe.errorString()).arg(pe.offset));
    if (!doc.isObject())
        err::fail(err::BadDefinition, QStringLiteral("not a report definition: no JSON object"));
    const QJsonObject root = doc.object();
    const Reader r(root, QStringLiteral("report"));
    // Tested before the version, so that some other JSON file is reported as no report and not as
    // a report with a bad version. A missing format reads as empty and fails here as well.
    if (r.text("format") != kFormat)
        err::fail(err::BadDefinition, QStringLiteral("not a report definition: the format is not \"%1\"").arg(kFormat));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // toInt() gives 0 for a number that is not whole or does not fit, so the comparison refuses
    // 1.5 (1.5 against 0) while 1 passes.
    if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != double(version.toInt()))
        err::fail(err::BadDefinition, QStringLiteral("not a report definition: no version"));
    // Must come before the sections are read: a later format may hold kinds or values unknown
    // here, and the user should learn that the program is too old, not that the report is broken.
    if (version.toInt() > ReportDefinition::kVersion)
        err::fail(err::NewerVersion, QStringLiteral("the report was made by a newer program (format version %1; this "
                                                    "program reads version %2 and older)")
                                         .arg(version.toInt())
                                         .arg(ReportDefinition::kVersion));

    ReportDefinition d;
    d.title = r.text("title");
    // A missing "source" reads as an empty object and so ends in the error about the type below.
    const Reader src(r.object("source"), QStringLiteral("source"));
    d.source.type = src.text("type");
    if (d.source.type.trimmed().isEmpty())
        err::fail(err::BadDefinition, QStringLiteral("source: a report needs the type of its records"));
    d.source.order = src.text("order");
    d.source.detail = src.text("detail");
    d.source.detailOrder = src.text("detailOrder");
    d.selection = r.text("selection");

    const QJsonArray params = r.array("parameters");
    for (int i = 0; i < params.size(); ++i)
        d.parameters.push_back(readParameter(objectAt(params, i, QStringLiteral("parameter")),
                                             QStringLiteral("parameter %1").arg(i + 1)));
    // Groups are read before the bands, because the bands' group numbers are checked against how
    // many there are. Their order gives the nesting, index 0 being the outermost.
    const QJsonArray groups = r.array("groups");
    for (int i = 0; i < groups.size(); ++i) {
        const Reader g(objectAt(groups, i, QStringLiteral("group")), QStringLiteral("group %1").arg(i + 1));
        ReportGroup group;
        group.key = g.text("key");
        if (group.key.trimmed().isEmpty())
            err::fail(err::BadDefinition, QStringLiteral("%1: a group needs a key").arg(g.where()));
        group.newPage = g.flag("newPage", false);
        group.keepTogether = g.flag("keepTogether", false);
        group.topN = g.integer("topN", 0);
        d.groups.push_back(group);
    }
    const QJsonArray bands = r.array("bands");
    for (int i = 0; i < bands.size(); ++i) {
        const QString where = QStringLiteral("band %1").arg(i + 1);
        const Reader b(objectAt(bands, i, QStringLiteral("band")), where);
        ReportBand band;
        band.kind = b.choice("kind", kBands, BandKind::Detail);
        // choice() has turned a missing kind into Detail, so the text is looked at again to refuse
        // a band without one.
        if (b.text("kind").isEmpty())
            err::fail(err::BadDefinition, QStringLiteral("%1: a band needs a kind").arg(where));
        // Stored counting from 0 but reported counting from 1: with two groups, 0 and 1 are valid,
        // and 2 gives "there is no group 3". The check applies to group headers and footers only,
        // as other bands do not belong to a group.
        band.group = b.integer("group", 0);
        if ((band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter)
            && band.group >= int(d.groups.size()))
            err::fail(err::BadDefinition, QStringLiteral("%1: there is no group %2").arg(where).arg(band.group + 1));
        band.height = b.number("height", 0);
        if (band.height < 0)
            err::fail(err::BadDefinition, QStringLiteral("%1: the height must not be below 0").arg(where));
        const QJsonArray elements = b.array("elements");
        // Each element's place includes its band, so an error reads like "band 2 element 5: ...".
        for (int j = 0; j < elements.size(); ++j)
            band.elements.push_back(readElement(objectAt(elements, j, where + QStringLiteral(" element")),
                                                QStringLiteral("%1 element %2").arg(where).arg(j + 1)));
        d.bands.push_back(std::move(band));
    }
    const Reader page(r.object("page"), QStringLiteral("page"));
    d.page.paper = page.text("paper", d.page.paper);
    // Any value other than "landscape", in whatever case, means portrait, and so does a missing
    // one.
    d.page.landscape = page.text("orientation").compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
    d.page.marginLeft = page.number("marginLeft", d.page.marginLeft);
    d.page.marginTop = page.number("marginTop", d.page.marginTop);
    d.page.marginRight = page.number("marginRight", d.page.marginRight);
    d.page.marginBottom = page.number("marginBottom", d.page.marginBottom);
    const Reader printer(r.object("printer"), QStringLiteral("printer"));
    d.printer.name = printer.text("name");
    d.printer.copies = printer.integer("copies", 1);
    const QJsonArray texts = r.array("texts");
    for (int i = 0; i < texts.size(); ++i) {
        const QString where = QStringLiteral("text %1").arg(i + 1);
        const QJsonObject o = objectAt(texts, i, QStringLiteral("text"));
        ReportTextEntry entry;
        // The keys here are data, the language codes, so the object is walked key by key instead
        // of being asked for known names. Unlike in the other sections, an unknown key is an
        // error, and null is not taken as missing.
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            if (!isLanguageCode(it.key()))
                err::fail(err::BadDefinition, QStringLiteral("%1: \"%2\" is no language code").arg(where, it.key()));
            if (!it.value().isString())
                err::fail(err::BadDefinition, QStringLiteral("%1: \"%2\" must be a text").arg(where, it.key()));
            entry.insert(it.key(), it.value().toString());
        }
        d.texts.push_back(entry);
    }
    return d;
}

QByteArray writeDefinition(const ReportDefinition& d)
{
    QJsonObject root;
    // Format and version are always written, since readDefinition refuses a definition without
    // them. The order of the inserts does not matter: Qt keeps an object's members sorted by key.
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), ReportDefinition::kVersion);
    if (!d.title.isEmpty())
        root.insert(QStringLiteral("title"), d.title);
    QJsonObject src;
    // Written even when empty, unlike the optional members after it; readDefinition then refuses
    // the result, as a report needs a type.
    src.insert(QStringLiteral("type"), d.source.type);
    if (!d.source.order.isEmpty())
        src.insert(QStringLiteral("order"), d.source.order);
    if (!d.source.detail.isEmpty())
        src.insert(QStringLiteral("detail"), d.source.detail);
    if (!d.source.detailOrder.isEmpty())
        src.insert(QStringLiteral("detailOrder"), d.source.detailOrder);
    root.insert(QStringLiteral("source"), src);
    if (!d.selection.isEmpty())
        root.insert(QStringLiteral("selection"), d.selection);
    QJsonArray params;
    for (const ReportParameter& p : d.parameters)
        params.append(writeParameter(p));
    if (!params.isEmpty())
        root.insert(QStringLiteral("parameters"), params);
    QJsonArray groups;
    for (const ReportGroup& g : d.groups) {
        QJsonObject o;
        o.insert(QStringLiteral("key"), g.key);
        if (g.newPage)
            o.insert(QStringLiteral("newPage"), true);
        if (g.keepTogether)
            o.insert(QStringLiteral("keepTogether"), true);
        // 0 stands for every group and is also the reader's fallback, so it can be left out.
        if (g.topN)
            o.insert(QStringLiteral("topN"), g.topN);
        groups.append(o);
    }
    if (!groups.isEmpty())
        root.insert(QStringLiteral("groups"), groups);
    QJsonArray bands;
    for (const ReportBand& b : d.bands) {
        QJsonObject o;
        o.insert(QStringLiteral("kind"), kBands.of(b.kind));
        // Index 0, the outermost group, is written out too; other kinds of band have no use for
        // the number.
        if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter)
            o.insert(QStringLiteral("group"), b.group);
        o.insert(QStringLiteral("height"), b.height);
        QJsonArray elements;
        for (const ReportElement& e : b.elements)
            elements.append(writeElement(e));
        o.insert(QStringLiteral("elements"), elements);
        bands.append(o);
    }
    root.insert(QStringLiteral("bands"), bands);
    QJsonObject page;
    // Paper, orientation and margins are written even at their defaults, so a stored report keeps
    // its layout if the defaults of ReportPage change.
    page.insert(QStringLiteral("paper"), d.page.paper);
    page.insert(QStringLiteral("orientation"), d.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    page.insert(QStringLiteral("marginLeft"), d.page.marginLeft);
    page.insert(QStringLiteral("marginTop"), d.page.marginTop);
    page.insert(QStringLiteral("marginRight"), d.page.marginRight);
    page.insert(QStringLiteral("marginBottom"), d.page.marginBottom);
    root.insert(QStringLiteral("page"), page);
    QJsonObject printer;
    if (!d.printer.name.isEmpty())
        printer.insert(QStringLiteral("name"), d.printer.name);
    printer.insert(QStringLiteral("copies"), d.printer.copies);
    root.insert(QStringLiteral("printer"), printer);
    QJsonArray texts;
    for (const ReportTextEntry& entry : d.texts) {
        QJsonObject o;
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            o.insert(it.key(), it.value());
        texts.append(o);
    }
    if (!texts.isEmpty())
        root.insert(QStringLiteral("texts"), texts);
    // toJson gives UTF-8, the encoding fromJson expects on reading; indenting adds only white
    // space and does not affect what is read back.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace qel::report
