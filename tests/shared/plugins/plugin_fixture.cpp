/*
 * Builds a folder the plug-in manager can load: the constructor links the fake program into a
 * fresh temporary folder, and add() then writes a descriptor beside it that names the program
 * relative to that folder.
 */
#include "plugin_fixture.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace plugtest {

PlugInFolder::PlugInFolder()
{
    EXPECT_TRUE(m_dir.isValid());
    // The program of a descriptor lives in the descriptor's folder.
    EXPECT_TRUE(QFile::link(QStringLiteral(QEL_FAKE_PLUGIN), m_dir.filePath(QStringLiteral("fake-plugin"))));
}

void PlugInFolder::add(const QString& file, const QString& name, int kind, const QString& types, const QString& mode,
                       const QMap<QString, QString>& more)
{
    QMap<QString, QString> keys{{QStringLiteral("Name"), name},
                                {QStringLiteral("Kind"), QString::number(kind)},
                                {QStringLiteral("Types"), types},
                                {QStringLiteral("Program"), QStringLiteral("fake-plugin")},
                                {QStringLiteral("Arguments"), mode},
                                {QStringLiteral("Protocol"), QStringLiteral("1.0")},
                                {QStringLiteral("Description"), name}};
    // The given keys go in after the defaults, and insert() replaces an equal key: {"Program",
    // "/bin/sh"} overrides "fake-plugin", while "Description.et" is simply added.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        keys.insert(it.key(), it.value());
    QFile out(m_dir.filePath(file + QStringLiteral(".qelplugin")));
    // A failed open leaves only add(); the calling test goes on with the failure recorded.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray text = "[Plugin]\r\n";
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        text += (it.key() + QLatin1Char('=') + it.value()).toUtf8() + "\r\n";
    out.write(text);
}

}  // namespace plugtest
