// The pictures of a report, read once per run and only from where a report's
// pictures belong: a name relative to one of the folders given (the report's
// own, the program's), a regular file (no pipe, device or folder, which
// could hang or flood the reader) of at most kMaxPictureBytes that stays
// inside its folder once links are followed. Report definitions come from
// files and from the database, written by anyone with the design right.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

namespace qel::report {

constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;

// Where a report's pictures are read from: the folder of its definition's
// file (when it has one), then the program's.
QStringList pictureFolders(const QString& definitionFile);

class PictureFiles {
public:
    explicit PictureFiles(QStringList folders) : m_folders(std::move(folders)) {}

    // The picture of an element's file: null when no folder holds it (a
    // picture that is not there shows nothing, as before). Throws
    // err::BadDefinition for a name that leaves the folders (absolute,
    // "..", a link pointing out), a file that is no regular file, is larger
    // than the limit, or holds no picture.
    QImage picture(const QString& file);

private:
    QImage read(const QString& file);

    QStringList m_folders;
    QHash<QString, QImage> m_read;
};

}  // namespace qel::report
