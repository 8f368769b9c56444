/*
 * Records files under their canonical path with size and modification time, and later recognises a
 * file only while all three still agree. A path that does not lead to an existing regular file is
 * not recorded.
 */
#include "client/data/madefiles.h"

#include <QtCore/QFileInfo>

namespace qel {

MadeFiles& MadeFiles::ofThisLogon()
{
    static MadeFiles files;
    return files;
}

void MadeFiles::note(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty() && file.isFile())
        m_files.insert(canonical, {file.size(), file.lastModified()});
}

bool MadeFiles::made(const QString& path) const
{
    const QFileInfo file(path);
    const auto made = m_files.constFind(file.canonicalFilePath());
    return made != m_files.constEnd() && file.isFile() && made->first == file.size()
           && made->second == file.lastModified();
}

}  // namespace qel
