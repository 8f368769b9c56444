// Small helpers shared by the test programs.
#pragma once

#include <QtCore/QFile>
#include <QtCore/QString>

namespace qeltest {

// The folder of the test sources (fixtures live beside the tests).
inline QString sourceDir()
{
    return qEnvironmentVariable("QEL_TEST_DATA", QStringLiteral(QEL_TESTS_SOURCE_DIR));
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace qeltest
