// The files the program wrote for the user during this logon (a report a
// script exported to PDF): a script's mail may attach them. A file is known
// by its place, size and time, so one written over afterwards is no longer
// the file made. The logon starts the list anew.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace qel {

class MadeFiles {
public:
    // The list of this logon (the client holds one logon at a time).
    static MadeFiles& ofThisLogon();

    void note(const QString& path);
    bool made(const QString& path) const;
    void clear() { m_files.clear(); }

private:
    QHash<QString, QPair<qint64, QDateTime>> m_files;   // canonical path -> size, time written
};

}  // namespace qel
