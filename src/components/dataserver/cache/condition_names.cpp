/*
 * Rewrites the names of an SQL condition in one pass from left to right. The loop in rewrite
 * copies literals whole as far as literalEnd says, collects each dotted name with nameAt, and
 * keeps a stack of open parentheses to know whether it stands inside a sub-query. Both public
 * functions run this loop and differ only in whether names inside sub-queries reach the callback.
 * Text the callback answers goes straight to the output and is not scanned again.
 */
#include "components/dataserver/cache/condition_names.h"

#include "components/dataserver/core/errors.h"

#include <vector>

namespace qel::ds {

namespace {

// The end of the literal opened at i ('' and "" stand for the quote itself
// inside; a date literal ends at the next #): the place after it.
int literalEnd(const QString& text, int i)
{
    const QChar quote = text[i];
    const int n = int(text.size());
    int j = i + 1;
    while (j < n) {
        if (text[j] == quote) {
            // In 'it''s' the quote at 3 is followed by another, so the scan jumps to 5, stops at
            // the quote at 6 and answers 7.
            if (quote != QLatin1Char('#') && j + 1 < n && text[j + 1] == quote) {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    // For an unclosed literal this is one past the end of the text; mid() cuts there and the
    // caller's loop then ends.
    return j + 1;
}

// The parts of the dotted name that starts at i; j becomes the place after it.
QStringList nameAt(const QString& text, int i, int& j)
{
    const int n = int(text.size());
    QStringList parts;
    j = i;
    while (j < n) {
        QString part;
        if (text[j] == QLatin1Char('[')) {
            // The first ] ends the part, so dots and spaces between the brackets belong to the
            // name.
            const int close = text.indexOf(QLatin1Char(']'), j);
            if (close < 0)
                fail(err::CommandError, QStringLiteral("unclosed [ in %1").arg(text));
            part = text.mid(j + 1, close - j - 1);
            j = close + 1;
        } else {
            const int s = j;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('@')))
                ++j;
            part = text.mid(s, j - s);
        }
        parts << part;
        // A dot is taken only when another part can start after it: a.[b c] gives two parts, while
        // a.* stops after a and leaves the dot to be copied.
        if (j < n && text[j] == QLatin1Char('.') && j + 1 < n
            && (text[j + 1].isLetter() || text[j + 1] == QLatin1Char('_') || text[j + 1] == QLatin1Char('[')))
            ++j;
        else
            break;
    }
    return parts;
}

}  // namespace

namespace {

// Whether the "(" at i opens a sub-query: "SELECT" is its first word.
bool opensQuery(const QString& text, int i)
{
    int k = i + 1;
    while (k < int(text.size()) && text[k].isSpace())
        ++k;
    // The character after the word is tested too, so that (SELECTED = 1) does not count as a
    // sub-query.
    return text.mid(k, 6).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0
           && (k + 6 >= int(text.size()) || !text[k + 6].isLetterOrNumber());
}

QString rewrite(const QString& text, const std::function<std::optional<QString>(const QStringList& parts)>& rename,
                bool ownOnly)
{
    QString out;
    const int n = int(text.size());
    int i = 0;
    std::vector<bool> open;   // the parentheses open at i: whether each opened a sub-query
    int queries = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('#')) {
            const int end = literalEnd(text, i);
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('(')) {
            open.push_back(opensQuery(text, i));
            queries += open.back() ? 1 : 0;
        } else if (c == QLatin1Char(')') && !open.empty()) {
            // Only the parenthesis that opened a sub-query ends it; an inner pair, as in (SELECT a
            // FROM t WHERE (b = 1)), leaves the count alone.
            queries -= open.back() ? 1 : 0;
            open.pop_back();
        }
        // Keywords such as AND or NULL come through here as names of one part, so rename has to
        // answer nothing for them.
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('@')) {
            int j = i;
            const QStringList parts = nameAt(text, i, j);
            int k = j;
            while (k < n && text[k].isSpace())
                ++k;
            const bool call = k < n && text[k] == QLatin1Char('(');
            const bool kept = call || (ownOnly && queries > 0);
            const std::optional<QString> renamed = kept ? std::nullopt : rename(parts);
            out += renamed ? *renamed : text.mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

QString rewriteNames(const QString& text,
                     const std::function<std::optional<QString>(const QStringList& parts)>& rename)
{
    return rewrite(text, rename, false);
}

QString rewriteOwnNames(const QString& text,
                        const std::function<std::optional<QString>(const QStringList& parts)>& rename)
{
    return rewrite(text, rename, true);
}

}  // namespace qel::ds
