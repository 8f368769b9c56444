/*
 * Turns variant values and layout objects into the Basic script lines that build them again.
 * Arrays, objects and plain values take separate paths from one entry point; array elements come
 * back through it and objects write their members with the same writer, so nesting is handled by
 * recursion. Lines collect in m_lines while the array variables they use collect in m_declared.
 * The Dim line for those variables is made only when the text is asked for, so ask for it after
 * the last value is written.
 */
#include "components/layout/scriptwriter.h"

#include "components/layout/layoutobject.h"

#include <charconv>
#include <cmath>

namespace qel::layout {

namespace {

// Texts that the form-definition export and import treat as form references
// wherever they stand in a line; string literals never carry them whole.
const char* const kReferenceTokens[] = {".IDLinkForm", ".lIDQELForms"};

// The position must be that of the token's point. The size test comes first so that a token cut
// off by the end of the text does not match, and case is ignored because the form-reference search
// ignores it too.
bool startsReferenceToken(const QString& s, qsizetype at)
{
    for (const char* token : kReferenceTokens) {
        const QLatin1String t(token);
        if (s.size() - at >= t.size() && QStringView(s).mid(at, t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Doubles each quote inside the run, so a"b becomes "a""b". Control characters must already be
// split off by the caller, since a line break inside the quotes would end the script line.
QString quoted(const QString& run)
{
    QString out;
    out.reserve(run.size() + 2);
    out += u'"';
    for (QChar c : run) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString tabs(int n)
{
    return QString(qMax(0, n), u'\t');
}

bool isCellClass(const QString& name)
{
    return name.compare(QLatin1String("CellInfo"), Qt::CaseInsensitive) == 0;
}

bool isSheetClass(const QString& name)
{
    return name.compare(QLatin1String("BrowInfo"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("SheetInfo"), Qt::CaseInsensitive) == 0;
}

// Upper bounds are inclusive in Basic, hence the minus one: lower bound 1 with 3 elements gives "1
// To 3". Dimensions are joined in order, as ReDim expects them.
QString boundsText(const VariantArray& a)
{
    QStringList dims;
    for (const VariantArray::Bound& b : a.bounds())
        dims << QString::number(b.lower) + QStringLiteral(" To ") + QString::number(b.lower + b.count - 1);
    return dims.join(QStringLiteral(", "));
}

}  // namespace

ScriptWriter::ScriptWriter(int indent, QString eol) : m_eol(std::move(eol)), m_indent(indent) {}

void ScriptWriter::line(const QString& text)
{
    m_lines << tabs(m_indent) + text;
}

QString ScriptWriter::text() const
{
    QString out;
    if (!m_declared.isEmpty()) {
        QStringList decl;
        for (const QString& n : m_declared)
            decl << n + QStringLiteral("() As Variant");
        // The Dim line stands at the level of the first line written.
        int level = 0;
        if (!m_lines.isEmpty())
            while (level < m_lines.first().size() && m_lines.first().at(level) == u'\t')
                ++level;
        out += tabs(level) + QStringLiteral("Dim ") + decl.join(QStringLiteral(", ")) + m_eol;
    }
    for (const QString& l : m_lines)
        out += l + m_eol;
    return out;
}

// Arrays and objects are taken out first because literal refuses both. A value without a literal
// form leaves a comment line in the script, so the gap can be seen and the script still runs.
void ScriptWriter::assign(const QString& target, const Variant& value, bool exactKind)
{
    if (value.kind() == Variant::Kind::Array) {
        assignArray(target, value);
        return;
    }
    if (value.isObject()) {
        assignObject(target, value);
        return;
    }
    QString lit;
    if (literal(value, lit, exactKind))
        line(target + QStringLiteral(" = ") + lit);
    else
        line(QStringLiteral("' ") + target + QStringLiteral(": a ") + value.typeName() +
             QStringLiteral(" value is not written"));
}

void ScriptWriter::assignObject(const QString& target, const Variant& value)
{
    const ObjectPtr& o = value.objectRef();
    if (!o) {
        line(QStringLiteral("Set ") + target + QStringLiteral(" = Nothing"));
        return;
    }
    // Only layout objects know how to write their members; another type leaves a comment line, and
    // no Set line is written for it.
    const auto* lo = dynamic_cast<const LayoutObject*>(o.get());
    if (!lo) {
        line(QStringLiteral("' ") + target + QStringLiteral(": an object of type ") + o->typeName() +
             QStringLiteral(" is not written"));
        return;
    }
    line(QStringLiteral("Set ") + target + QStringLiteral(" = New ") + lo->typeName());
    withBlock(target, *lo);
}

void ScriptWriter::withBlock(const QString& target, const LayoutObject& object)
{
    // Remembers where the With line lands. If the object adds no line, the list has grown by
    // exactly one and that With line is taken back; a comment line from a member counts as content
    // and keeps the block.
    const qsizetype at = m_lines.size();
    line(QStringLiteral("With ") + target);
    indent();
    object.writeMembers(*this);
    dedent();
    if (m_lines.size() == at + 1)
        m_lines.removeLast();   // nothing to set: no empty With block
    else
        line(QStringLiteral("End With"));
}

// The first element holding an object decides the base name, whatever its class. Names in m_open
// belong to arrays still being filled, so a plain array nested in another gets aValues2, while one
// written after the first is finished uses aValues again. m_declared keeps each name once, so the
// Dim line does not repeat it.
QString ScriptWriter::arrayName(const Variant& array)
{
    QString base = QStringLiteral("aValues");
    for (const Variant& e : array.array().items()) {
        if (!e.isObject() || !e.objectRef())
            continue;
        const QString type = e.objectRef()->typeName();
        if (isCellClass(type))
            base = QStringLiteral("aCells");
        else if (isSheetClass(type))
            base = QStringLiteral("aSheets");
        break;
    }
    QString name = base;
    for (int n = 2; m_open.contains(name, Qt::CaseInsensitive); ++n)
        name = base + QString::number(n);
    if (!m_declared.contains(name, Qt::CaseInsensitive))
        m_declared << name;
    return name;
}

void ScriptWriter::assignArray(const QString& target, const Variant& value)
{
    const VariantArray& a = value.array();
    if (a.dimensions() == 0 || a.size() == 0) {
        line(target + QStringLiteral(" = Array()"));
        return;
    }
    const QString name = arrayName(value);
    // The name must be open before the elements are written; otherwise a nested array could take
    // it and its ReDim would wipe the half-filled outer one.
    m_open << name;
    line(QStringLiteral("ReDim ") + name + u'(' + boundsText(a) + u')');
    // Elements in reading order: the last index runs fastest.
    const std::vector<VariantArray::Bound>& bounds = a.bounds();
    std::vector<int32_t> idx(bounds.size());
    for (std::size_t d = 0; d < bounds.size(); ++d)
        idx[d] = bounds[d].lower;
    for (std::size_t n = 0; n < a.size(); ++n) {
        const Variant& e = a.at(idx);
        // ReDim leaves Variant elements Empty, so Empty ones need no line.
        if (!e.isEmpty()) {
            QStringList parts;
            for (int32_t i : idx)
                parts << QString::number(i);
            assign(name + u'(' + parts.join(QStringLiteral(", ")) + u')', e);
        }
        // Counts up like an odometer: with bounds 0 To 1, 1 To 2 the order is (0, 1), (0, 2), (1,
        // 1), (1, 2). An index past its end returns to its lower bound and carries to the one on
        // its left.
        for (std::size_t d = bounds.size(); d-- > 0;) {
            if (++idx[d] < bounds[d].lower + bounds[d].count)
                break;
            idx[d] = bounds[d].lower;
        }
    }
    line(target + QStringLiteral(" = ") + name);
    m_open.removeLast();
}

// Returns false, with out untouched, for kinds or values that have no literal. With exactKind the
// text also keeps the numeric kind: a Long 5 becomes CLng(5), while 40000 needs no wrapper.
bool ScriptWriter::literal(const Variant& v, QString& out, bool exactKind)
{
    using K = Variant::Kind;
    switch (v.kind()) {
    case K::Empty: out = QStringLiteral("Empty"); return true;
    case K::Null: out = QStringLiteral("Null"); return true;
    case K::Boolean: out = v.toBool() ? QStringLiteral("True") : QStringLiteral("False"); return true;
    case K::Byte: out = QStringLiteral("CByte(%1)").arg(v.toLong()); return true;
    case K::Integer: out = QString::number(v.toLong()); return true;
    case K::Long: {
        const int32_t n = v.toLong();
        // A small number literal reads back as an Integer.
        out = (exactKind && n >= -32768 && n <= 32767) ? QStringLiteral("CLng(%1)").arg(n) : QString::number(n);
        return true;
    }
    case K::Single: out = QStringLiteral("CSng(") + doubleText(double(v.toSingle())) + u')'; return true;
    case K::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return false;
        // A Double 3 prints as "3", so exactKind wraps it as CDbl(3); 0.5 and 1E+20 already read
        // as Double.
        const QString t = doubleText(d);
        // A text with neither point nor exponent reads back as a whole number.
        out = (!exactKind || t.contains(u'.') || t.contains(u'E')) ? t : QStringLiteral("CDbl(") + t + u')';
        return true;
    }
    case K::Currency: {
        const int64_t raw = v.toCurrency().raw;
        // Negating in unsigned arithmetic keeps the most negative raw value from overflowing.
        const uint64_t mag = raw < 0 ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
        QString t = QString::number(mag / uint64_t(Currency::Scale));
        const uint64_t frac = mag % uint64_t(Currency::Scale);
        if (frac) {
            // Padding to four digits keeps leading zeros of the fraction. With a scale of 10000,
            // raw -12500 gives 1 and 2500, trimmed to CCur("-1.25"); a fraction of 50 becomes
            // "0050", then "005".
            QString f = QStringLiteral("%1").arg(frac, 4, 10, QChar(u'0'));
            while (f.endsWith(u'0'))
                f.chop(1);
            t += u'.' + f;
        }
        out = QStringLiteral("CCur(\"") + (raw < 0 ? QStringLiteral("-") : QString()) + t + QStringLiteral("\")");
        return true;
    }
    case K::Date: {
        const double d = v.toDate();
        if (!std::isfinite(d))
            return false;
        out = QStringLiteral("CDate(") + doubleText(d) + u')';
        return true;
    }
    case K::String: out = textLiteral(v.stringRef()); return true;
    case K::Error: out = QStringLiteral("CVErr(%1)").arg(v.errorCode()); return true;
    case K::Object:
    case K::ByteArray:
    case K::Array: return false;
    }
    return false;
}

// Builds a one-line expression: a, CR LF, b becomes "a" & vbCrLf & "b". A form-reference token is
// cut after its point, as in "." & "IDLinkForm", so export and import do not take the text for a
// reference, yet its value is the same when run.
QString ScriptWriter::textLiteral(const QString& s)
{
    QStringList parts;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty()) {
            parts << quoted(run);
            run.clear();
        }
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        // The pair is tested before the lone CR, and the extra step skips its LF, which would
        // otherwise be written again as vbLf.
        if (u == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n') {
            flush();
            parts << QStringLiteral("vbCrLf");
            ++i;
        } else if (u == u'\r') {
            flush();
            parts << QStringLiteral("vbCr");
        } else if (u == u'\n') {
            flush();
            parts << QStringLiteral("vbLf");
        } else if (u == u'\t') {
            flush();
            parts << QStringLiteral("vbTab");
        } else if (u < 0x20 || u == 0x7F) {
            flush();
            parts << QStringLiteral("Chr(%1)").arg(int(u));
        } else {
            run += c;
            // Break the literal right after the point of a form-reference token.
            if (u == u'.' && startsReferenceToken(s, i))
                flush();
        }
    }
    flush();
    return parts.isEmpty() ? QStringLiteral("\"\"") : parts.join(QStringLiteral(" & "));
}

// std::to_chars gives the shortest digits that read back to the same double, with a point as
// decimal sign in any locale. Upper case turns 1e+20 into 1E+20, and the exponent test in literal
// looks for that capital E.
QString ScriptWriter::doubleText(double d)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    QString t = QString::fromLatin1(buf, int(r.ptr - buf));
    return t.toUpper();
}

}  // namespace qel::layout
