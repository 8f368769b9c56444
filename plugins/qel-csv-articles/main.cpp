// qel-csv-articles: searches a supplier's price list for the advanced
// search's external mode. The source's "DataSource" names the price file, a
// plain file name inside the plug-in's price folder (--prices, relative to
// the plug-in's folder; the user's data folder's QEL60DB/Prices too): a
// definition in the database never makes it read another file. The file is
// kept in memory between searches while the program runs.
#include "pluginside.h"
#include "pricefile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>

namespace {

QJsonValue jsonOf(const qel::Variant& v)
{
    if (v.kind() == qel::Variant::Kind::Double)
        return v.toDouble();
    return v.toText();
}

QString priceFilePath(const QStringList& folders, const QString& name)
{
    if (!qelplug::isPlainFileName(name))
        throw qelplug::Failure(QStringLiteral("not a price file name: %1").arg(name));
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    throw qelplug::Failure(QStringLiteral("no price file %1").arg(name));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList folders;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--prices"))
            folders << QDir::current().absoluteFilePath(args.at(++i));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        folders << data + QStringLiteral("/QEL60DB/Prices");

    csvarticles::PriceFile prices;
    return qelplug::serve([&](const QJsonObject& request) -> QJsonObject {
        const QString op = request.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("accept"))
            return {{QStringLiteral("accepted"), false}};
        if (op != QLatin1String("search"))
            throw qelplug::Failure(QStringLiteral("not offered: ") + op);
        const QJsonObject params = request.value(QStringLiteral("parameters")).toObject();
        prices.load(priceFilePath(folders, params.value(QStringLiteral("DataSource")).toString()));
        const auto hits = prices.search(request.value(QStringLiteral("condition")).toString(),
                                        request.value(QStringLiteral("order")).toString(),
                                        request.value(QStringLiteral("max")).toInt(50));
        QJsonArray rows;
        for (const auto* row : hits) {
            QJsonArray r;
            for (const qel::Variant& v : *row)
                r << jsonOf(v);
            rows << r;
        }
        qelplug::say({{QStringLiteral("reply"), QStringLiteral("rows")},
                      {QStringLiteral("columns"), QJsonArray::fromStringList(prices.fields())},
                      {QStringLiteral("rows"), rows}});
        return {{QStringLiteral("found"), double(hits.size())}};
    });
}
