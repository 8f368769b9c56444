// Small helpers shared by the test programs.
#pragma once

#include <QtCore/QFile>
#include <QtCore/QString>

namespace qeltest {

// The tests folder of the source tree (fixtures live beside the tests).
inline QString sourceDir()
{
    return qEnvironmentVariable("QEL_TEST_DATA", QStringLiteral(QEL_TESTS_SOURCE_DIR));
}

// The project's data folder (texts, schema, templates).
inline QString dataDir()
{
    return sourceDir() + QStringLiteral("/../data");
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

}  // namespace qeltest
