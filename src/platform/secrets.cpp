#include "platform/secrets.h"

#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

namespace qel {

namespace {

const QString kMask = QStringLiteral("*****");

// name = value, name := value, name: value, "name": "value"; the name holds a
// word that stands for a password or another secret.
const QRegularExpression& secretAssignment()
{
    static const QRegularExpression re(
        QStringLiteral(R"re((\b[\w.]*(?:)re") + secretNameStems().join(QLatin1Char('|'))
            + QStringLiteral(R"re()\w*|\bpass\b)(["']?\s*(?:=|:=|:(?=[\s"']))\s*)("[^"\r\n]*"?|'[^'\r\n]*'?|[^\s;,&)"']+))re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// scheme://user:password@host
const QRegularExpression& addressPassword()
{
    static const QRegularExpression re(QStringLiteral(R"((\w+://[^/\s:@]+:)([^@\s/]+)(@))"));
    return re;
}

QMutex g_secretsMutex;

// Longest first, so that a secret holding another is masked whole.
std::vector<QString>& rememberedSecrets()
{
    static std::vector<QString> secrets;
    return secrets;
}

}  // namespace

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

QString maskSecrets(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    auto it = secretAssignment().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart(3) - at);
        out += kMask;
        at = m.capturedEnd(3);
    }
    out += QStringView(text).mid(at);
    out.replace(addressPassword(), QStringLiteral("\\1*****\\3"));
    return out;
}

void rememberSecret(const QString& secret)
{
    if (secret.isEmpty())
        return;
    QMutexLocker lock(&g_secretsMutex);
    auto& list = rememberedSecrets();
    if (std::find(list.begin(), list.end(), secret) != list.end())
        return;
    list.push_back(secret);
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

void forgetSecrets()
{
    QMutexLocker lock(&g_secretsMutex);
    rememberedSecrets().clear();
}

QString hideSecrets(const QString& text)
{
    QString out = text;
    {
        QMutexLocker lock(&g_secretsMutex);
        for (const QString& secret : rememberedSecrets()) {
            if (secret.size() >= 4) {
                out.replace(secret, kMask);
            } else {
                const QRegularExpression word(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(secret)
                                              + QStringLiteral("(?!\\w)"));
                out.replace(word, kMask);
            }
        }
    }
    return maskSecrets(out);
}

}  // namespace qel
