#include "client/design/fieldcaptions.h"

#include "shared/namecaptions.h"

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
    // A link named as its table ("GDTax") shows the table's caption.
    if (link.name.compare(link.linkedType, Qt::CaseInsensitive) == 0)
        return captions::tableCaption(link.name, translate);
    return captions::fieldCaption(link.name, translate);
}

}  // namespace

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
        if (const auto it = links.constFind(name.toLower()); it != links.constEnd())
            return *it;
        return captions::fieldCaption(name, translate);
    };
}

}  // namespace qel::design
