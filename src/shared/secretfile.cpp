/*
 * Reads a secret from the first line of a file and refuses, with a reason, one that cannot be
 * opened or that others may read; an empty file gives an empty string, not a refusal.
 */
#include "shared/secretfile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace qel {

std::optional<QString> readSecretFile(const QString& path, SecretFileProblem* problem)
{
    auto refuse = [&](SecretFileProblem why) -> std::optional<QString> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QFile f(path);
    const QFileInfo info(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return refuse(SecretFileProblem::Unreadable);
    // Like a key file: a secret others may read is refused.
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return refuse(SecretFileProblem::OpenToOthers);
    QString line = QString::fromUtf8(f.readLine(4096));
    // Cuts LF and CR only, so spaces remain part of the secret.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (problem)
        *problem = SecretFileProblem::None;
    return line;
}

}  // namespace qel
