/*
 * Turns texts and data values into the forms that SQL, LIKE patterns, the script language, traces
 * and tab-separated files expect, and compares or classifies a few values. The functions keep no
 * changing state between calls, so they can be called in any order. TextToBasicExpr builds on
 * QuoteString, SQLQuote and ConvertCase hand their character-wise work to the private helpers, and
 * UnescapeTabs reads back what EscapeTabs wrote. Results are new strings or values; only
 * CleanFileName also changes its argument.
 */
#include "shared/textutil.h"

#include "platform/error.h"
#include "shared/uiglobal.h"

#include <QtCore/QStringList>

#include <iterator>

namespace qel::text {

namespace {

const QString kTextCrLf = QStringLiteral("\r\n");
const QString kTextLineBreakExpr = QStringLiteral("Chr(13) & Chr(10)");

// Doubles every occurrence of `what` (found without regard to case), each
// occurrence keeping its own spelling; inserted text is not searched again.
QString textDoubleEach(const QString& text, const QString& what)
{
    // `what` must not be empty: an empty text is found at every position and would leave `from`
    // where it is, so the loop would not end. SQLQuote tests for this before it calls.
    QString out;
    out.reserve(text.size() + 8);
    qsizetype from = 0;
    for (;;) {
        qsizetype at = text.indexOf(what, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        // Taken from the text and not from `what`, so the spelling survives: with `what` "ab",
        // "xAby" gives "xAbAby".
        QStringView found = QStringView(text).mid(at, what.size());
        out += QStringView(text).mid(from, at - from);
        out += found;
        out += found;
        from = at + what.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString textProperCase(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool partStart = true;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        // A point leaves partStart set, so several points in a row still give a capital after the
        // last: "a..b" becomes "A..B".
        if (partStart && c != u'.') {
            // A surrogate pair is mapped as one character. The result is appended as a string
            // because upper case can be longer than its source ("ß" gives "SS").
            const qsizetype len = (c.isHighSurrogate() && i + 1 < lower.size()) ? 2 : 1;
            out += lower.mid(i, len).toUpper();
            i += len - 1;
            partStart = false;
            continue;
        }
        out += c;
        partStart = (c == u'.');
    }
    return out;
}

bool textNoBookmark(const Variant& v)
{
    return v.isEmpty() || v.isNull() || (v.isString() && v.stringRef().isEmpty());
}

}  // namespace

QString QuoteString(const QString& text)
{
    QString inner = text;
    // Done before the outer quotes are added, so that those stay single: a"b becomes "a""b".
    inner.replace(u'"', QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString SQLQuote(const QString& text, const QString& alsoDouble)
{
    QString s = text;
    s.replace(u'\'', QLatin1String("''"));
    // Works on the text whose apostrophes are already doubled, and before the enclosing ones are
    // added, so these are never searched.
    if (!alsoDouble.isEmpty())
        s = textDoubleEach(s, alsoDouble);
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString EscapeLikePattern(const QString& text)
{
    QString s = text;
    // "[" first: the brackets added for the other characters must stay as they are.
    s.replace(u'[', QLatin1String("[[]"));
    // Each wildcard becomes a set of one character: "50%[a]" ends as "50[%][[]a]". A closing
    // bracket needs no change once its opening one is literal.
    s.replace(u'*', QLatin1String("[*]"));
    s.replace(u'?', QLatin1String("[?]"));
    s.replace(u'#', QLatin1String("[#]"));
    // The suite's SQL also takes "%" and "_" as wildcards in both dialects.
    s.replace(u'%', QLatin1String("[%]"));
    s.replace(u'_', QLatin1String("[_]"));
    return s;
}

QString IndentLine(const QString& text, int count)
{
    return QString(qMax(count, 0), u'\t') + text + kTextCrLf;
}

QString CommaToPoint(const QString& text)
{
    QString s = text;
    const qsizetype at = s.indexOf(u',');
    if (at >= 0)
        s[at] = u'.';
    return s;
}

Variant ConvertCase(const Variant& value, int conversion, int /*locale*/)
{
    // Tested before the conversion to text, so these values come back with their own type; a value
    // that is converted comes back as a string, even if it was a number.
    if (conversion < 1 || conversion > 3 || value.isEmpty() || value.isNull())
        return value;
    try {
        const QString s = value.toString();
        switch (conversion) {
        case 1: return Variant(s.toUpper());
        case 2: return Variant(s.toLower());
        default: return Variant(textProperCase(s));
        }
    } catch (const Error&) {
        return value;   // a value that is no text stays as it is
    }
}

QString TextToBasicExpr(const QString& text)
{
    if (!text.contains(kTextCrLf))
        return QuoteString(text);
    // "a", CR LF, "b" gives "a" & Chr(13) & Chr(10) & "b". A text that ends in CR LF splits into a
    // last empty line, which adds nothing. A CR or LF on its own is no separator and stays inside
    // the quotes.
    const QStringList lines = text.split(kTextCrLf);
    QStringList parts;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i == lines.size() - 1) {
            // After the last line break: a text only when there is one.
            if (!line.isEmpty())
                parts << QuoteString(line);
        } else if (i == 0 && line.isEmpty()) {
            parts << kTextLineBreakExpr;   // the text starts with a line break
        } else {
            // Each line but the last brings its own line break, so an empty line in the middle
            // becomes "" followed by the break.
            parts << QuoteString(line) + QStringLiteral(" & ") + kTextLineBreakExpr;
        }
    }
    return parts.join(QStringLiteral(" & "));
}

QString CleanFileName(QString& fileName)
{
    static const QString bad = QStringLiteral("\"?:*/\\<>|+ []=;,");
    // Iterates by reference, so the caller's string itself changes. The length stays the same and
    // points are kept: "a/b c.txt" becomes "a_b_c.txt".
    for (QChar& c : fileName)
        if (bad.contains(c))
            c = u'_';
    return fileName;
}

QString MessageName(const QString& messageNumber)
{
    // The message number is the index, so the null entries must stay to hold the later names in
    // place.
    static const char* const names[] = {
        "MSG_CLEAR",        "MSG_AFTERINIT",   "MSG_ACTIVATE",   "MSG_AFTERMOVE",     "MSG_DOCINITIALIZE",
        "MSG_REFRESH",      "MSG_REFRESHROW",  "MSG_SETCOL",     "MSG_CACHEREFRESH",  "MSG_SETCELLTEXT",
        "MSG_LINKFORM",     nullptr,           "MSG_SETROW",     "MSG_ROWCHANGED",    "MSG_CHECKSBAR",
        nullptr,            "MSG_RIGHT",       "MSG_FIRSTCELL",  "MSG_CHECKRATES",    "MSG_ENABLECMDS",
        "MSG_ENABLENAVCMDS", "MSG_SETBOOKMARK", "MSG_UNLOADME",
    };
    int32_t n = 0;
    try {
        const Variant v(messageNumber);
        if (!v.isNumeric())
            return QString();
        n = v.toLong();
    } catch (const Error&) {
        return QString();   // out of range
    }
    // "5" gives "MSG_REFRESH"; 11 and 15 have a null entry and, like negative numbers and those
    // from 23 up, come back as digits.
    if (n >= 0 && n < int32_t(std::size(names)) && names[n])
        return QLatin1String(names[n]);
    return QString::number(n);
}

QString VersionText()
{
    // The revision is padded to four digits with zeros (42 gives "0042"); a longer one is not cut.
    return QStringLiteral("6.") + QString::number(UIGlobal::versionMinor()) + QLatin1Char('.')
           + QStringLiteral("%1").arg(UIGlobal::versionRevision(), 4, 10, QLatin1Char('0')) + QStringLiteral(" (")
           + UIGlobal::buildDate().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')');
}

QString FolderOfPath(const QString& path)
{
    auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    // A path ending in a separator names a folder, whatever its last part
    // looks like. A lone separator is the root and stays.
    if (path.size() > 1 && isSeparator(path.back()))
        return path.left(path.size() - 1);
    if (path.size() == 1 && isSeparator(path[0]))
        return path;
    const qsizetype sep = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // Without a separator `sep` is -1 and the whole path is searched. "/a/b" has no point in its
    // last part and is returned whole, "/a/b.txt" gives "/a"; a point in an earlier folder does
    // not count.
    if (!QStringView(path).mid(sep + 1).contains(u'.'))
        return path;
    if (sep < 0)
        return QString();   // a bare file name: no folder
    if (sep == 0)
        return path.left(1);   // a file in the root folder
    return path.left(sep);
}

bool IsNumericFieldType(int fieldType)
{
    return (fieldType >= 3 && fieldType <= 7) || (fieldType >= 19 && fieldType <= 21);
}

bool SameBookmark(const Variant& a, const Variant& b)
{
    try {
        const bool noA = textNoBookmark(a);
        const bool noB = textNoBookmark(b);
        // Settles every case with a missing bookmark: two missing ones are the same, a missing and
        // a present one are not. Below this line both hold something.
        if (noA || noB)
            return noA && noB;
        // left(4) takes a shorter array whole, so arrays under four bytes must match completely. A
        // byte array against another kind falls through to the text comparison.
        if (a.kind() == Variant::Kind::ByteArray && b.kind() == Variant::Kind::ByteArray)
            return a.byteArray().left(4) == b.byteArray().left(4);
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

QString EscapeTabs(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        // One pass over the source, so an inserted backslash is not escaped again. The result
        // holds no raw tab, CR or LF and so cannot break a row or a field apart.
        switch (ch.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += ch;
        }
    }
    return out;
}

QString UnescapeTabs(const QString& field, const QString& literal, bool* ok)
{
    QString out;
    out.reserve(field.size());
    bool good = true;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar ch = field.at(i);
        if (ch != QLatin1Char('\\')) {
            out += ch;
            continue;
        }
        // The lone backslash at the end is dropped; what was read before it is still returned.
        if (i + 1 >= field.size()) {
            good = false;
            break;
        }
        const QChar next = field.at(++i);
        switch (next.unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default:
            // Reached only after the four fixed escapes, so `literal` cannot give "t", "n", "r" or
            // the backslash another meaning. An unknown escape keeps its character, loses the
            // backslash and lets reading go on, with only ok telling of it.
            if (!literal.contains(next))
                good = false;
            out += next;
        }
    }
    if (ok)
        *ok = good;
    return out;
}

}  // namespace qel::text
