/*
 * Writes package files into a temporary folder, packs and signs them, and builds the texts of data
 * files and descriptors. A test calls file() for each entry, then pack(), and passes trusted() to
 * whatever opens the result. Signing and trusted() both read the builder's signer and key, so
 * these must stay the same between the two calls.
 */
#include "package_fixture.h"

#include "shared/settings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

namespace pkgtest {

using namespace qel::admin::package;

PackageBuilder::PackageBuilder(const QString& s) : signer(s), key(newKeyPair())
{
    EXPECT_EQ(key.publicKey.size(), 32);
}

void PackageBuilder::file(const QString& name, const QString& text)
{
    const QString path = m_source.filePath(name);
    // A name may contain subfolders, which must exist before the file can be opened.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    f.write(text.toUtf8());
}

void PackageBuilder::remove(const QString& name)
{
    QFile::remove(m_source.filePath(name));
}

QString PackageBuilder::pack(const QString& name)
{
    const QString path = out(name);
    const QString error = writePackage(source(), path, signer, key.secretKey);
    EXPECT_EQ(error, QString());
    return path;
}

TrustedKey trusted(const PackageBuilder& b)
{
    return TrustedKey{b.signer, b.key.publicKey};
}

void trust(const std::vector<TrustedKey>& keys)
{
    qel::QELSettings settings(QStringLiteral("QELAdmin"));
    settings.setValue(QStringLiteral("PackageKeys"), qel::Variant(keysText(keys)));
}

QString articleFile(const QStringList& rows)
{
    return QStringLiteral("table\tGRArticle\nkey\tCode\ncolumns\tCode\tName\n") + rows.join(QLatin1Char('\n'))
           + QLatin1Char('\n');
}

QString manyArticles(int n)
{
    QStringList rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringLiteral("C%1\tChisel %1").arg(i);
    return articleFile(rows);
}

QString descriptor(const QStringList& positions)
{
    QString out = QStringLiteral("[General]\r\nKey=unused\r\n");
    for (const QString& p : positions) {
        const QString name = p.section(QLatin1Char('='), 0, 0);
        // "s1=2" gives section s1 with Position=2; "s1=" gives an empty value and so the bare
        // section.
        const QString value = p.section(QLatin1Char('='), 1);
        out += QLatin1Char('[') + name + QStringLiteral("]\r\n");
        if (!value.isEmpty())
            out += QStringLiteral("Position=") + value + QStringLiteral("\r\n");
    }
    return out;
}

}  // namespace pkgtest
