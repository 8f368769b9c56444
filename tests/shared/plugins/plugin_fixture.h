// Plug-in folders of the tests: descriptors of the fake plug-in written into
// a temporary folder, one per plug-in, with the keys a test gives.
#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace plugtest {

class PlugInFolder {
public:
    PlugInFolder();
    QString path() const { return m_dir.path(); }
    // Writes "<file>.qelplugin" with the keys of section [Plugin]; the
    // program is the fake plug-in (a link to it in the folder) run with the
    // mode as its argument unless the keys name another.
    void add(const QString& file, const QString& name, int kind, const QString& types, const QString& mode,
             const QMap<QString, QString>& more = {});

private:
    QTemporaryDir m_dir;
};

}  // namespace plugtest
