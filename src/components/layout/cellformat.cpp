/*
 * Turns a Format in braces into a Qt input mask: the brace test guards the cutting out of the
 * mask, which is then translated character by character.
 */
#include "components/layout/cellformat.h"

#include <QtCore/QHash>

namespace qel::layout {

bool isMaskFormat(const QString& format)
{
    return format.size() >= 2 && format.startsWith(QLatin1Char('{')) && format.endsWith(QLatin1Char('}'));
}

QString maskOf(const QString& format)
{
    // "{}" passes the brace test yet yields "", the same result as a Format without a mask.
    return isMaskFormat(format) ? format.mid(1, format.size() - 2) : QString();
}

QString editorInputMask(const QString& format)
{
    const QString mask = maskOf(format);
    if (mask.isEmpty())
        return QString();
    // Layout mask characters and the editor's; the editor's other special
    // characters are escaped so that they stand for themselves.
    static const QHash<QChar, QString> placeholders = {
        {u'#', QStringLiteral("9")}, {u'9', QStringLiteral("0")}, {u'?', QStringLiteral("A")},
        {u'A', QStringLiteral("N")}, {u'a', QStringLiteral("n")}, {u'&', QStringLiteral("X")},
        {u'C', QStringLiteral("x")}, {u'>', QStringLiteral(">")}, {u'<', QStringLiteral("<")},
    };
    // Left unescaped, a literal ";" would end the mask in Qt and introduce its blank character.
    static const QString editorSpecials = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // A backslash at the very end has nothing to escape; it falls to the last branch and comes
        // out as a literal backslash.
        if (c == u'\\' && i + 1 < mask.size()) {
            const QChar literal = mask.at(++i);
            out += editorSpecials.contains(literal) ? QStringLiteral("\\") + literal : QString(literal);
        } else if (const auto it = placeholders.constFind(c); it != placeholders.cend()) {
            // Looked up before the specials, because "#", "9" and "A" are in both sets: "##.##"
            // becomes "99.99".
            out += *it;
        } else {
            // "0" is no layout placeholder but is special to the editor, so "0#" becomes "\09".
            out += editorSpecials.contains(c) ? QStringLiteral("\\") + c : QString(c);
        }
    }
    return out;
}

}  // namespace qel::layout
