// qelpack: makes the data packages the administration program imports.
//
//   qelpack keygen <secret-key-file> <signer>
//       makes an Ed25519 key pair: the secret key goes into the file (base64,
//       readable by its owner only; an existing file is never replaced) and
//       the line to add to the trusted keys (setting "PackageKeys") is printed.
//   qelpack pack <folder> <package> <secret-key-file> <signer>
//       packs every file of the folder with its signed manifest into a
//       cabinet (".qelpack", or "Update_YYYYMMDD.qelupdate").
#include "qelpack/pack_writer.h"

#include "admin/database/package_manifest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cstdio>

using namespace qel::admin::package;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: qelpack keygen <secret-key-file> <signer>\n"
                         "       qelpack pack <folder> <package> <secret-key-file> <signer>\n");
    return 2;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "qelpack: %s\n", text.toLocal8Bit().constData());
    return 1;
}

int keygen(const QString& file, const QString& signer)
{
    if (QFile::exists(file))
        return fail(file + QStringLiteral(" exists already"));
    const KeyPair pair = newKeyPair();
    if (pair.secretKey.isEmpty())
        return fail(QStringLiteral("no key pair could be made"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(pair.secretKey.toBase64() + '\n') < 0)
        return fail(file + QStringLiteral(": cannot be written"));
    out.close();
    const QString line = keysText({TrustedKey{signer, pair.publicKey}});
    std::printf("%s\n", line.toUtf8().constData());
    return 0;
}

int pack(const QString& folder, const QString& output, const QString& keyFile, const QString& signer)
{
    QFile in(keyFile);
    if (!in.open(QIODevice::ReadOnly))
        return fail(keyFile + QStringLiteral(": cannot be read"));
    const QByteArray secret = QByteArray::fromBase64(in.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const QString error = writePackage(folder, output, signer, secret);
    return error.isEmpty() ? 0 : fail(error);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("keygen"))
        return keygen(args[1], args[2]);
    if (args.size() == 5 && args[0] == QLatin1String("pack"))
        return pack(args[1], args[2], args[3], args[4]);
    return usage();
}
