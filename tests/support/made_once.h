// A file made once per build of a test program (a database with its
// structure or the demo rows) and copied for each test. CTest starts the
// tests of one program as processes of their own, many at once: one of them
// makes the file while the others wait for it on a lock file, and the file
// appears under its name only whole (renamed into place) and never changes
// after, so a copy is never taken from a file that is being written.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace qeltest {

// Names the made-once files of this build of the test program (a new build
// may make them differently), and of `more` (such as the schema it reads).
QString buildKey(const QByteArray& more = {});

// The made-once file `<dir>/<name>`. When it is missing, make() makes the
// file anywhere and answers its path (empty when it failed); the files of
// earlier builds go first: those `earlier` (a name pattern) matches whose
// names do not start with `keep` (the name when empty).
// Answers the file's path, or an empty string with the reason in *why.
QString madeOnce(const QString& dir, const QString& name, const QString& earlier, const QString& keep,
                 const std::function<QString()>& make, QString* why = nullptr);

// A test's own copy of a made-once file at target (which must not exist),
// writable by its owner. Answers the reason it failed, empty when it worked.
QString copyMadeOnce(const QString& made, const QString& target);

}  // namespace qeltest
