#include "shared/identifiertext.h"

#include "components/dataserver/server/server.h"

namespace qel {

namespace {

// An answer of the server that means "no translation".
bool dmNoAnswer(const QString& r, const QString& text)
{
    return r.isNull() || r.isEmpty() || r == QLatin1String("?") || r == text;
}

QString dmAsk(ds::QELServ& server, const QString& text, int from, int to)
{
    return server.TranslateText(text, from, to);
}

}  // namespace

QString translateIdentifier(ds::QELServ& server, const QString& text, int fromLanguage, int toLanguage)
{
    if (text.isEmpty())
        return QString();
    // An expression: each side of the first separator on its own.
    static const char separators[] = {'.', '*', '+', '/', '(', ')'};
    for (char sep : separators) {
        const qsizetype at = text.indexOf(QLatin1Char(sep));
        if (at < 0)
            continue;
        return translateIdentifier(server, text.left(at), fromLanguage, toLanguage) + QLatin1Char(sep)
               + translateIdentifier(server, text.mid(at + 1), fromLanguage, toLanguage);
    }
    const QString word = text.trimmed();
    if (word.isEmpty())
        return text;
    QString r = dmAsk(server, word, fromLanguage, toLanguage);
    // A name the server does not know as a whole: "@" stays, the rest is translated.
    if (word.startsWith(QLatin1Char('@')) && dmNoAnswer(r, word)) {
        const QString rest = dmAsk(server, word.mid(1), fromLanguage, toLanguage);
        if (!rest.isEmpty() && rest != QLatin1String("?"))
            r = QLatin1Char('@') + rest;
    }
    // Languages without their own names go through English.
    const auto isBase = [](int l) { return l == 2 || l == 3 || l == 4; };
    if (!isBase(toLanguage) && dmNoAnswer(r, word))
        r = dmAsk(server, word, fromLanguage, 3);
    if (!isBase(fromLanguage) && dmNoAnswer(r, word))
        r = dmAsk(server, word, 3, toLanguage);
    if (r.isEmpty() || r == QLatin1String("?"))
        return text;
    return r;
}

}  // namespace qel
