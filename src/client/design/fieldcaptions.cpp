#include "client/design/fieldcaptions.h"

#include <QtCore/QHash>

namespace qel::design {

namespace {

// The translation of a name, none when the translations do not know it.
QString known(const Translate& translate, const QString& name)
{
    if (!translate || name.isEmpty())
        return QString();
    const QString t = translate(name).trimmed();
    return t.isEmpty() || t.compare(name, Qt::CaseInsensitive) == 0 ? QString() : t;
}

QString linkCaption(const ds::FieldDef& link, const Translate& translate)
{
    for (const QString& name : {link.name, link.linkedType})
        if (QString t = known(translate, name); !t.isEmpty())
            return t;
    return readableName(link.name);
}

}  // namespace

QString readableName(const QString& name)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('_') || c.isSpace()) {
            flush();
            continue;
        }
        if (c.isUpper() && !word.isEmpty()) {
            const QChar before = word.back();
            const bool afterSmall = before.isLower() || before.isDigit();
            // The last capital of an abbreviation starts the next word ("QELUser").
            const bool endsCapitals = before.isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
            if (afterSmall || endsCapitals)
                flush();
        }
        word += c;
    }
    flush();
    if (words.isEmpty())
        return name;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString& w = words[i];
        const bool abbreviation = w.size() > 1 && w == w.toUpper() && w.front().isLetter();
        if (i == 0)
            w.front() = w.front().toUpper();
        else if (!abbreviation)
            w = w.toLower();
    }
    return words.join(QLatin1Char(' '));
}

Translate levelCaptions(const std::vector<ds::FieldDef>& fields, const Translate& translate)
{
    // Each link by its own name and by the column of its ID.
    QHash<QString, QString> links;
    for (const ds::FieldDef& f : fields) {
        if (f.kind != ds::FieldKind::Link)
            continue;
        const QString caption = linkCaption(f, translate);
        links.insert(f.name.toLower(), caption);
        if (f.link == ds::LinkKind::Reference && !f.linkColumn.isEmpty())
            links.insert(f.linkColumn.toLower(), caption);
    }
    return [links, translate](const QString& name) -> QString {
        if (QString t = known(translate, name); !t.isEmpty())
            return t;
        return links.value(name.toLower(), readableName(name));
    };
}

}  // namespace qel::design
