// Names that stand for passwords and other secrets, and the masking of
// secrets in texts. Problem reports, record dumps and logs use one list and one
// masking, so that what one of them hides the others hide too.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {

// The word stems of secret names, lower case: English and the languages of the
// user interface (parool, parole, salasana).
const QStringList& secretNameStems();

// True when a field or key name stands for a secret: it holds one of the stems
// (without regard to case), or it is "pin" or "userinfo".
bool isSecretName(const QString& name);

// Replaces the values of secret-looking names ("Password=...", "pwd: ...")
// and address passwords ("scheme://user:password@host") by "*****".
QString maskSecrets(const QString& text);

// Secrets no text may show (typed passwords, connection-file passwords),
// remembered for the life of the program. Secrets shorter than 4 characters
// are masked only where they stand as a word of their own.
void rememberSecret(const QString& secret);
void forgetSecrets();
// Every remembered secret and every value maskSecrets finds replaced by
// "*****": what problem reports and error logs write.
QString hideSecrets(const QString& text);

}  // namespace qel
