#include "platform/secrets.h"

namespace qel {

const QStringList& secretNameStems()
{
    static const QStringList stems = {
        QStringLiteral("passw"),  QStringLiteral("pwd"),    QStringLiteral("secret"), QStringLiteral("token"),
        QStringLiteral("apikey"), QStringLiteral("api_key"), QStringLiteral("hash"),  QStringLiteral("parool"),
        QStringLiteral("parole"), QStringLiteral("salasana"),
    };
    return stems;
}

bool isSecretName(const QString& name)
{
    const QString n = name.toLower();
    for (const QString& stem : secretNameStems())
        if (n.contains(stem))
            return true;
    return n == QLatin1String("pin") || n == QLatin1String("userinfo");
}

}  // namespace qel
